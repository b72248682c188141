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

bool write_data(console::Console& console, Decoder& decoder, dosfs::File& decoded,
                std::span<const uint8_t> data) {
  decoded.set_mark(decoder.counter.mark());
  if (decoded.write_block(data) < data.size()) return false;
  decoder.counted_length += static_cast<int64_t>(data.size());
  decoder.counter.count_one(console);
  return true;
}

// One data packet, looked at where it lies in the capture's read buffer and
// taken once it is checked and written: nothing when the loop goes on, else
// how it ended. The capture is asked for no byte beyond the packet, so that a
// capture still being written is not waited on for bytes it may never get.
std::optional<BlockEnd> decode_packet(console::Console& console, Decoder& decoder,
                                      dosfs::File& capture, dosfs::File& decoded) {
  const std::span<const uint8_t> lead = capture.peek(2);
  if (lead.empty()) return BlockEnd::CaptureEnded;
  if (lead[0] != packet::kStx) {
    (void)capture.skip(1);
    return BlockEnd::NoStart;
  }
  if (lead.size() < 2) {
    (void)capture.skip(1);
    return BlockEnd::CaptureEnded;
  }
  const size_t data_length = lead[1] == 0 ? packet::kMaxData : lead[1];
  const size_t checksum = checksum_bytes(decoder.mode);
  const size_t requested = 2 + data_length + checksum;
  const std::span<const uint8_t> got = capture.peek(requested);
  const std::span<const uint8_t> body = got.subspan(2);
  std::optional<BlockEnd> end;
  if (checksum == 1) {
    const auto data = body.first(std::min(data_length, body.size()));
    if (got.size() < requested || packet::yappc_checksum(data) != body[data_length]) {
      end = BlockEnd::ChecksumError;
    } else if (!write_data(console, decoder, decoded, data)) {
      end = BlockEnd::WriteFailed;
    }
  } else if (body.empty()) {
    end = BlockEnd::DataEnded;
  } else if (!write_data(console, decoder, decoded, body)) {
    end = BlockEnd::WriteFailed;
  }
  (void)capture.skip(got.size());
  return end;
}

// A transfer ends where its count meets the header's size: the whole
// end-of-file packet follows there, or the capture ends there. An ETX alone
// at the end is no end-of-file packet (it may be a checksum of 3 after a lost
// byte). A capture still being written is waited on for the two bytes, or
// its end, as for every other read.
bool transfer_ends(dosfs::File& capture) {
  const std::span<const uint8_t> next = capture.peek(2);
  return next.empty() ||
         (next.size() == 2 && next[0] == packet::kEtx && next[1] == packet::kEndOfFileSecond);
}

}  // namespace

BlockEnd decode_blocks(console::Console& console, Decoder& decoder, dosfs::File& capture,
                       dosfs::File& decoded) {
  // At least one packet is read, also when the start values already match.
  do {
    if (const auto end = decode_packet(console, decoder, capture, decoded)) return *end;
  } while (decoder.counted_length != decoder.announced_length);
  return transfer_ends(capture) ? BlockEnd::Reached : BlockEnd::NotEnded;
}

}  // namespace decoder
