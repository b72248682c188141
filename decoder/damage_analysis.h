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
  int64_t packets = 0;                     // complete data packets that check, the capture as it is
  int64_t repaired_packets = 0;            // ... and in the repaired copy
  bool decodes_as_is = false;              // framing, checksums and count hold as it is
  std::vector<Finding> findings;
  // A repair that is proved: the one undoing whose transfer checks
  // (framing, the count, its end, every YappC checksum), whose damage done
  // again gives the capture byte for byte, and whose copy reads in one
  // form. The view begins at the header's SOH when the header stands late.
  std::optional<View> repair;
  uint64_t repair_removes = 0;  // bytes the repair leaves out of the capture
  // Why no repair is kept though the damage found is one --repair undoes
  // (or two undoings explain the capture); empty when there is none or when
  // it is kept.
  std::string repair_fails;
};

// Reads the capture `name` for the form `mode` (YappC, Standard or Auto; a
// join is read as YappC, its count going on from the `saved` bytes of
// YAPP.BRK). Never stops the program; a capture that cannot be read gives an
// Analysis that is not opened.
Analysis analyse(std::string_view name, Mode mode, int64_t saved = 0);

}  // namespace decoder::damage
