#include "encoder/send_files.h"

#include <span>

#include "platform/dos_names.h"
#include "platform/program_end.h"
#include "platform/routines.h"
#include "yapp/packet.h"

namespace encoder {

namespace {

constexpr char kWriteError[] = "Write error ! (disk may be full!)";
// A file whose size changes while it is read would be sent with a header that
// announces another length.
constexpr char kFileChanged[] = "File changed while reading: ";
constexpr int kFileChangedExitCode = 1;
// The mark of the end-of-file packet's write: the screen already shows the
// tailer line.
constexpr uint64_t kTailerMark = UINT64_MAX;

void write_or_stop(console::Console& console, dosfs::File& file, std::span<const uint8_t> bytes) {
  if (file.write_block(bytes) < bytes.size()) fatal_stop(console, kWriteError);
}

void write_header_file(console::Console& console, Encoder& encoder) {
  const std::string& yapp_path = encoder.config.yapp_path;
  encoder.counter.count = 0;
  dosfs::File header_file =
      create_or_stop(console, work_files::under(yapp_path, work_files::kHeader),
                     work_files::under(yapp_path, work_files::kHeaderInMessages));
  const std::vector<uint8_t> header =
      packet::make_header(encoder.record.name, static_cast<uint32_t>(encoder.record.size));
  console.write("Writing header file  : ");
  console.write_line(work_files::under(yapp_path, work_files::kHeader));
  write_or_stop(console, header_file, header);
  console.write("             length  : ");
  console.write_number(static_cast<long long>(header.size()));
  console.end_line();
  console.end_line();
  header_file.close();
}

void show_data_lines(console::Console& console, Encoder& encoder) {
  console.write("Writing data file    : ");
  console.write_line(encoder.record.name);
  console.write("into output  file    : ");
  console.write_line(work_files::under(encoder.config.yapp_path, work_files::kData));
  console.write("             length  : ");
  console.write_number(static_cast<long long>(encoder.record.size));
  console.end_line();
  console.write("256 byte  blocks     : ");
  console.write_number(static_cast<long long>(encoder.record.size / 256 + 1));
  console.write('/');
  encoder.counter.place_at_cursor(console);
}

[[noreturn]] void file_changed(console::Console& console, const Encoder& encoder) {
  fatal_stop(console, kFileChanged + encoder.typed_name, kFileChangedExitCode);
}

// One read of up to 256 bytes, sent as one data packet unless it brought
// nothing. Gives the count read.
size_t send_block(console::Console& console, Encoder& encoder, dosfs::File& source,
                  dosfs::File& data_file) {
  // Read behind the two leading bytes, so the packet is built where it lies.
  const auto data = std::span(encoder.buffer).subspan(2, packet::kMaxData);
  const size_t count = source.read_block(data);
  encoder.bytes_sent += count;
  if (encoder.bytes_sent > encoder.record.size) file_changed(console, encoder);
  // A stop while the packet is written shows its message in the count's place.
  encoder.counter.go_to(console);
  data_file.set_mark(encoder.counter.mark());
  if (count > 0) {
    const size_t length = packet::make_data_packet(data.first(count), encoder.buffer);
    write_or_stop(console, data_file, std::span(encoder.buffer).first(length));
  }
  encoder.counter.count_one(console);
  return count;
}

void write_data_file(console::Console& console, Encoder& encoder) {
  show_data_lines(console, encoder);
  dosfs::File source = dosfs::open_read(name_to_open(encoder.typed_name, encoder.record.name));
  dosfs::File data_file =
      create_or_stop(console, work_files::under(encoder.config.yapp_path, work_files::kData),
                     work_files::under(encoder.config.yapp_path, work_files::kDataInMessages));
  // Its writes are gathered; one that fails late is shown as one host write
  // per packet would have shown it: the count as it stood, then the stop.
  data_file.gather([&console, &encoder, &data_file](uint64_t mark, DosError error) {
    if (mark != kTailerMark) {
      encoder.counter.show_mark(console, mark);
      encoder.counter.go_to(console);
    }
    if (failed(error)) runtime_error_stop(error, "write " + data_file.name());
    fatal_stop(console, kWriteError);
  });
  encoder.bytes_sent = 0;
  while (send_block(console, encoder, source, data_file) == packet::kMaxData) {
  }
  if (encoder.bytes_sent != encoder.record.size) file_changed(console, encoder);
  // Every packet is on the disk before the lines below show.
  data_file.flush();
  console.end_line();
  console.end_line();
  console.write_line("Writing tailer       : 2");
  data_file.set_mark(kTailerMark);
  write_or_stop(console, data_file, packet::make_end_of_file());
  // Closed before "OK !", so that a failing close is never shown as success.
  data_file.close();
  source.close();
  console.end_line();
  console.write_line("OK !");
}

}  // namespace

std::string name_to_open(std::string_view typed_name, std::string_view entry_name) {
  if (typed_name.find('?') == std::string_view::npos) return std::string(typed_name);
  return dos_names::directory_part(typed_name) + std::string(entry_name);
}

void write_header_and_data(console::Console& console, Encoder& encoder) {
  write_header_file(console, encoder);
  write_data_file(console, encoder);
}

}  // namespace encoder
