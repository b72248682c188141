// The console facts on Windows, for a test program that CTest starts with its
// output on a pipe: never a window that waits, whatever else holds.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/process/program_end.h"

namespace {

namespace program_end = platform::program_end;

TEST(WindowStaysWin, OutputOnAPipeNeverWaits) {
  const program_end::ConsoleFacts facts = program_end::console_facts();
  EXPECT_FALSE(facts.output_is_console);
  EXPECT_FALSE(program_end::window_stays());
}

TEST(WindowStaysWin, TheVariableIsRead) {
  ASSERT_EQ(_putenv_s(program_end::kNoWaitVariable, "1"), 0);
  const program_end::ConsoleFacts facts = program_end::console_facts();
  ASSERT_NE(facts.no_wait, nullptr);
  EXPECT_STREQ(facts.no_wait, "1");
  ASSERT_EQ(_putenv_s(program_end::kNoWaitVariable, ""), 0);
}

TEST(WindowStaysWin, TheProcessCountIsTheConsoles) {
  // With a console, this process is one of its processes; without one, the
  // count is 0.
  DWORD list[4];
  const DWORD attached = GetConsoleProcessList(list, 4);
  EXPECT_EQ(program_end::console_facts().console_processes, attached);
}

}  // namespace
