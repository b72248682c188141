#include "decoder/block_decoder.h"

#include <optional>
#include <span>

#include "yapp/packet.h"

namespace decoder {
namespace {

namespace console = platform::console;
namespace dosfs = platform::dosfs;
namespace packet = yapp::packet;

// One byte of the capture, or nothing at its end.
std::optional<uint8_t> read_one_byte(Decoder& decoder, dosfs::File& capture) {
  if (capture.read_block(std::span(decoder.buffer).first(1)) == 0) return std::nullopt;
  return decoder.buffer[0];
}

bool write_data(console::Console& console, Decoder& decoder, dosfs::File& decoded, size_t count) {
  decoded.set_mark(decoder.counter.mark());
  if (decoded.write_block(std::span(decoder.buffer).first(count)) < count) return false;
  decoder.counted_length += static_cast<int64_t>(count);
  decoder.counter.count_one(console);
  return true;
}

// One data packet: nothing when the loop goes on, else how it ended.
std::optional<BlockEnd> decode_packet(console::Console& console, Decoder& decoder,
                                      dosfs::File& capture, dosfs::File& decoded) {
  const std::optional<uint8_t> start = read_one_byte(decoder, capture);
  if (!start) return BlockEnd::CaptureEnded;
  if (*start != packet::kStx) return BlockEnd::NoStart;
  const std::optional<uint8_t> length_byte = read_one_byte(decoder, capture);
  if (!length_byte) return BlockEnd::CaptureEnded;
  const size_t data_length = *length_byte == 0 ? packet::kMaxData : *length_byte;
  const size_t checksum = checksum_bytes(decoder.mode);
  const size_t requested = data_length + checksum;
  const size_t got = capture.read_block(std::span(decoder.buffer).first(requested));

  if (checksum == 1) {
    const auto data = std::span(decoder.buffer).first(data_length);
    if (got < requested || packet::yappc_checksum(data) != decoder.buffer[data_length]) {
      return BlockEnd::ChecksumError;
    }
    if (!write_data(console, decoder, decoded, data_length)) return BlockEnd::WriteFailed;
    return std::nullopt;
  }
  if (got == 0) return BlockEnd::DataEnded;
  if (!write_data(console, decoder, decoded, got)) return BlockEnd::WriteFailed;
  return std::nullopt;
}

}  // namespace

BlockEnd decode_blocks(console::Console& console, Decoder& decoder, dosfs::File& capture,
                       dosfs::File& decoded) {
  // At least one packet is read, also when the start values already match.
  do {
    if (const auto end = decode_packet(console, decoder, capture, decoded)) return *end;
  } while (decoder.counted_length != decoder.announced_length);
  return BlockEnd::Reached;
}

}  // namespace decoder
