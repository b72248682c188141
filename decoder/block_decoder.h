// The data packets of a capture into the decoded file.
#pragma once

#include <cstdint>
#include <span>

#include "decoder/decoder.h"

namespace decoder {

// How the block decoding ended. The decoder acts on it in one place.
enum class BlockEnd : uint8_t {
  Reached,        // the counted length met the announced length
  DataEnded,      // standard mode: a data read brought nothing
  ChecksumError,  // a YappC packet failed its checksum, or its checksum byte never came
  NoStart,        // a byte other than STX where a packet should begin
  CaptureEnded,   // the capture ended where a start or length byte was due
  DiskFull,       // the decoded file took fewer bytes than given
};

// Reads data packets from `capture` (positioned at the first STX) into
// `decoded`, counting the length and the blocks, until the counted length
// equals the announced length or the decoding cannot go on. At least one
// packet is read.
BlockEnd decode_blocks(console::Console& console, Decoder& decoder, dosfs::File& capture,
                       dosfs::File& decoded);

// Acts on an end other than Reached and DataEnded: the fatal stops, or, after
// a checksum error, both files closed, the capture given its backup name and
// the break report. Returns for Reached and DataEnded.
void handle_block_end(console::Console& console, Decoder& decoder, BlockEnd end,
                      dosfs::File& capture, dosfs::File& decoded);

// The fatal stop of a full disk: "Trying to write, not able ! (disc full??)".
[[noreturn]] void stop_for_full_disk(console::Console& console);

// Writes `bytes` to the decoded file; false when the disk is full (fewer bytes
// taken). A failed write is a run-time error stop.
[[nodiscard]] bool write_decoded(dosfs::File& decoded, std::span<const uint8_t> bytes);

}  // namespace decoder
