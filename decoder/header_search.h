// Finding the header packet among the first bytes of a capture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/files/dos_time.h"

namespace decoder {

// The decoder looks for the header in the first 2000 bytes of the capture.
inline constexpr size_t kHeaderSearchBytes = 2000;

struct Header {
  size_t header_size = 0;  // offset of the first byte after the header packet
  std::string name;        // bare file name, without drive or directory
  std::string carried;     // the name as the header carries it
  int32_t announced_length = 0;
  // The header of an empty file followed at once by the end-of-file packet:
  // the transfer is complete, and there is no data packet to read.
  bool empty_file = false;
  // The file's time, when the header carries a date text that names a real
  // DOS date and time (FBB and LinBPQ write one in a YappC header).
  std::optional<platform::dos_time::DosDateTime> date;
};

// The first SOH in `bytes` that passes the header candidate test and whose
// size text converts, or the header of an empty file (size 0) followed by the
// end-of-file packet; nothing when there is none. Looks at no byte outside
// `bytes`.
std::optional<Header> find_header(std::span<const uint8_t> bytes);

// What is left of a carried name after the last colon, backslash or slash.
std::string_view bare_name(std::string_view carried);

}  // namespace decoder
