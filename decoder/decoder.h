// The vornc program: from a chosen capture file to the decoded file, with the
// break, resume and join files of a broken YappC transfer. decoder.cpp is the
// hub: it owns the sequence of a run and every way it ends; the steps it
// calls find the header, decode the packets or make the recovery files and
// return. The steps include the state they share (decoder_state.h), never
// this header: only the batch layer above the hub and the program's main do.
#pragma once

#include <string>
#include <string_view>

#include "decoder/decoder_state.h"
#include "frontend/config.h"
#include "frontend/run_end.h"
#include "platform/console/console.h"

namespace decoder {

// The state of a run on `capture_name` with the paths of `config`, before the
// mode is known: the same for an interactive run and a run from a script.
Decoder make_decoder(const frontend::config::DecoderConfig& config, std::string capture_name);

// The full-screen program's two entry points, run() and decode_capture(),
// are defined in program.cpp, above the batch layer that decode_capture()
// calls: the hub itself calls nothing above it.

// The whole program on a console; gives the exit code.
// `config_file` is the configuration read at every selection pass.
int run(platform::console::Console& console, std::string_view config_file);
int run(platform::console::Console& console);

// Everything after the capture file has been chosen: the mode question, then
// decode_transfers() with --all, a line offering each further transfer by a
// key; a failed decoding of the first one that --repair would repair is
// offered its repair by a key, before its break report or its stop.
frontend::run_end::End decode_capture(platform::console::Console& console, Decoder& decoder);

// Everything after the mode is known: the header (searched from
// decoder.start on), the decoding, the verdict and the files of a break or a
// join. Gives how the run ended.
frontend::run_end::End decode(platform::console::Console& console, Decoder& decoder);

// The ends of a decoding that failed on the capture's bytes, which the
// damage a terminal or TNC does may explain (damage_report.h).
bool is_decode_failure(const frontend::run_end::End& end);

}  // namespace decoder
