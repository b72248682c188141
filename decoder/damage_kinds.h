// The kinds of damage terminals and TNCs do to a capture, as one table: each
// kind's token (the same from release to release), what the capture shows
// (the words of its line where the line has nothing of its own to tell, and
// of the manuals), the setting to change, whether --repair may undo it, how
// the analysis tells it and how it is undone. The damage lines, --help's list
// of what --repair undoes, the fuzz target's tokens and the tests' repairable
// kinds come from here, and a test holds the manuals to it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace decoder::damage {

enum class Kind : uint8_t {
  LfAfterCr,
  CrBeforeLf,
  CrLfSwapped,
  FfDoubled,
  CrToLf,
  CrDropped,
  LfToCr,
  TelnetText,
  TabsExpanded,
  HighBitCleared,
  NulDropped,
  XonXoffDropped,
  ControlsDropped,
  EscapesDropped,
  NotBinary,
  LineBreaksInserted,
  HeaderLate,
  EndsEarly,
};

// How the analysis tells a kind.
enum class Told : uint8_t {
  View,      // the capture read with it undone (its Undo) reads further than as it is
  AtBreak,   // the bytes where the decoding of the capture as it is breaks
  NoHeader,  // the bytes of a capture in which no header is found
  Bytes,     // the bytes the capture lacks, wherever the decoding stops
  Header,    // the header stands past the bytes the decoder searches
  End,       // the view that reads furthest ends inside the transfer
};

// A view of the capture: the bytes as they are, or with one damage undone.
enum class Undo : uint8_t {
  None,
  LfAfterCr,    // the LF right after each CR dropped
  CrBeforeLf,   // the CR right before each LF dropped
  CrLfSwapped,  // each CR LF back to LF, and each LF alone back to CR
  FfDoubled,    // the second 0xFF of each pair dropped
  LineBreaks,   // the CR LF (or LF) after each run of `columns` bytes dropped
};

struct KindInfo {
  Kind kind;
  std::string_view token;
  std::string_view shows;   // what the capture shows
  std::string_view advice;  // the setting to change
  // --repair undoes it: through its view, or for Told::Header by taking
  // the header where it stands.
  bool repairable;
  Told told;
  Undo undo;  // the view that undoes it; None for a kind no view undoes
};

// In the order of the lines of one analysis.
inline constexpr std::array<KindInfo, 18> kKinds = {{
    {Kind::LfAfterCr, "lf-after-cr", "a LF after every CR (TNC AUTOLF)", "set AUTOLF OFF", true,
     Told::View, Undo::LfAfterCr},
    {Kind::CrBeforeLf, "cr-before-lf", "a CR before every LF (written as a text log)",
     "capture in binary mode", true, Told::View, Undo::CrBeforeLf},
    {Kind::CrLfSwapped, "cr-lf-swapped",
     "a LF for every CR and a CR LF for every LF (tty onlcr with ocrnl)",
     "set the tty raw (stty -opost)", true, Told::View, Undo::CrLfSwapped},
    {Kind::FfDoubled, "ff-doubled", "every 0xFF doubled (telnet, tty parmrk)",
     "use a telnet client in binary mode, not nc; stty -parmrk", true, Told::View, Undo::FfDoubled},
    {Kind::CrToLf, "cr-to-lf", "no CR, and CR for LF explains where the decoding breaks",
     "capture in binary mode", false, Told::AtBreak, Undo::None},
    {Kind::CrDropped, "cr-dropped",
     "no CR, and the packet where the decoding breaks short by the dropped CRs",
     "capture in binary mode (C-Kermit: set session-log binary; socat: rawer)", false,
     Told::AtBreak, Undo::None},
    {Kind::LfToCr, "lf-to-cr", "no LF, and LF for CR explains where the decoding breaks",
     "set the tty raw (stty -inlcr)", false, Told::AtBreak, Undo::None},
    {Kind::TelnetText, "telnet-text",
     "no CR LF and no CR NUL in the transfer, which a telnet client without binary mode makes "
     "LF and CR",
     "negotiate binary mode: telnet -8 -- HOST -PORT", false, Told::AtBreak, Undo::None},
    {Kind::TabsExpanded, "tabs-expanded",
     "no tab, and the packet where the decoding breaks long by the spaces of one (tty tab3)",
     "set the tty raw (stty tab0)", false, Told::AtBreak, Undo::None},
    {Kind::HighBitCleared, "high-bit-cleared",
     "no byte above 127, yet a checksum or a length byte off by 128 where the decoding breaks",
     "set 8 bits (8BITCONV ON, 8 data bits)", false, Told::AtBreak, Undo::None},
    {Kind::NulDropped, "nul-dropped", "no NUL, and the header lacks its NULs",
     "have the terminal keep NUL bytes", false, Told::NoHeader, Undo::None},
    {Kind::XonXoffDropped, "xon-xoff-dropped",
     "no 0x11 or 0x13, and the packet where the decoding breaks short by them",
     "use RTS/CTS, not XON/XOFF", false, Told::AtBreak, Undo::None},
    {Kind::ControlsDropped, "controls-dropped", "no control byte but CR and LF, so no packet",
     "capture in binary mode, control bytes kept", false, Told::NoHeader, Undo::None},
    {Kind::EscapesDropped, "escapes-dropped",
     "no ESC in a binary transfer, nor the control bytes a text capture drops (minicom, "
     "C-Kermit's text log)",
     "capture with picocom --logfile or tio --log; C-Kermit: set session-log binary", false,
     Told::Bytes, Undo::None},
    {Kind::NotBinary, "not-binary",
     "hardly a ^D or a line-editing byte in a binary transfer (a cooked tty)",
     "set the tty raw (stty raw; socat: rawer)", false, Told::Bytes, Undo::None},
    {Kind::LineBreaksInserted, "line-breaks-inserted", "a CR LF (or LF) after every N columns",
     "turn line wrap off for the capture", false, Told::View, Undo::LineBreaks},
    {Kind::HeaderLate, "header-late",
     "the header past the first 2000 bytes, which the decoder searches",
     "open the capture just before the download", true, Told::Header, Undo::None},
    {Kind::EndsEarly, "ends-early", "the capture ends inside the transfer",
     "close it after the end-of-file packet", false, Told::End, Undo::None},
}};

constexpr const KindInfo& info(Kind kind) {
  return kKinds[static_cast<size_t>(kind)];
}

// The kind a view undoes; None undoes no kind.
constexpr const KindInfo* undone_by(Undo undo) {
  for (const KindInfo& k : kKinds) {
    if (undo != Undo::None && k.undo == undo) return &k;
  }
  return nullptr;
}

// The tokens --repair undoes, in the table's order: "lf-after-cr,
// cr-before-lf, cr-lf-swapped, ff-doubled, header-late".
std::string repairable_tokens();

}  // namespace decoder::damage
