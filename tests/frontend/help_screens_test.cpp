/*
 * Runs the banner and the help screen of the decoder and the encoder against a scripted console
 * and compares what stands on the screen with rows spelled out here. programs() holds the expected
 * text as data, so the same three tests loop over both programs. help_screen() turns one entry
 * into a full screen of rows, which the tests hand to rows_are(). The scripted keys decide whether
 * a help screen returns: with Enter it ends normally, without it the script runs dry and the wait
 * ends in a RuntimeError.
 */
#include "frontend/help_screens.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/process/program_end.h"
#include "support/screen_rows.h"
#include "support/test_support.h"

namespace {

namespace console = platform::console;
namespace help_screens = frontend::help_screens;
using platform::program_end::RuntimeError;

std::string blanks(int count) {
  return std::string(static_cast<size_t>(count), ' ');
}

// A row of a help screen and its length, blanks at either end counted.
struct HelpRow {
  // Counted from 1, as on the screen.
  int row;
  std::string text;
  size_t length;
};

// A program's two screens: the banner, whose rows are all `banner_width` long,
// and the help screen, whose rows not listed are empty.
struct ProgramScreens {
  const char* program;
  void (*show_banner)(console::Console&);
  // A reference, not a copy: the rows must outlive the table that programs() returns.
  const test::Rows& banner;
  size_t banner_width;
  void (*show_help)(console::Console&);
  // The row of the "press a key" text, counted from 1. Typed keys are expected on the row below
  // it.
  int help_last_row;
  std::vector<HelpRow> help;
};

std::vector<ProgramScreens> programs() {
  return {
      {"decoder",
       help_screens::show_decoder_banner,
       test::decoder_banner(),
       45,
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
           {22, blanks(47) + "press a key...", 61},
       }},
      {"encoder",
       help_screens::show_encoder_banner,
       test::encoder_banner(),
       43,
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
           {20, blanks(51) + "press a key..", 64},
       }},
  };
}

// The whole help screen: its rows, and `typed` on the row below the text.
test::Rows help_screen(const ProgramScreens& p, const std::string& typed = "") {
  // Every row starts empty, so rows the table doesn't list are compared as empty too, not skipped.
  test::Rows rows(console::kRows);
  // Screen rows count from 1 and the vector from 0.
  for (const HelpRow& r : p.help) rows[r.row - 1] = r.text;
  // Without the minus one this is the row below the text: for the decoder index 22 is row 23.
  // kRows must therefore be greater than help_last_row.
  rows[p.help_last_row] = typed;
  return rows;
}

TEST(HelpScreens, BannersByteForByte) {
  for (const ProgramScreens& p : programs()) {
    SCOPED_TRACE(p.program);
    // Checks the expected banner itself before it is used to judge the screen.
    for (const std::string& line : p.banner) EXPECT_EQ(line.size(), p.banner_width);
    test::ScriptedConsole sc;
    p.show_banner(sc.console);
    EXPECT_TRUE(test::rows_are(sc, 1, test::above(p.banner, {""})));
    EXPECT_EQ(sc.console.column(), 1);
    EXPECT_EQ(sc.console.row(), 5);
  }
}

TEST(HelpScreens, RowsCharacterForCharacter) {
  for (const ProgramScreens& p : programs()) {
    SCOPED_TRACE(p.program);
    // Checks the table against itself, so a blank lost in an edit is reported with its row. The
    // decoder's last row, for example, is 47 blanks and 14 characters, 61 in all.
    for (const HelpRow& r : p.help) EXPECT_EQ(r.text.size(), r.length) << "row " << r.row;
    test::ScriptedConsole sc;
    // Text left from before must be gone, as the expected rows hold none of it.
    sc.console.write("old text");
    sc.keys.type("\r");
    p.show_help(sc.console);
    EXPECT_TRUE(test::rows_are(sc, 1, help_screen(p)));
    // Enter on the row below the text leaves the cursor one row further down.
    EXPECT_EQ(sc.console.row(), p.help_last_row + 2);
    EXPECT_EQ(sc.console.column(), 1);
    EXPECT_EQ(sc.keys.keys_left(), 0u);
  }
}

TEST(HelpScreens, OnlyEnterLeavesAndOtherKeysEcho) {
  for (const ProgramScreens& p : programs()) {
    SCOPED_TRACE(p.program);
    test::ScriptedConsole sc;
    // No Enter among the keys: all three, the blank included, must be echoed, and the next read
    // finds the script empty.
    sc.keys.type("q x");
    try {
      p.show_help(sc.console);
      // Records the failure without throwing, so the catch below can't hide it and the rows are
      // still compared.
      ADD_FAILURE() << "the help screen returned without Enter";
    } catch (const RuntimeError& error) {
      // The script ran out while the help was waiting.
      EXPECT_EQ(error.code, platform::DosError::ReadFault);
    }
    EXPECT_TRUE(test::rows_are(sc, 1, help_screen(p, "q x")));
  }
}

}  // namespace
