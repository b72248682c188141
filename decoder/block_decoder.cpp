#include "decoder/block_decoder.h"

#include <algorithm>
#include <optional>
#include <span>

#include "yapp/packet.h"

namespace decoder {
namespace {

namespace console = platform::console;
namespace dosfs = platform::dosfs;
namespace packet = yapp::packet;

// One byte of the capture, or nothing at its end.
std::optional<uint8_t> read_one_byte(dosfs::File& capture) {
  const std::span<const uint8_t> next = capture.peek(1);
  if (next.empty()) return std::nullopt;
  const uint8_t byte = next[0];
  (void)capture.skip(1);
  return byte;
}

bool write_data(console::Console& console, Decoder& decoder, dosfs::File& decoded,
                std::span<const uint8_t> data) {
  decoded.set_mark(decoder.counter.mark());
  if (decoded.write_block(data) < data.size()) return false;
  decoder.counted_length += static_cast<int64_t>(data.size());
  decoder.counter.count_one(console);
  return true;
}

// The data and checksum of one packet, where they lie in the capture's read
// buffer: the packet is checked and written from there, then taken.
std::optional<BlockEnd> decode_body(console::Console& console, Decoder& decoder,
                                    dosfs::File& capture, dosfs::File& decoded,
                                    size_t data_length) {
  const size_t checksum = checksum_bytes(decoder.mode);
  const size_t requested = data_length + checksum;
  const std::span<const uint8_t> body = capture.peek(requested);
  std::optional<BlockEnd> end;
  if (checksum == 1) {
    const auto data = body.first(std::min(data_length, body.size()));
    if (body.size() < requested || packet::yappc_checksum(data) != body[data_length]) {
      end = BlockEnd::ChecksumError;
    } else if (!write_data(console, decoder, decoded, data)) {
      end = BlockEnd::WriteFailed;
    }
  } else if (body.empty()) {
    end = BlockEnd::DataEnded;
  } else if (!write_data(console, decoder, decoded, body)) {
    end = BlockEnd::WriteFailed;
  }
  (void)capture.skip(body.size());
  return end;
}

// One data packet: nothing when the loop goes on, else how it ended.
std::optional<BlockEnd> decode_packet(console::Console& console, Decoder& decoder,
                                      dosfs::File& capture, dosfs::File& decoded) {
  const std::optional<uint8_t> start = read_one_byte(capture);
  if (!start) return BlockEnd::CaptureEnded;
  if (*start != packet::kStx) return BlockEnd::NoStart;
  const std::optional<uint8_t> length_byte = read_one_byte(capture);
  if (!length_byte) return BlockEnd::CaptureEnded;
  const size_t data_length = *length_byte == 0 ? packet::kMaxData : *length_byte;
  return decode_body(console, decoder, capture, decoded, data_length);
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
