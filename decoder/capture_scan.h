// Reading the data packets of a capture in a form without writing anything:
// which form the packets after the header follow, and how many data bytes a
// YappC capture carries up to its end-of-file packet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/files/dosfs.h"

namespace decoder::capture_scan {

// The two forms are read side by side over at most this many bytes from the
// first data packet on.
inline constexpr size_t kWindowBytes = 2000;

// What reading the packets both ways shows.
enum class Form : uint8_t {
  YappC,     // the standard reading stopped first: YappC, whatever its checksums say
  Standard,  // the YappC reading stopped first, or only its checksums failed
  Neither,   // both readings stopped at the same packet
  Alike,     // both held to their ends (or the window's) and every YappC checksum held
};

// Reads `packets`, the capture's bytes from the first data packet on (the
// window: to the capture's end or kWindowBytes), as standard YAPP and as
// YappC, packet by packet side by side, until one reading stops. A reading
// holds at a packet boundary that has an STX, at the end-of-file packet (ETX
// 0x01, or ETX as the last byte at hand) and at the end of the bytes at hand,
// also inside a packet; once its data reach `announced_length` only the
// end-of-file packet or the end of the bytes may follow, and with
// `ends_capture` (the bytes at hand end where the capture ends) an ETX as
// their last byte is no end-of-file packet there. Any other byte at a
// boundary stops it.
Form read_forms(std::span<const uint8_t> packets, int32_t announced_length,
                bool ends_capture = false);

// The same for the first bytes of a window that may still grow: the form
// when no byte after `packets` can change it (neither reading ran out of
// bytes before the other decided), else nothing.
std::optional<Form> settled_form(std::span<const uint8_t> packets, int32_t announced_length);

// The same on the capture: reads the window from `first_packet` through
// `buffer` (kWindowBytes at least), knowing whether the capture ends with it,
// and leaves the capture positioned there again.
Form read_forms(platform::dosfs::File& capture, std::span<uint8_t> buffer, size_t first_packet,
                int32_t announced_length);

// The data of the YappC packets read from the capture's position on.
struct DataCount {
  int64_t bytes = 0;         // in the complete packets read
  bool end_of_file = false;  // the packets ended in the end-of-file packet
};

// Reads YappC packets one at a time through `buffer` (257 bytes at least),
// checksums unchecked, until the end-of-file packet, the end of the capture,
// a byte that starts no packet or data beyond `limit` bytes. Constant memory;
// the whole capture is read when it has no end-of-file packet.
DataCount count_yappc_data(platform::dosfs::File& capture, std::span<uint8_t> buffer,
                           int64_t limit);

}  // namespace decoder::capture_scan
