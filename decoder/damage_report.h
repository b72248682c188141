// The damage told and undone, above the hub: the damage lines after a failed
// decode, --diagnose and --repair. What the capture shows comes from the
// analysis (damage_analysis.h), which never decodes; the decoding is the
// hub's decode(), called from here.
#pragma once

#include <optional>
#include <string>

#include "decoder/damage_analysis.h"
#include "decoder/decoder.h"
#include "frontend/run_end.h"
#include "platform/console/console.h"

namespace decoder::damage {

// The tokens a repair undoes and the bytes it leaves out: "lf-after-cr, 12
// bytes removed".
std::string repair_summary(const Analysis& analysis);

// A finding's text as a line shows it: its token, what the capture shows and
// the setting to change; `repair_offered` adds that --repair undoes it.
std::string finding_text(const Finding& finding, bool repair_offered);

// decode() of the first transfer of a whole capture, and the damage that
// explains its failure told with it: in an interactive run as lines below
// the stop's message (or below the break report), in a run from a script
// kept in decoder.damage_lines for standard error. A join, a repaired copy,
// a later transfer and a capture still being written are decoded without.
// `repair_offered`: a line may tell that --repair undoes its damage (not in
// a run of --repair itself).
frontend::run_end::End decode_naming_damage(platform::console::Console& console, Decoder& decoder,
                                            bool repair_offered = true);

// --diagnose: what the capture shows, as lines, with nothing written to the
// disk; finished when a plain run of it gives "OK !" (also by joining it to
// YAPP.BRK), else the end of a bad input; a capture that cannot be opened
// stops as the plain run does.
frontend::run_end::End diagnose(platform::console::Console& console, const Decoder& decoder);

// The damage --repair would undo, its tokens as repair_summary() gives them
// ("lf-after-cr"), when it would decode `decoder`'s capture through a
// repaired copy; nothing when it would decode the capture as it is or make
// no repair. `decoder` as it stands before a decode, its mode as asked.
// Reads the capture; writes nothing.
std::optional<std::string> proven_repair(const Decoder& decoder);

// --repair: the capture decoded as it is when it decodes so, and always in a
// join (also the one a plain run makes of a capture that resumes YAPP.BRK,
// told when it fails); else through a copy holding the capture with its
// damage undone, when that repair is proved (damage_analysis.h), the run
// showing "Repaired" before "OK !"; else a stop that says why, with the
// damage named and nothing written.
frontend::run_end::End decode_with_repair(platform::console::Console& console, Decoder& decoder);

}  // namespace decoder::damage
