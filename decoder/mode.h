// The form of a capture the decoder reads, and the questions the steps ask of
// it; the one header every step may include for it (decoder_state.h holds the
// rest of the state they share).
#pragma once

#include <cstddef>
#include <cstdint>

namespace decoder {

// The form of the capture, as the operator answers the mode question: C, S or
// J; or, in a run from a script, the form the capture shows.
enum class Mode : uint8_t {
  YappC,     // data packets with a checksum byte; a break leaves YAPP.BRK and YAPP.ERR
  Standard,  // plain data packets; a break has no resume
  Join,      // a resumed YappC transfer, decoded behind the partial data YAPP.BRK
  // Chosen by decode() from the capture before anything is shown: the form
  // whose packets follow one another, and the join when YAPP.BRK, YAPP.ERR
  // and the capture agree exactly.
  Auto,
};

// The bytes after the data of a packet: YappC's checksum, also in a join (and
// for an auto mode not yet chosen, which may become either).
constexpr size_t checksum_bytes(Mode mode) {
  return mode == Mode::Standard ? 0 : 1;
}

// Whether the packets carry a checksum byte: YappC and a join.
constexpr bool has_checksums(Mode mode) {
  return checksum_bytes(mode) == 1;
}

// Whether a break leaves the partial data YAPP.BRK and the resume request
// YAPP.ERR for a resumption: YappC and a join, not standard YAPP.
constexpr bool can_resume(Mode mode) {
  return has_checksums(mode);
}

}  // namespace decoder
