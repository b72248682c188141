#include "decoder/block_decoder.h"

#include <optional>
#include <span>

#include "decoder/recovery.h"

namespace decoder {
namespace {

constexpr char kShortRead[] = "All bytes requested not received (disc error??)";
constexpr char kNoStart[] =
    "Start of block expected, not found! (trying to decode YappC as standard??)";
constexpr char kDiskFull[] = "Trying to write, not able ! (disc full??)";

// One byte of the capture, or nothing at its end.
std::optional<uint8_t> read_one_byte(Decoder& decoder, dosfs::File& capture) {
  if (capture.read_block(std::span(decoder.buffer).first(1)) == 0) return std::nullopt;
  return decoder.buffer[0];
}

bool write_data(console::Console& console, Decoder& decoder, dosfs::File& decoded, size_t count) {
  decoded.set_mark(decoder.counter.mark());
  if (!write_decoded(decoded, std::span(decoder.buffer).first(count))) return false;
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
  const size_t requested = data_length + static_cast<size_t>(decoder.checksum_bytes);
  const size_t got = capture.read_block(std::span(decoder.buffer).first(requested));

  if (decoder.checksum_bytes == 1) {
    const auto data = std::span(decoder.buffer).first(data_length);
    if (got < requested || packet::yappc_checksum(data) != decoder.buffer[data_length]) {
      return BlockEnd::ChecksumError;
    }
    if (!write_data(console, decoder, decoded, data_length)) return BlockEnd::DiskFull;
    return std::nullopt;
  }
  if (got == 0) return BlockEnd::DataEnded;
  if (!write_data(console, decoder, decoded, got)) return BlockEnd::DiskFull;
  return std::nullopt;
}

}  // namespace

void stop_for_full_disk(console::Console& console) {
  fatal_stop(console, kDiskFull);
}

bool write_decoded(dosfs::File& decoded, std::span<const uint8_t> bytes) {
  return decoded.write_block(bytes) == bytes.size();
}

BlockEnd decode_blocks(console::Console& console, Decoder& decoder, dosfs::File& capture,
                       dosfs::File& decoded) {
  // At least one packet is read, also when the start values already match.
  do {
    if (const auto end = decode_packet(console, decoder, capture, decoded)) return *end;
  } while (decoder.counted_length != decoder.announced_length);
  return BlockEnd::Reached;
}

void handle_block_end(console::Console& console, Decoder& decoder, BlockEnd end,
                      dosfs::File& capture, dosfs::File& decoded) {
  switch (end) {
    case BlockEnd::Reached:
    case BlockEnd::DataEnded:
      return;
    case BlockEnd::NoStart:
      fatal_stop(console, kNoStart);
    case BlockEnd::CaptureEnded:
      fatal_stop(console, kShortRead);
    case BlockEnd::DiskFull:
      stop_for_full_disk(console);
    case BlockEnd::ChecksumError:
      // The data decoded before the failed packet go to the break report.
      decoded.close();
      capture.close();
      backup_rename(decoder);
      break_report(console, decoder);
  }
}

}  // namespace decoder
