// Whether a capture is the resumed transfer that the work files of a broken
// one wait for: "YAPP.BRK" under the YAPP path, "YAPP.ERR" asking for the rest
// from its size, and a capture whose data up to its end-of-file packet are
// that rest. Reads, never writes.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "decoder/decoder_state.h"
#include "decoder/header_search.h"

namespace decoder {

// The work files of a broken transfer that wait for its resumption.
struct WaitingResume {
  bool partial_data = false;      // YAPP.BRK exists under the YAPP path
  std::optional<int64_t> offset;  // YAPP.BRK's size, when YAPP.ERR asks to resume there
};

// Looks at YAPP.BRK and YAPP.ERR under `yapp_path`; reads no capture.
WaitingResume find_waiting_resume(std::string_view yapp_path);

enum class Resumption : uint8_t {
  Resumes,    // the data up to the end-of-file packet are the header's size less `offset`
  Other,      // more data than that, or fewer up to the end-of-file packet
  Undecided,  // no end-of-file packet after the packets, and no more data than that
};

// Reads the capture's YappC packets from the first one (at
// `header.header_size`) through the decoder's buffer, as far as the rest after
// `offset` would go, and leaves the capture positioned at the first packet
// again. A whole pass when the capture is the resumption.
Resumption match_resume(Decoder& decoder, platform::dosfs::File& capture, const Header& header,
                        int64_t offset);

}  // namespace decoder
