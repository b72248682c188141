// The data packets of a capture into the decoded file.
#pragma once

#include <cstdint>

#include "decoder/decoder_state.h"
#include "platform/console/console.h"

namespace decoder {

// How the block decoding ended.
enum class BlockEnd : uint8_t {
  Reached,        // the counted length met the announced length, and the transfer ended there
  NotEnded,       // the counted length met it, but neither the end-of-file packet nor the
                  // capture's end follows: a damaged transfer
  DataEnded,      // standard mode: a data read brought nothing
  ChecksumError,  // a YappC packet failed its checksum, or its checksum byte never came
  NoStart,        // a byte other than STX where a packet should begin
  CaptureEnded,   // the capture ended where a start or length byte was due
  WriteFailed,    // the decoded file took fewer bytes than given (decoder.write_failure)
};

// Reads data packets from `capture` (positioned at the first STX) into
// `decoded`, counting the length and the blocks, until the counted length
// equals the announced length or the decoding cannot go on. At least one
// packet is read. Where the count is met the bytes that follow are looked at,
// not taken: the capture stays positioned after the last packet. Decodes
// only: what an end means is the caller's.
BlockEnd decode_blocks(platform::console::Console& console, Decoder& decoder,
                       platform::dosfs::File& capture, platform::dosfs::File& decoded);

}  // namespace decoder
