#include "decoder/capture_scan.h"

#include <optional>
#include <utility>

#include "yapp/packet.h"

namespace decoder::capture_scan {

namespace {

namespace dosfs = platform::dosfs;
namespace packet = yapp::packet;

enum class State : uint8_t { Going, Held, Stopped };

// One reading of the packets: where it stands and what it found.
struct Reading {
  size_t checksum_bytes = 0;
  bool ends_capture = false;  // the bytes at hand end where the capture ends
  size_t at = 0;
  int64_t count = 0;
  bool any_packet = false;
  bool checksums_hold = true;
  State state = State::Going;
  bool ran_out = false;  // held at the end of the bytes at hand, which more bytes may change
};

size_t data_length(uint8_t length_byte) {
  return length_byte == 0 ? packet::kMaxData : length_byte;
}

// How a reading ends at its boundary, or nothing when a packet starts there.
std::optional<State> end_at_boundary(Reading& r, std::span<const uint8_t> bytes,
                                     int32_t announced_length) {
  if (r.at == bytes.size()) {
    r.ran_out = true;
    return State::Held;
  }
  // The decoder reads at least one packet and stops where the data reach the
  // announced length: the end-of-file packet must follow there.
  const bool reached = r.any_packet && r.count == announced_length;
  if (bytes[r.at] == packet::kEtx) {
    if (r.at + 1 == bytes.size()) {
      // An ETX alone at the capture's end ends no transfer; one at the end
      // of a window may be followed by the 0x01.
      if (reached && r.ends_capture) return State::Stopped;
      r.ran_out = true;
      return State::Held;
    }
    if (bytes[r.at + 1] == packet::kEndOfFileSecond) return State::Held;
    return State::Stopped;
  }
  if (reached || bytes[r.at] != packet::kStx) return State::Stopped;
  return std::nullopt;
}

void read_packet(Reading& r, std::span<const uint8_t> bytes, int32_t announced_length) {
  if (const auto end = end_at_boundary(r, bytes, announced_length)) {
    r.state = *end;
    return;
  }
  // A packet cut by the end of the bytes at hand holds as far as it goes.
  if (r.at + 1 == bytes.size()) {
    r.state = State::Held;
    r.ran_out = true;
    return;
  }
  const size_t n = data_length(bytes[r.at + 1]);
  const size_t after = r.at + 2 + n + r.checksum_bytes;
  if (after > bytes.size()) {
    r.state = State::Held;
    r.ran_out = true;
    return;
  }
  if (r.checksum_bytes == 1 &&
      packet::yappc_checksum(bytes.subspan(r.at + 2, n)) != bytes[r.at + 2 + n]) {
    r.checksums_hold = false;
  }
  r.count += static_cast<int64_t>(n);
  r.any_packet = true;
  r.at = after;
}

}  // namespace

namespace {

// Both readings side by side, and whether one ran out of bytes on the way.
std::pair<Form, bool> read_both(std::span<const uint8_t> packets, int32_t announced_length,
                                bool ends_capture) {
  Reading yappc{.checksum_bytes = 1, .ends_capture = ends_capture};
  Reading standard{.checksum_bytes = 0, .ends_capture = ends_capture};
  while (yappc.state == State::Going || standard.state == State::Going) {
    if (yappc.state == State::Going) read_packet(yappc, packets, announced_length);
    if (standard.state == State::Going) read_packet(standard, packets, announced_length);
    const bool yappc_stopped = yappc.state == State::Stopped;
    const bool standard_stopped = standard.state == State::Stopped;
    const bool ran_out = yappc.ran_out || standard.ran_out;
    if (yappc_stopped && standard_stopped) return {Form::Neither, ran_out};
    if (standard_stopped) return {Form::YappC, ran_out};
    if (yappc_stopped) return {Form::Standard, ran_out};
  }
  return {yappc.checksums_hold ? Form::Alike : Form::Standard, yappc.ran_out || standard.ran_out};
}

}  // namespace

Form read_forms(std::span<const uint8_t> packets, int32_t announced_length, bool ends_capture) {
  return read_both(packets, announced_length, ends_capture).first;
}

std::optional<Form> settled_form(std::span<const uint8_t> packets, int32_t announced_length) {
  const auto [form, ran_out] = read_both(packets, announced_length, false);
  if (ran_out) return std::nullopt;
  return form;
}

Form read_forms(dosfs::File& capture, std::span<uint8_t> buffer, size_t first_packet,
                int32_t announced_length) {
  capture.seek(first_packet);
  const size_t got = capture.read_block(buffer.first(kWindowBytes));
  // Looked at in place: whether a byte follows the window.
  const bool ends_capture = got < kWindowBytes || capture.peek(1).empty();
  capture.seek(first_packet);
  return read_forms(buffer.first(got), announced_length, ends_capture);
}

DataCount count_yappc_data(dosfs::File& capture, std::span<uint8_t> buffer, int64_t limit) {
  DataCount count;
  while (count.bytes <= limit) {
    const size_t got = capture.read_block(buffer.first(2));
    if (got > 0 && buffer[0] == packet::kEtx) {
      count.end_of_file = got == 1 || buffer[1] == packet::kEndOfFileSecond;
      return count;
    }
    if (got < 2 || buffer[0] != packet::kStx) return count;
    const size_t rest = data_length(buffer[1]) + 1;
    if (capture.read_block(buffer.first(rest)) < rest) return count;
    count.bytes += static_cast<int64_t>(rest - 1);
  }
  return count;
}

}  // namespace decoder::capture_scan
