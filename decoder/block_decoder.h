// The data packets of a capture into the decoded file.
#pragma once

#include <cstdint>
#include <span>

#include "decoder/decoder.h"
#include "platform/console.h"
#include "platform/dosfs.h"

namespace decoder {

// Reads data packets from `capture` (positioned at the first STX) into
// `decoded` until the counted length equals the announced length, or, in
// standard mode, a data read brings nothing. A checksum failure, also of a
// packet cut short by the end of the capture, closes both files, gives the
// capture its backup name and ends in the break report; a missing start or
// length byte and a full disk end in a fatal stop.
void decode_blocks(platform::console::Console& console, Decoder& decoder,
                   platform::dosfs::File& capture, platform::dosfs::File& decoded);

// Writes `bytes` to the decoded file. A full disk, which takes fewer bytes,
// ends in the fatal stop "Trying to write, not able ! (disc full??)"; a platform::failed
// write in the run-time error stop.
void write_decoded(platform::console::Console& console, platform::dosfs::File& decoded,
                   std::span<const uint8_t> bytes);

}  // namespace decoder
