// How a run ends: what each end shows, its exit code, its outcome and the
// line a run from a script writes for it.
#include "frontend/run_end.h"

#include <gtest/gtest.h>

#include "frontend/config.h"
#include "platform/files/dosfs.h"
#include "support/screen_rows.h"
#include "support/test_support.h"

namespace {

namespace dosfs = platform::dosfs;
namespace run_end = frontend::run_end;
using platform::DosError;
using platform::program_end::Operation;
using run_end::End;
using run_end::FatalStop;
using run_end::Finished;
using run_end::Outcome;
using run_end::RuntimeError;

using test::ScriptedConsole;

class RunEndTest : public test::TempDirTest {};

TEST_F(RunEndTest, FatalStopLeavesTheCounterLineThenAnEmptyLineThenBellAndMessage) {
  ScriptedConsole s;
  s.console.write("256 byte blocks      : 4/2");
  const int code = run_end::run_program(s.console, [&]() -> End {
    return FatalStop{"Trying to write, not able ! (disc full??)", Outcome::IoError};
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(test::rows_are(
      s, 1, {"256 byte blocks      : 4/2", "", "Trying to write, not able ! (disc full??)"}));
  EXPECT_EQ(s.console.row(), 4);
  EXPECT_EQ(s.console.column(), 1);
  EXPECT_EQ(s.console.screen().bells(), 1u);
}

TEST_F(RunEndTest, RuntimeErrorStopAtTheCursor) {
  ScriptedConsole s;
  s.console.write("x");
  const int code = run_end::run_program(s.console, [&] { dosfs::open_read("MISSING.TXT"); });
  EXPECT_EQ(code, 2);
  EXPECT_EQ(s.row(1), "xRuntime error 002 at open MISSING.TXT.");
  EXPECT_EQ(s.console.row(), 2);
  EXPECT_TRUE(s.keys.finished());
}

TEST_F(RunEndTest, EndProgramFromInsideAStepEndsTheRunThere) {
  ScriptedConsole s;
  bool went_on = false;
  const int code = run_end::run_program(s.console, [&] {
    run_end::end_program(FatalStop{"stopped", Outcome::BadInput, "A", 1});
    went_on = true;
  });
  EXPECT_FALSE(went_on);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(s.row(3), "stopped");
}

TEST(RunEnd, OutcomesExitCodesAndScriptLines) {
  struct Case {
    End end;
    Outcome outcome;
    int exit_code;
    std::string line;
  };
  const Case cases[] = {
      {Finished{}, Outcome::Done, 0, ""},
      {Finished{Outcome::Broken, "YAPP.IN", "Checksum error!!"}, Outcome::Broken, 0,
       "vornc: YAPP.IN: Checksum error!!"},
      {FatalStop{"Header is not complete !", Outcome::BadInput, "YAPP.IN"}, Outcome::BadInput, 0,
       "vornc: YAPP.IN: Header is not complete !"},
      {FatalStop{"File changed", Outcome::BadInput, "", 1}, Outcome::BadInput, 1,
       "vornc: File changed"},
      // A run-time error names its operation and file itself.
      {RuntimeError{DosError::FileNotFound, "open YAPP.IN", Operation::Open}, Outcome::NoInput, 2,
       "vornc: Runtime error 002 at open YAPP.IN."},
      {RuntimeError{DosError::AccessDenied, "create A", Operation::Create}, Outcome::CannotCreate,
       5, "vornc: Runtime error 005 at create A."},
      {RuntimeError{DosError::DriveNotReady, "read A", Operation::Other}, Outcome::IoError, 152,
       "vornc: Runtime error 152 at read A."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run_end::outcome_of(c.end), c.outcome) << c.line;
    EXPECT_EQ(run_end::exit_code_of(c.end), c.exit_code) << c.line;
    EXPECT_EQ(run_end::error_line("vornc", c.end), c.line);
  }
}

// The window that stays to be read, started from Explorer or by a dropped
// file: below the run's last line the settings file the run read and the
// prompt; keys typed before the end are dropped, not taken for the key that
// closes the window.
TEST_F(RunEndTest, AWindowThatStaysNamesTheSettingsFileAndAsksForAKey) {
  make_file("VORN.CFG", ";only a comment\r\n");
  ScriptedConsole s;
  frontend::config::read_decoder_config(s.console);
  s.console.write("OK !");
  s.keys.type("xy");
  const auto waited = run_end::hold_window(s.console, std::chrono::milliseconds(1000));
  // The scripted input ends once its keys are gone.
  EXPECT_EQ(waited, platform::program_end::Waited::InputEnded);
  EXPECT_EQ(s.keys.keys_left(), 0u);
  std::string directory = dosfs::current_directory();
  if (directory.back() != '\\') directory += '\\';
  EXPECT_TRUE(test::rows_are(s, 2,
                             {"OK !", "Settings read from " + directory + "VORN.CFG",
                              "Press any key to close this window."}))
      << s.dump();
}

TEST_F(RunEndTest, TheSettingsLineSaysWhereTheFileWasLookedFor) {
  std::string directory = dosfs::current_directory();
  if (directory.back() != '\\') directory += '\\';
  ScriptedConsole s;
  frontend::config::read_decoder_config(s.console);
  EXPECT_EQ(run_end::settings_line(),
            "No settings file " + directory + "VORN.CFG: built-in settings used");
  make_file("OTHER.CFG", "\r\n");
  frontend::config::read_decoder_config(s.console, "OTHER.CFG");
  EXPECT_EQ(run_end::settings_line(), "Settings read from " + directory + "OTHER.CFG");
  frontend::config::read_decoder_config(s.console, directory + "OTHER.CFG");
  EXPECT_EQ(run_end::settings_line(), "Settings read from " + directory + "OTHER.CFG");
  frontend::config::read_decoder_config(s.console, directory.substr(2) + "OTHER.CFG");
  EXPECT_EQ(run_end::settings_line(), "Settings read from " + directory + "OTHER.CFG");
}

}  // namespace
