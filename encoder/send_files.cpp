#include "encoder/send_files.h"

#include <algorithm>
#include <span>
#include <vector>

#include "encoder/telnet_port.h"
#include "platform/files/dos_names.h"
#include "platform/files/dos_time.h"
#include "platform/files/erased_at_signal.h"
#include "platform/process/fatal_signals.h"
#include "yapp/packet.h"
#include "yapp/work_files.h"

namespace encoder {

namespace {

namespace console = platform::console;
namespace dosfs = platform::dosfs;
namespace packet = yapp::packet;
namespace work_files = yapp::work_files;
using frontend::run_end::create_or_stop;

// A part file, created, and from then on erased by a signal that ends the
// run and by every stop.
dosfs::File create_part(Encoder& encoder, std::string_view part, std::string_view in_messages) {
  const std::string& yapp_path = encoder.config.yapp_path;
  std::string name = work_files::under(yapp_path, part);
  const SignalsHeld held;
  dosfs::File file = create_or_stop(name, work_files::under(yapp_path, in_messages));
  dosfs::erase_at_signal(name);
  encoder.unfinished.push_back(std::move(name));
  return file;
}

bool write_whole(dosfs::File& file, std::span<const uint8_t> bytes) {
  return file.write_block(bytes) == bytes.size();
}

std::vector<uint8_t> header_of(const Encoder& encoder) {
  std::optional<uint32_t> date;
  if (encoder.config.yappc) {
    const auto time =
        dosfs::modification_time(name_to_open(encoder.typed_name, encoder.record.name));
    date = time.value_or(platform::dos_time::DosDateTime{}).packed();
  }
  return packet::make_header(encoder.record.name, static_cast<uint32_t>(encoder.record.size), date);
}

// The blocks line's total: one more than the full blocks, or for a Telnet
// port the steps its check counted.
uint64_t blocks_line_total(const Encoder& encoder) {
  if (encoder.config.telnet) return encoder.telnet_steps;
  return encoder.record.size / encoder.config.block_size + 1;
}

void show_data_lines(console::Console& console, Encoder& encoder) {
  console.write("Writing data file    : ");
  console.write_line(encoder.record.name);
  console.write("into output  file    : ");
  console.write_line(work_files::under(encoder.config.yapp_path, work_files::kData));
  console.write("             length  : ");
  console.write_number(static_cast<long long>(encoder.record.size));
  console.end_line();
  console.write(blocks_label(encoder.config.block_size));
  console.write_number(static_cast<long long>(blocks_line_total(encoder)));
  console.write('/');
  encoder.counter.place_at_cursor(console);
}

// How many of `available` bytes the next packet carries: all of them, or
// for a Telnet port those of a packet it passes unchanged.
size_t packet_length(const Encoder& encoder, std::span<const uint8_t> available) {
  if (!encoder.config.telnet) return available.size();
  return telnet_port::packet_length(available, encoder.config.yappc);
}

// One read of up to a block into `count`, behind the bytes a packet before
// left over (`encoder.carry`: only for a Telnet port, whose packets may be
// shorter than what was read), sent as one data packet unless there is
// nothing to send. The block is read straight into the data file's next
// write, behind the packet's two leading bytes, and the packet is built
// there; bytes not sent are never committed.
SendEnd send_block(console::Console& console, Encoder& encoder, dosfs::File& source,
                   dosfs::File& data_file, size_t& count) {
  const std::span<uint8_t> out = data_file.reserve(packet::kMaxYappCDataPacket);
  const auto data = out.subspan(2, encoder.config.block_size);
  const size_t carried = encoder.carry.size();
  std::copy(encoder.carry.begin(), encoder.carry.end(), data.begin());
  count = source.read_block(data.subspan(carried));
  encoder.bytes_sent += count;
  if (encoder.bytes_sent > encoder.record.size) return SendEnd::FileChanged;
  // A stop while the packet is written shows its message in the count's place.
  encoder.counter.go_to(console);
  data_file.set_mark(encoder.counter.mark());
  const size_t available = carried + count;
  const size_t sent = available == 0 ? 0 : packet_length(encoder, data.first(available));
  // Kept before the packet is built over them (YappC's checksum).
  encoder.carry.assign(data.begin() + static_cast<std::ptrdiff_t>(sent),
                       data.begin() + static_cast<std::ptrdiff_t>(available));
  count += carried;
  if (sent > 0) {
    const size_t length = encoder.config.yappc
                              ? packet::make_yappc_data_packet(data.first(sent), out)
                              : packet::make_data_packet(data.first(sent), out);
    if (data_file.commit(length) != length) return SendEnd::WriteFailed;
  }
  encoder.counter.count_one(console);
  return SendEnd::Done;
}

// The packets of the whole file, until a read brings less than a full block
// and nothing is left over.
SendEnd send_blocks(console::Console& console, Encoder& encoder, dosfs::File& source,
                    dosfs::File& data_file) {
  encoder.bytes_sent = 0;
  encoder.carry.clear();
  size_t count = 0;
  do {
    const SendEnd sent = send_block(console, encoder, source, data_file, count);
    if (sent != SendEnd::Done) return sent;
  } while (count == encoder.config.block_size || !encoder.carry.empty());
  if (encoder.bytes_sent != encoder.record.size) return SendEnd::FileChanged;
  return SendEnd::Done;
}

}  // namespace

SignalsHeld::SignalsHeld() {
  platform::fatal_signals::hold();
}

SignalsHeld::~SignalsHeld() {
  platform::fatal_signals::release();
}

std::string blocks_label(size_t block_size) {
  std::string label = std::to_string(block_size) + " byte  blocks";
  label.resize(21, ' ');
  return label + ": ";
}

std::string name_to_open(std::string_view typed_name, std::string_view entry_name) {
  if (typed_name.find('?') == std::string_view::npos) return std::string(typed_name);
  return platform::dos_names::directory_part(typed_name) + std::string(entry_name);
}

SendEnd write_header_file(console::Console& console, Encoder& encoder) {
  const std::string& yapp_path = encoder.config.yapp_path;
  encoder.counter.count = 0;
  dosfs::File header_file =
      create_part(encoder, work_files::kHeaderPart, work_files::kHeaderInMessages);
  std::vector<uint8_t> header = header_of(encoder);
  if (encoder.config.telnet) header.push_back(telnet_port::kLineEnd);
  console.write("Writing header file  : ");
  console.write_line(work_files::under(yapp_path, work_files::kHeader));
  if (!write_whole(header_file, header)) return SendEnd::WriteFailed;
  console.write("             length  : ");
  console.write_number(static_cast<long long>(header.size()));
  console.end_line();
  console.end_line();
  header_file.close();
  return SendEnd::Done;
}

SendEnd write_data_file(console::Console& console, Encoder& encoder) {
  show_data_lines(console, encoder);
  dosfs::File source = dosfs::open_read(name_to_open(encoder.typed_name, encoder.record.name));
  dosfs::File data_file = create_part(encoder, work_files::kDataPart, work_files::kDataInMessages);
  // Its writes are gathered; the first that fails is kept for the end.
  data_file.gather([&encoder](uint64_t mark, platform::DosError error) {
    if (!encoder.write_failure) encoder.write_failure = WriteFailure{mark, error};
  });
  const SendEnd sent = send_blocks(console, encoder, source, data_file);
  // Every packet is on the disk before the end is told or the lines below
  // show.
  data_file.flush();
  if (encoder.write_failure) return SendEnd::WriteFailed;
  if (sent != SendEnd::Done) return sent;
  console.end_line();
  console.end_line();
  std::vector<uint8_t> tailer;
  for (const uint8_t byte : packet::make_end_of_file()) tailer.push_back(byte);
  if (encoder.config.telnet) tailer.push_back(telnet_port::kLineEnd);
  console.write_line("Writing tailer       : " + std::to_string(tailer.size()));
  data_file.set_mark(kTailerMark);
  if (!write_whole(data_file, tailer)) return SendEnd::WriteFailed;
  data_file.close();
  if (encoder.write_failure) return SendEnd::WriteFailed;
  source.close();
  return SendEnd::Done;
}

TelnetCheck check_for_telnet_port(Encoder& encoder) {
  TelnetCheck check;
  check.header = telnet_port::first_change(header_of(encoder));
  dosfs::File source = dosfs::open_read(name_to_open(encoder.typed_name, encoder.record.name));
  // The steps of send_blocks, counted, without the packets.
  const size_t block_size = encoder.config.block_size;
  std::vector<uint8_t> block(block_size);
  telnet_port::Scan scan;
  size_t carried = 0;
  size_t available = 0;
  uint64_t read = 0;
  encoder.telnet_steps = 0;
  do {
    const size_t count = source.read_block(std::span(block).subspan(carried));
    // A file that grows while it is read is told when it is sent.
    read += count;
    if (read > encoder.record.size) break;
    scan.feed(std::span(block).subspan(carried, count));
    available = carried + count;
    const size_t sent =
        available == 0
            ? 0
            : telnet_port::packet_length(std::span(block).first(available), encoder.config.yappc);
    std::copy(block.begin() + static_cast<std::ptrdiff_t>(sent),
              block.begin() + static_cast<std::ptrdiff_t>(available), block.begin());
    carried = available - sent;
    ++encoder.telnet_steps;
  } while (available == block_size || carried > 0);
  source.close();
  check.file = scan.first();
  return check;
}

}  // namespace encoder
