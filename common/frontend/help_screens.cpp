/*
 * Draws the fixed screens of the two programs. The banner functions build a title row and pass it
 * to show_banner, which adds the top and bottom edges; the help functions pass their rows to
 * show_help, which clears the screen, writes them and waits for Enter. Box characters are single
 * code page 437 bytes, so the length of a string equals its columns on the screen, and the widths
 * rely on that.
 */
#include "frontend/help_screens.h"

#include <initializer_list>
#include <string>
#include <string_view>

namespace frontend::help_screens {

namespace console = platform::console;

namespace {

// Box characters of code page 437.
constexpr char kDoubleDownRight = '\xD5';  // single vertical, double horizontal
constexpr char kDoubleHorizontal = '\xCD';
constexpr char kDoubleDownLeft = '\xBB';
constexpr char kSingleVertical = '\xB3';
constexpr char kMiddleDot = '\xFA';
constexpr char kDoubleVertical = '\xBA';
constexpr char kSingleUpRight = '\xC0';
constexpr char kSingleHorizontal = '\xC4';
constexpr char kDoubleUpLeft = '\xBD';  // double vertical, single horizontal

std::string repeated(int count, char c) {
  // A negative count would turn into a huge length in the cast. The parentheses matter: braces
  // would select the constructor that takes a list of characters.
  return std::string(static_cast<size_t>(count), c);
}

// `inner` is the width between the two corner characters.
void show_banner(console::Console& console, int inner, std::string_view title_line) {
  console.write_line(kDoubleDownRight + repeated(inner, kDoubleHorizontal) + kDoubleDownLeft);
  // The title brings its own side edges, so it must be inner + 2 characters long to meet the
  // corners.
  console.write_line(title_line);
  console.write_line(kSingleUpRight + repeated(inner, kSingleHorizontal) + kDoubleUpLeft);
  console.end_line();
}

// The rows must fit the screen. A row of 80 characters wraps by itself and the line end then adds
// a blank row, so 79 is the limit; writing a 25th row would scroll the first one away.
void show_help(console::Console& console, std::initializer_list<std::string_view> rows) {
  console.clear_screen();
  for (std::string_view row : rows) console.write_line(row);
  console.read_line(255);
}

}  // namespace

void show_decoder_banner(console::Console& console) {
  const std::string dots = repeated(4, kMiddleDot);
  // The title adds up to the inner width: 6 + 4 + 9 + 3 + 12 + 4 + 5 = 43, where 3 is the version.
  // A version of another length shifts the right edge unless a gap changes with it.
  show_banner(console, 43,
              kSingleVertical + repeated(6, ' ') + dots + " VornC V " +
                  std::string(kDecoderVersion) + repeated(12, ' ') + dots + repeated(5, ' ') +
                  kDoubleVertical);
}

void show_encoder_banner(console::Console& console) {
  const std::string dots = repeated(4, kMiddleDot);
  // The same sum gives 4 + 4 + 10 + 3 + 12 + 4 + 4 = 41; the label takes 10 because it starts with
  // two blanks.
  show_banner(console, 41,
              kSingleVertical + repeated(4, ' ') + dots + "  VORNT V " +
                  std::string(kEncoderVersion) + repeated(12, ' ') + dots + repeated(4, ' ') +
                  kDoubleVertical);
}

// The text takes 22 rows. Sequences such as ^E^A are written as carets and letters, two cells for
// each control character, and not as control bytes.
void show_decoder_help(console::Console& console) {
  show_help(console, {
                         " VORNC -short HELP:",
                         "",
                         "",
                         " 1) Open capture file  [ :WPRG filename ]",
                         " 2) Set [ :paclen 1 ]",
                         " 3) Give FBBDOS command  [ YGET filename ]",
                         "    BBS will reply \"Ready to send....... ^E^A\"",
                         "",
                         " 4) Answer [  ^F^A^F^F  ] for YappC,  [ ^F^A^F^B ] for standard",
                         " 5) When data transfer is over (last bytes ^C^A) give  [ ^F^D  ]",
                         " 6) Close capture file [ :WPRG OFF ]",
                         " 7) Quit from Baycom [:o ] (Dos-SHELL) and start [ VORNC ]",
                         "",
                         "  ^-character means \"control\" ^F = ctrl(F) and it is displayed ",
                         "  different color,or inverse, in Baycom screen.",
                         "",
                         "  Option C is for YappC and allows RESUME files to be created.",
                         "  Option S standard Yapp and NO RESUME files in case of error.",
                         "  Option J for joining the previous data to resume data. Always",
                         "  ONLY with YappC protocol.",
                         "",
                         "                                               press a key...",
                     });
}

// The text takes 20 rows, and Enter leaves the cursor on row 22. For a pattern such as "A?.TXT"
// encoder_pass goes on from there, so a not-found dialogue starts below this text.
void show_encoder_help(console::Console& console) {
  show_help(console,
            {
                " VORNT - short HELP:  ",
                "",
                " 1) Process transmit file with:  VORNT .VORNT will create",
                "    \"YAPP.SND\",  \"YAPP.OUT\"  and \"YAPP.HEA\"  for transmit.",
                " 2) Give  [ YPUT filename ] to BBS.  BBS answers \"Give description of...\"",
                "    [ Type description text + enter ]. Or send file [ :r YAPP.SND ] instead.",
                "    Set  [ :paclen 1 ]. Then give  [ ^E^A ] to BBS. BBS answers ^F^A",
                " 3) Set [ :paclen 256 ]. Set [:rprg yapp.hea ]. After data transfer BBS",
                "    will send ^F^B",
                " 4) Set [ :rprg yapp.out ]. If BBS sends ^X^FAbort while data transfer",
                "    set [ :rprg OFF ] and start from beginning. After successful transfer",
                "    BBS will send ^F^C",
                "    Set [ :paclen 1 ] and type [^D^A ] to BBS. Set [ :paclen <normal len> ]",
                "    BBS answers ^F^D and soon after that FBBDOS-prompt. Transfer is complete.",
                "",
                "       ^-chr means control character ^F = ctrl(F) that is printed",
                "       with other color, or inverse in Baycom screen.",
                "",
                "",
                "                                                   press a key..",
            });
}

}  // namespace frontend::help_screens
