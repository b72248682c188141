#include "encoder/telnet_port.h"

#include "yapp/packet.h"

namespace encoder::telnet_port {

namespace {

constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kNul = 0x00;

}  // namespace

bool changes(uint8_t byte) {
  return byte == 0x0A || byte == 0x08 || byte == 0x7F || byte == 0xFF;
}

bool changes_length(size_t length) {
  const auto byte = static_cast<uint8_t>(length);
  return changes(byte) || byte == kCr;
}

void Scan::feed(std::span<const uint8_t> bytes) {
  for (const uint8_t byte : bytes) {
    if (!first_) {
      if (after_cr_ && byte == kNul) {
        first_ = Change{offset_ - 1, kCr, true};
      } else if (changes(byte)) {
        first_ = Change{offset_, byte, false};
      }
    }
    after_cr_ = byte == kCr;
    ++offset_;
  }
}

std::optional<Change> first_change(std::span<const uint8_t> bytes) {
  Scan scan;
  scan.feed(bytes);
  return scan.first();
}

size_t packet_length(std::span<const uint8_t> available, bool yappc) {
  size_t fallback = 0;
  // The checksum of the first n bytes, n going down.
  uint8_t sum = yapp::packet::yappc_checksum(available);
  for (size_t n = available.size(); n >= 1; sum = static_cast<uint8_t>(sum - available[--n])) {
    if (changes_length(n)) continue;
    if (fallback == 0) fallback = n;
    if (!yappc) return n;
    if (!changes(sum) && !(available[n - 1] == kCr && sum == kNul)) return n;
  }
  // Only bytes the port changes itself can make every checksum one it
  // changes; the file was forced through, and its packets break anyway.
  return fallback;
}

}  // namespace encoder::telnet_port
