// The damage terminals and TNCs do to a capture, found by reading it again
// after a decode failed: what each known damage leaves in the bytes, tested
// against the place where the decoding broke, and the views of the capture
// with an exactly invertible damage undone. Streaming and in constant memory:
// a few passes over the capture, whatever its size, and nothing written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "decoder/capture_scan.h"
#include "decoder/decoder.h"
#include "decoder/header_search.h"
#include "frontend/run_end.h"
#include "platform/console.h"
#include "platform/dosfs.h"

namespace decoder::damage {

// A view of the capture: the bytes as they are, or with one damage undone.
enum class Undo : uint8_t {
  None,
  LfAfterCr,   // the LF right after each CR dropped
  CrBeforeLf,  // the CR right before each LF dropped
  LineBreaks,  // the CR LF (or LF) after each run of `columns` bytes dropped
};

struct View {
  Undo undo = Undo::None;
  size_t columns = 0;       // LineBreaks: the run after which a break was inserted
  bool cr_lf_break = true;  // LineBreaks: the break is CR LF, else LF alone
  // Bytes of the view before the header's SOH left out (a repair that takes
  // a late header where it stands).
  uint64_t skip = 0;
};

// One damage that explains the failure: its stable token and its line.
struct Finding {
  std::string token;  // "lf-after-cr", ...
  std::string text;   // what the capture shows, then the setting to change
  bool repairable = false;
};

// What reading the capture shows.
struct Analysis {
  bool opened = false;                     // the capture could be read
  std::optional<Header> header;            // as the view that reads furthest finds it
  std::optional<capture_scan::Form> form;  // as -m auto decides, when the header is in place
  size_t checksum_bytes = 1;               // of the form the transfer was read in
  int64_t packets = 0;                     // complete data packets that check, in that view
  bool decodes_as_is = false;              // framing, checksums and count hold as it is
  std::vector<Finding> findings;
  // A repair that checks: framing, every checksum (YappC) and the count
  // proved on the view, which begins at the header's SOH.
  std::optional<View> repair;
  uint64_t repair_removes = 0;  // bytes the repair leaves out of the capture
  // Why the repairable damage found does not give a transfer that checks;
  // empty when there is none or when it checks.
  std::string repair_fails;
};

// Reads the capture `name` for the form `mode` (YappC, Standard or Auto; a
// join is read as YappC). Never stops the program; a capture that cannot be
// read gives an Analysis that is not opened.
Analysis analyse(std::string_view name, Mode mode);

// Writes the view `repair` of the capture `name` to the file `out`, which it
// closes. False when the disk took fewer bytes; other failures are run-time
// error stops.
[[nodiscard]] bool write_view(std::string_view name, const View& repair,
                              platform::dosfs::File& out);

// The tokens a repair undoes and the bytes it leaves out: "lf-after-cr, 12
// bytes removed".
std::string repair_summary(const Analysis& analysis);

// A finding's text as a line shows it; `repair_offered` adds that --repair
// undoes it.
std::string finding_text(const Finding& finding, bool repair_offered);

// The damage that explains a decode's failure `end`, told with it: in an
// interactive run as lines below the stop's message (or below the break
// report), in a run from a script kept in decoder.damage_lines for standard
// error. `asked` is the mode the run was asked for. Other ends pass as they
// are.
frontend::run_end::End name_damage(platform::console::Console& console, Decoder& decoder,
                                   Mode asked, frontend::run_end::End end);

// --diagnose: what the capture shows, as lines, with nothing written to the
// disk; finished when it decodes as it is, else the end of a bad input.
frontend::run_end::End diagnose(platform::console::Console& console, const Decoder& decoder);

// --repair: the capture decoded as it is when it decodes so (and always in a
// join, or when YAPP.BRK waits for one); else through a work file holding the
// capture with its undoable damage undone, when that is proved to check, the
// run showing "Repaired" before "OK !"; else a stop that says why, with the
// damage named and nothing written.
frontend::run_end::End decode_with_repair(platform::console::Console& console, Decoder& decoder);

}  // namespace decoder::damage
