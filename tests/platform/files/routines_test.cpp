/*
 * Checks the wording of a runtime error, the wait for a key on a scripted console, and which
 * entries delete_if_exists erases, passes over or refuses with a RuntimeError.
 */
#include "platform/files/routines.h"

#include <gtest/gtest.h>

#include "platform/files/dosfs.h"
#include "platform/process/program_end.h"
#include "support/test_support.h"

namespace {

using platform::DosError;
using platform::program_end::runtime_error_text;
using platform::program_end::RuntimeError;
using platform::routines::delete_if_exists;
using platform::routines::wait_for_key;

using test::ScriptedConsole;

class RoutinesTest : public test::TempDirTest {};

TEST(RuntimeErrorText, CodeAsThreeDigits) {
  EXPECT_EQ(runtime_error_text(DosError::FileNotFound, "open A"), "Runtime error 002 at open A.");
  EXPECT_EQ(runtime_error_text(DosError::WriteFault, "write A"), "Runtime error 101 at write A.");
}

TEST_F(RoutinesTest, WaitForKey) {
  ScriptedConsole s;
  // Queued before the call, so that wait_for_key finds it; the empty row afterwards shows that the
  // key is not echoed.
  s.keys.type("q");
  EXPECT_EQ(wait_for_key(s.console), 'q');
  EXPECT_EQ(s.row(1), "");
}

TEST_F(RoutinesTest, DeleteIfExistsInAnotherDirectory) {
  make_dir("SUB");
  make_file("SUB/A.TXT", "there");
  // Same name in the current directory: it would be the one erased if the directory part were
  // lost.
  make_file("A.TXT", "here");
  delete_if_exists("sub\\a.txt");
  EXPECT_FALSE(exists("SUB/A.TXT"));
  EXPECT_TRUE(exists("A.TXT"));
  delete_if_exists("SUB\\NONE.TXT");  // nothing there: nothing happens
  // A missing directory counts as nothing there too; an exception from either call would fail the
  // test.
  delete_if_exists("NODIR\\NONE.TXT");
}

TEST_F(RoutinesTest, DeleteIfExistsRefusesDirectoriesAndReadOnlyFiles) {
  make_dir("YAPP.SND");
  make_file("RO.TXT", "x", true);
  for (const char* name : {"YAPP.SND", "RO.TXT"}) {
    // Only a RuntimeError is caught, so the loop goes on to the second name after a refusal.
    try {
      delete_if_exists(name);
      ADD_FAILURE() << name << " was erased";
    } catch (const RuntimeError& error) {
      EXPECT_EQ(error.code, DosError::AccessDenied) << name;
    }
    EXPECT_TRUE(exists(name));
  }
}

}  // namespace
