// What a Telnet BBS port does to the bytes of an upload, as LinBPQ's does
// it: it drops LF, turns CR NUL into CR LF and drops that LF, deletes the
// byte before BS and DEL, and removes 0xFF with the byte after it; and it
// holds back bytes that no CR or LF follows until more than 100 have come.
// The upload is made of packets that pass it unchanged, and a file or
// header it would change is found before anything is written. No I/O.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace encoder::telnet_port {

// Sent after the header and after the end-of-file packet: the port passes
// the bytes held back on at a LF and drops the LF itself, so the packets
// arrive as they are.
inline constexpr uint8_t kLineEnd = 0x0A;

// A byte the port changes wherever it stands: LF, BS, DEL, 0xFF. A CR is
// changed only before a NUL.
bool changes(uint8_t byte);

// Whether the port would change a data packet's length byte of `length`
// data bytes (1 to 256): a byte it changes, or a CR, which takes the packet's
// first byte with it when that is a NUL.
bool changes_length(size_t length);

// The first place where the port would change `bytes`: the offset of a byte
// it changes, or of the CR of a CR NUL.
struct Change {
  uint64_t offset = 0;
  uint8_t byte = 0;     // the byte it changes, or 0x0D for a CR NUL
  bool cr_nul = false;  // a CR before a NUL
};

// Finds the first change in a stream of bytes given in pieces.
class Scan {
 public:
  // The next piece of the stream, after those given before.
  void feed(std::span<const uint8_t> bytes);
  const std::optional<Change>& first() const { return first_; }

 private:
  uint64_t offset_ = 0;
  bool after_cr_ = false;
  std::optional<Change> first_;
};

// The first change in `bytes` as a whole.
std::optional<Change> first_change(std::span<const uint8_t> bytes);

// How many of the `available` bytes (1 or more) the next data packet carries:
// the most whose packet the port passes unchanged, its length byte and, in
// YappC, its checksum, which a CR at the packet's end must not meet as a NUL.
// Of bytes the port leaves alone one byte always makes such a packet; of
// others, the most whose length byte it passes.
size_t packet_length(std::span<const uint8_t> available, bool yappc);

}  // namespace encoder::telnet_port
