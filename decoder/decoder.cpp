#include "decoder/decoder.h"

#include <span>

#include "decoder/block_decoder.h"
#include "decoder/header_search.h"
#include "decoder/recovery.h"
#include "frontend/config.h"
#include "frontend/file_prompt.h"
#include "platform/dosfs.h"
#include "platform/program_end.h"
#include "platform/routines.h"

namespace decoder {

namespace {

constexpr int kAnswerColumn = 24;
constexpr int kAnswerRow = 12;
constexpr uint8_t kAnswerMark = 0xFA;  // a small centred dot

uint8_t upper_case(uint8_t key) {
  return key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key;
}

// Returns "C", "S" or "J"; any other key is shown and the question asked again.
char ask_mode(console::Console& console) {
  console.end_line();
  console.write_line("Yapp(C) or (S)tandard ");
  console.write("or (J)oin to previous: ");
  console.write(static_cast<char>(kAnswerMark));
  console.end_line();
  for (;;) {
    console.go_to(kAnswerColumn, kAnswerRow);
    console.wait_until_key_pressed();
    console.clear_to_end_of_line();
    const uint8_t key = upper_case(console.read_key());
    console.go_to(kAnswerColumn, kAnswerRow);
    console.write(static_cast<char>(key));
    console.end_line();
    if (key == 'C' || key == 'S' || key == 'J') return static_cast<char>(key);
  }
}

Header find_header_or_stop(Decoder& decoder, dosfs::File& capture) {
  const size_t count = capture.read_block(std::span(decoder.buffer).first(kHeaderSearchBytes));
  const std::optional<Header> header = find_header(std::span(decoder.buffer).first(count));
  if (!header) {
    fatal_stop("Header is not complete !   File : " + decoder.capture_name, Outcome::BadInput,
               decoder.capture_name);
  }
  return *header;
}

void show_info_lines(console::Console& console, Decoder& decoder, const Header& header) {
  console.write("Capture file type    : ");
  console.write_line(decoder.checksum_bytes == 1 ? "YappC" : "Yapp");
  console.end_line();
  console.write_line("Writing file         : " + decoder.decoded_name);
  console.write("Received length      : ");
  console.write_number(decoder.announced_length);
  console.end_line();
  console.end_line();
  console.write("Removing header      : ");
  console.write_number(static_cast<long long>(header.header_size));
  console.end_line();
  console.end_line();
  console.write("256 byte blocks      : ");
  console.write_number(block_total(decoder.announced_length));
  console.write('/');
  decoder.counter.place_at_cursor(console);
}

bool is_capture(const Decoder& decoder, std::string_view name) {
  return decoder.capture && decoder.capture->is(name);
}

std::string partial_data_name(const Decoder& decoder) {
  return work_files::under(decoder.yapp_path, work_files::kPartialData);
}

std::string resume_request_name(const Decoder& decoder) {
  return work_files::under(decoder.yapp_path, work_files::kResumeRequest);
}

// A capture under the name of a file that a break or a join erases or
// replaces would be lost with it: "YAPP.BRK" in every mode, "YAPP.ERR" in the
// modes that write a resume request. Refused before anything is written.
void refuse_work_file_capture(const Decoder& decoder) {
  const bool is_partial = is_capture(decoder, partial_data_name(decoder));
  const bool is_request =
      decoder.checksum_bytes == 1 && is_capture(decoder, resume_request_name(decoder));
  if (is_partial || is_request) {
    fatal_stop("Capture file is a work file: " + decoder.capture_name, Outcome::CannotCreate,
               decoder.capture_name);
  }
}

// The decoded file must not be the capture it comes from, nor, when joining,
// the partial data it is to be joined to: creating it would destroy them.
dosfs::File create_decoded_file(const Decoder& decoder) {
  const bool destroys_input =
      is_capture(decoder, decoder.decoded_name) ||
      (decoder.join && dosfs::same_file(decoder.decoded_name, partial_data_name(decoder)));
  if (destroys_input) {
    fatal_stop("Unable to open file: " + decoder.decoded_name, Outcome::CannotCreate,
               decoder.decoded_name);
  }
  return create_or_stop(decoder.decoded_name, decoder.decoded_name);
}

// The recovery files of the earlier attempt, unless the joined file itself
// was given one of their names.
void remove_recovery_files(const Decoder& decoder) {
  for (const std::string& name : {resume_request_name(decoder), partial_data_name(decoder)}) {
    if (!dosfs::same_file(name, decoder.decoded_name)) delete_if_exists(name);
  }
}

// The length verdict after a decoding that went through, and what follows it:
// the break report for a total short of the announced length; otherwise the
// recovery files of a join removed and the capture given its backup name.
Verdict conclude(console::Console& console, const Decoder& decoder) {
  console.end_line();
  console.write("Counted length       : ");
  console.write_number(decoder.counted_length);
  console.end_line();
  console.end_line();
  if (decoder.counted_length < decoder.announced_length) break_report(console, decoder);
  const bool complete = decoder.counted_length == decoder.announced_length;
  if (complete) {
    console.write_line("OK !");
  } else {
    console.write("File size is too BIG");
    console.write(static_cast<char>(console::kBell));
    console.write_line("!");
  }
  if (decoder.join) remove_recovery_files(decoder);
  backup_rename(decoder);
  return complete ? Verdict::Complete : Verdict::TooBig;
}

}  // namespace

void set_mode(Decoder& decoder, char mode) {
  decoder.checksum_bytes = mode == 'S' ? 0 : 1;
  decoder.join = mode == 'J';
}

Verdict decode_capture(console::Console& console, Decoder& decoder) {
  set_mode(decoder, ask_mode(console));
  console.end_line();
  return decode_in_mode(console, decoder);
}

Verdict decode_in_mode(console::Console& console, Decoder& decoder) {
  // Found once: every later step that must tell the capture from another file
  // asks this.
  decoder.capture = dosfs::locate(decoder.capture_name);
  refuse_work_file_capture(decoder);

  dosfs::File capture = dosfs::open_read(decoder.capture_name);
  const Header header = find_header_or_stop(decoder, capture);
  decoder.decoded_name = decoder.decoded_path + header.name;
  decoder.announced_length = header.announced_length;
  decoder.counted_length = 0;
  show_info_lines(console, decoder, header);
  decoder.counter.count = 0;
  // The next byte read is the first one after the header, from the bytes
  // already read for the search.
  capture.seek(header.header_size);

  // Looked for before the decoded file is made, so that a decoded file called
  // "YAPP.BRK" is never taken for the partial data it was to follow.
  const std::optional<std::string> partial =
      decoder.join ? find_partial_data(decoder.yapp_path) : std::nullopt;
  dosfs::File decoded = create_decoded_file(decoder);
  // Its writes are gathered; one that fails late is shown as one host write
  // per packet would have shown it: the count as it stood, then the stop.
  decoded.gather([&console, &decoder](uint64_t mark, DosError error) {
    decoder.counter.show_mark(console, mark);
    if (failed(error)) runtime_error_stop(error, "write " + decoder.decoded_name);
    stop_for_full_disk(decoder);
  });
  BlockEnd end = BlockEnd::Reached;
  if (decoder.join) {
    const std::optional<int64_t> joined = join_step(decoder, partial, decoded);
    if (!joined) end = BlockEnd::DiskFull;
    decoder.counted_length = joined.value_or(0);
    decoder.counter.count = (decoder.counted_length + 255) / 256;
  }
  // An empty file's header is followed by the end-of-file packet: no packets.
  if (end == BlockEnd::Reached && !header.empty_file) {
    end = decode_blocks(console, decoder, capture, decoded);
  }
  handle_block_end(console, decoder, end, capture, decoded);
  decoded.close();
  capture.close();
  return conclude(console, decoder);
}

int run(console::Console& console, std::string_view config_file) {
  Decoder decoder;
  return run_program(console, [&] {
    config::DecoderConfig config;
    decoder.capture_name = file_prompt::choose_capture_file(console, config, config_file);
    decoder.yapp_path = config.yapp_path;
    decoder.decoded_path = config.decoded_path;
    decode_capture(console, decoder);
    return 0;
  });
}

int run(console::Console& console) {
  return run(console, config::kFileName);
}

}  // namespace decoder
