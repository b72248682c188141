#include "encoder/send_files.h"

#include <span>
#include <vector>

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

void show_data_lines(console::Console& console, Encoder& encoder) {
  console.write("Writing data file    : ");
  console.write_line(encoder.record.name);
  console.write("into output  file    : ");
  console.write_line(work_files::under(encoder.config.yapp_path, work_files::kData));
  console.write("             length  : ");
  console.write_number(static_cast<long long>(encoder.record.size));
  console.end_line();
  console.write(blocks_label(encoder.config.block_size));
  console.write_number(static_cast<long long>(encoder.record.size / encoder.config.block_size + 1));
  console.write('/');
  encoder.counter.place_at_cursor(console);
}

// One read of up to a block into `count`, sent as one data packet unless it
// brought nothing. The block is read straight into the data file's next
// write, behind the packet's two leading bytes, and the packet is built
// there; bytes not sent are never committed.
SendEnd send_block(console::Console& console, Encoder& encoder, dosfs::File& source,
                   dosfs::File& data_file, size_t& count) {
  const std::span<uint8_t> out = data_file.reserve(packet::kMaxYappCDataPacket);
  const auto data = out.subspan(2, encoder.config.block_size);
  count = source.read_block(data);
  encoder.bytes_sent += count;
  if (encoder.bytes_sent > encoder.record.size) return SendEnd::FileChanged;
  // A stop while the packet is written shows its message in the count's place.
  encoder.counter.go_to(console);
  data_file.set_mark(encoder.counter.mark());
  if (count > 0) {
    const size_t length = encoder.config.yappc
                              ? packet::make_yappc_data_packet(data.first(count), out)
                              : packet::make_data_packet(data.first(count), out);
    if (data_file.commit(length) != length) return SendEnd::WriteFailed;
  }
  encoder.counter.count_one(console);
  return SendEnd::Done;
}

// The packets of the whole file, until a read brings less than a full block.
SendEnd send_blocks(console::Console& console, Encoder& encoder, dosfs::File& source,
                    dosfs::File& data_file) {
  encoder.bytes_sent = 0;
  size_t count = 0;
  do {
    const SendEnd sent = send_block(console, encoder, source, data_file, count);
    if (sent != SendEnd::Done) return sent;
  } while (count == encoder.config.block_size);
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
  std::optional<uint32_t> date;
  if (encoder.config.yappc) {
    const auto time =
        dosfs::modification_time(name_to_open(encoder.typed_name, encoder.record.name));
    date = time.value_or(platform::dos_time::DosDateTime{}).packed();
  }
  const std::vector<uint8_t> header =
      packet::make_header(encoder.record.name, static_cast<uint32_t>(encoder.record.size), date);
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
  console.write_line("Writing tailer       : 2");
  data_file.set_mark(kTailerMark);
  if (!write_whole(data_file, packet::make_end_of_file())) return SendEnd::WriteFailed;
  data_file.close();
  if (encoder.write_failure) return SendEnd::WriteFailed;
  source.close();
  return SendEnd::Done;
}

}  // namespace encoder
