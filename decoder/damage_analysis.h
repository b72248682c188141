// Which view of a capture explains a failed decode: the capture read again,
// as it is and through each undoing its bytes allow, in each form the mode
// asked for admits, and each known damage's pattern tested where the
// decoding broke. A few passes over the capture, whatever its size; nothing
// written and nothing decoded.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "decoder/capture_scan.h"
#include "decoder/damage_kinds.h"
#include "decoder/damage_views.h"
#include "decoder/header_search.h"
#include "decoder/mode.h"

namespace decoder::damage {

// One damage that explains the failure, with what the capture shows as its
// line tells it.
struct Finding {
  Kind kind = Kind::LfAfterCr;
  std::string shows;
};

// What reading the capture shows.
struct Analysis {
  bool opened = false;                     // the capture could be read
  std::optional<Header> header;            // as the view that reads furthest finds it
  std::optional<capture_scan::Form> form;  // as -m auto decides, when the header is in place
  Mode read_in = Mode::YappC;              // the form the transfer was read in: YappC or Standard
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

}  // namespace decoder::damage
