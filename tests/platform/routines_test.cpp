#include "platform/routines.h"

#include <gtest/gtest.h>

#include "platform/dosfs.h"
#include "platform/program_end.h"
#include "support/test_support.h"

namespace {

namespace dosfs = platform::dosfs;
using platform::DosError;
using platform::program_end::runtime_error_text;
using platform::routines::delete_if_exists;
using platform::routines::fatal_stop;
using platform::routines::run_program;
using platform::routines::wait_for_key;

using test::ScriptedConsole;

class RoutinesTest : public test::TempDirTest {};

TEST_F(RoutinesTest, FatalStopLeavesTheCounterLineThenAnEmptyLineThenBellAndMessage) {
  ScriptedConsole s;
  s.console.write("256 byte blocks      : 4/2");
  const int code = run_program(s.console, [&] {
    fatal_stop("Trying to write, not able ! (disc full??)",
               platform::program_end::Outcome::IoError);
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(s.row(1), "256 byte blocks      : 4/2");
  EXPECT_EQ(s.row(2), "");
  EXPECT_EQ(s.row(3), "Trying to write, not able ! (disc full??)");
  EXPECT_EQ(s.console.row(), 4);
  EXPECT_EQ(s.console.column(), 1);
  EXPECT_EQ(s.console.screen().bells(), 1u);
}

TEST_F(RoutinesTest, RuntimeErrorStopAtTheCursor) {
  ScriptedConsole s;
  s.console.write("x");
  const int code = run_program(s.console, [&] { dosfs::open_read("MISSING.TXT"); });
  EXPECT_EQ(code, 2);
  EXPECT_EQ(s.row(1), "xRuntime error 002 at open MISSING.TXT.");
  EXPECT_EQ(s.console.row(), 2);
  EXPECT_EQ(runtime_error_text(DosError::WriteFault, "write A"), "Runtime error 101 at write A.");
}

TEST_F(RoutinesTest, WaitForKey) {
  ScriptedConsole s;
  s.keys.type("q");
  EXPECT_EQ(wait_for_key(s.console), 'q');
  EXPECT_EQ(s.row(1), "");
}

TEST_F(RoutinesTest, DeleteIfExistsInAnotherDirectory) {
  make_dir("SUB");
  make_file("SUB/A.TXT", "there");
  make_file("A.TXT", "here");
  delete_if_exists("sub\\a.txt");
  EXPECT_FALSE(exists("SUB/A.TXT"));
  EXPECT_TRUE(exists("A.TXT"));
  delete_if_exists("SUB\\NONE.TXT");  // nothing there: nothing happens
  delete_if_exists("NODIR\\NONE.TXT");
}

TEST_F(RoutinesTest, DeleteIfExistsRefusesDirectoriesAndReadOnlyFiles) {
  make_dir("YAPP.SND");
  make_file("RO.TXT", "x", true);
  for (const char* name : {"YAPP.SND", "RO.TXT"}) {
    ScriptedConsole s;
    EXPECT_EQ(run_program(s.console, [&] { delete_if_exists(name); }), 5) << name;
    EXPECT_TRUE(exists(name));
  }
}

}  // namespace
