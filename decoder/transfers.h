// The transfers of one capture: a terminal that stays in capture while the
// BBS sends several files records them one after the other, each with its
// header and its end-of-file packet, BBS text between them. The decoder
// takes the first; --all takes every one, each into its own file with its
// own lines.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "decoder/decoder.h"

namespace decoder {

// decode() on the first transfer of the capture, and with `all` on each one
// that follows the end-of-file packet of the one before, until the capture
// holds no more or one does not decode completely; that one's end is the
// run's. Later transfers are decoded in the mode asked for (-m auto chooses
// for each), but after a join in YappC mode: only the first is the
// resumption of YAPP.BRK. Without `all`, a transfer that decoded completely
// is followed by a line that tells how many more the capture holds. With
// `all` the capture gets its backup name once, at the end, when any
// transfer's own run would have given it one and none decoded a file under
// that name; without it, as decode() gives it.
// `decoder` holds the last transfer's state. With `all`, `next`, when set,
// is asked before each further transfer, with how many follow: false ends
// the run there, as though the capture held no more.
frontend::run_end::End decode_transfers(platform::console::Console& console, Decoder& decoder,
                                        bool all,
                                        const std::function<bool(int64_t further)>& next = {});

// The line after "OK !" for `count` (1 or more) further transfers.
std::string further_transfers_line(int64_t count);

// How many transfers follow, in the bytes at hand, the one whose last packet
// ends at `end_position` of the capture `capture_name`: each after the
// end-of-file packet of the one before, its header found by the header
// search's rules in the bytes after it. A transfer whose packets cannot be followed to its
// end-of-file packet is the last one counted.
int64_t count_further_transfers(std::string_view capture_name, uint64_t end_position);

}  // namespace decoder
