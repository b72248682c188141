#include "frontend/help_screens.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/program_end.h"
#include "support/test_support.h"

namespace {

namespace console = platform::console;
namespace help_screens = frontend::help_screens;
using platform::program_end::RuntimeError;

std::string times(int count, char c) {
  return std::string(static_cast<size_t>(count), c);
}

// A full 80-column screen row holding `text` from column 1.
std::string screen_row(const std::string& text) {
  return text + times(80 - int(text.size()), ' ');
}

struct BannerCase {
  const char* program;
  void (*show)(console::Console&);
  std::vector<std::string> lines;
};

TEST(HelpScreens, BannersByteForByte) {
  const std::string dots = times(4, '\xFA');
  const std::vector<BannerCase> cases = {
      {"decoder",
       help_screens::show_decoder_banner,
       {"\xD5" + times(43, '\xCD') + "\xBB",
        "\xB3" + times(6, ' ') + dots + " " + "VornC V 1.3" + times(12, ' ') + dots +
            times(5, ' ') + "\xBA",
        "\xC0" + times(43, '\xC4') + "\xBD"}},
      {"encoder",
       help_screens::show_encoder_banner,
       {"\xD5" + times(41, '\xCD') + "\xBB",
        "\xB3" + times(4, ' ') + dots + "  " + "VORNT V 2.1" + times(12, ' ') + dots +
            times(4, ' ') + "\xBA",
        "\xC0" + times(41, '\xC4') + "\xBD"}},
  };
  for (const BannerCase& c : cases) {
    SCOPED_TRACE(c.program);
    test::ScriptedConsole sc;
    c.show(sc.console);
    const size_t width = c.lines[0].size();
    for (int row = 1; row <= 3; ++row) {
      EXPECT_EQ(c.lines[row - 1].size(), width);
      EXPECT_EQ(sc.console.screen().row_text(row), screen_row(c.lines[row - 1])) << "row " << row;
    }
    EXPECT_EQ(sc.row(4), "");
    EXPECT_EQ(sc.console.column(), 1);
    EXPECT_EQ(sc.console.row(), 5);
  }
  EXPECT_EQ(cases[0].lines[0].size(), 45u);
  EXPECT_EQ(cases[1].lines[0].size(), 43u);
}

struct HelpRow {
  int row;
  std::string text;
  size_t length;
};

struct HelpCase {
  const char* program;
  void (*show)(console::Console&);
  int last_row;
  std::vector<HelpRow> rows;  // rows not listed are empty
};

std::vector<HelpCase> help_cases() {
  return {
      {"decoder",
       help_screens::show_decoder_help,
       22,
       {
           {1, " VORNC -short HELP:", 19},
           {4, " 1) Open capture file  [ :WPRG filename ]", 41},
           {5, " 2) Set [ :paclen 1 ]", 21},
           {6, " 3) Give FBBDOS command  [ YGET filename ]", 42},
           {7, "    BBS will reply \"Ready to send....... ^E^A\"", 46},
           {9, " 4) Answer [  ^F^A^F^F  ] for YappC,  [ ^F^A^F^B ] for standard", 63},
           {10, " 5) When data transfer is over (last bytes ^C^A) give  [ ^F^D  ]", 64},
           {11, " 6) Close capture file [ :WPRG OFF ]", 36},
           {12, " 7) Quit from Baycom [:o ] (Dos-SHELL) and start [ VORNC ]", 58},
           {14, "  ^-character means \"control\" ^F = ctrl(F) and it is displayed ", 63},
           {15, "  different color,or inverse, in Baycom screen.", 47},
           {17, "  Option C is for YappC and allows RESUME files to be created.", 62},
           {18, "  Option S standard Yapp and NO RESUME files in case of error.", 62},
           {19, "  Option J for joining the previous data to resume data. Always", 63},
           {20, "  ONLY with YappC protocol.", 27},
           {22, times(47, ' ') + "press a key...", 61},
       }},
      {"encoder",
       help_screens::show_encoder_help,
       20,
       {
           {1, " VORNT - short HELP:  ", 22},
           {3, " 1) Process transmit file with:  VORNT .VORNT will create", 57},
           {4, "    \"YAPP.SND\",  \"YAPP.OUT\"  and \"YAPP.HEA\"  for transmit.", 58},
           {5, " 2) Give  [ YPUT filename ] to BBS.  BBS answers \"Give description of...\"", 73},
           {6, "    [ Type description text + enter ]. Or send file [ :r YAPP.SND ] instead.", 76},
           {7, "    Set  [ :paclen 1 ]. Then give  [ ^E^A ] to BBS. BBS answers ^F^A", 68},
           {8, " 3) Set [ :paclen 256 ]. Set [:rprg yapp.hea ]. After data transfer BBS", 71},
           {9, "    will send ^F^B", 18},
           {10, " 4) Set [ :rprg yapp.out ]. If BBS sends ^X^FAbort while data transfer", 70},
           {11, "    set [ :rprg OFF ] and start from beginning. After successful transfer", 73},
           {12, "    BBS will send ^F^C", 22},
           {13, "    Set [ :paclen 1 ] and type [^D^A ] to BBS. Set [ :paclen <normal len> ]", 75},
           {14, "    BBS answers ^F^D and soon after that FBBDOS-prompt. Transfer is complete.",
            77},
           {16, "       ^-chr means control character ^F = ctrl(F) that is printed", 65},
           {17, "       with other color, or inverse in Baycom screen.", 53},
           {20, times(51, ' ') + "press a key..", 64},
       }},
  };
}

TEST(HelpScreens, RowsCharacterForCharacter) {
  for (const HelpCase& c : help_cases()) {
    SCOPED_TRACE(c.program);
    test::ScriptedConsole sc;
    sc.console.write("old text");
    sc.keys.type("\r");
    c.show(sc.console);
    std::vector<std::string> expected(26);
    for (const HelpRow& r : c.rows) {
      EXPECT_EQ(r.text.size(), r.length) << "row " << r.row;
      expected[r.row] = r.text;
    }
    for (int row = 1; row <= 25; ++row) {
      EXPECT_EQ(sc.console.screen().row_text(row), screen_row(expected[row])) << "row " << row;
    }
    // Enter on the row below the text leaves the cursor one row further down.
    EXPECT_EQ(sc.console.row(), c.last_row + 2);
    EXPECT_EQ(sc.console.column(), 1);
    EXPECT_EQ(sc.keys.keys_left(), 0u);
  }
}

TEST(HelpScreens, OnlyEnterLeavesAndOtherKeysEcho) {
  for (const HelpCase& c : help_cases()) {
    SCOPED_TRACE(c.program);
    test::ScriptedConsole sc;
    sc.keys.type("q x");
    try {
      c.show(sc.console);
      ADD_FAILURE() << "the help screen returned without Enter";
    } catch (const RuntimeError& error) {
      // The script ran out while the help was waiting.
      EXPECT_EQ(error.code, platform::DosError::ReadFault);
    }
    EXPECT_EQ(sc.row(c.last_row + 1), "q x");
    EXPECT_EQ(sc.row(c.last_row), c.rows.back().text);
    EXPECT_EQ(sc.row(1),
              c.rows.front().text.substr(0, c.rows.front().text.find_last_not_of(' ') + 1));
  }
}

}  // namespace
