#include "decoder/block_decoder.h"

#include <span>

#include "decoder/recovery.h"
#include "platform/routines.h"
#include "yapp/packet.h"

namespace decoder {

namespace {

constexpr char kShortRead[] = "All bytes requested not received (disc error??)";
constexpr char kNoStart[] =
    "Start of block expected, not found! (trying to decode YappC as standard??)";
constexpr char kDiskFull[] = "Trying to write, not able ! (disc full??)";

uint8_t read_one_byte(console::Console& console, Decoder& decoder, dosfs::File& capture) {
  if (capture.read_block(std::span(decoder.buffer).first(1)) == 0) fatal_stop(console, kShortRead);
  return decoder.buffer[0];
}

// The packet failed its checksum, or its checksum byte never arrived: the data
// decoded before it go to the break report.
[[noreturn]] void checksum_failure(console::Console& console, Decoder& decoder,
                                   dosfs::File& capture, dosfs::File& decoded) {
  decoded.close();
  capture.close();
  backup_rename(decoder.capture_name, decoder.decoded_name);
  break_report(console, decoder.yapp_path, decoder.counted_length, decoder.decoded_name,
               decoder.checksum_bytes);
}

void write_data(console::Console& console, Decoder& decoder, dosfs::File& decoded, size_t count) {
  write_decoded(console, decoded, std::span(decoder.buffer).first(count));
  decoder.counted_length += static_cast<int64_t>(count);
  ++decoder.block_counter;
  console.go_to(decoder.counter_column, decoder.counter_row);
  console.write_number(decoder.block_counter);
}

// One data packet. False when the loop is over without its total reached: a
// standard-mode data read that brought no bytes.
bool decode_packet(console::Console& console, Decoder& decoder, dosfs::File& capture,
                   dosfs::File& decoded) {
  if (read_one_byte(console, decoder, capture) != packet::kStx) fatal_stop(console, kNoStart);
  const uint8_t length_byte = read_one_byte(console, decoder, capture);
  const size_t data_length = length_byte == 0 ? packet::kMaxData : length_byte;
  const size_t requested = data_length + static_cast<size_t>(decoder.checksum_bytes);
  const size_t got = capture.read_block(std::span(decoder.buffer).first(requested));

  if (decoder.checksum_bytes == 1) {
    const auto data = std::span(decoder.buffer).first(data_length);
    if (got < requested || packet::yappc_checksum(data) != decoder.buffer[data_length]) {
      checksum_failure(console, decoder, capture, decoded);
    }
    write_data(console, decoder, decoded, data_length);
    return true;
  }
  if (got == 0) return false;
  write_data(console, decoder, decoded, got);
  return true;
}

}  // namespace

void write_decoded(console::Console& console, dosfs::File& decoded,
                   std::span<const uint8_t> bytes) {
  if (decoded.write_block(bytes) < bytes.size()) fatal_stop(console, kDiskFull);
}

void decode_blocks(console::Console& console, Decoder& decoder, dosfs::File& capture,
                   dosfs::File& decoded) {
  // At least one packet is read, also when the start values already match.
  do {
    if (!decode_packet(console, decoder, capture, decoded)) return;
  } while (decoder.counted_length != decoder.announced_length);
}

}  // namespace decoder
