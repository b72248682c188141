// On POSIX the terminal outlives the program: no window ever waits.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/process/program_end.h"

namespace {

namespace program_end = platform::program_end;

TEST(WindowStaysPosix, NeverOnPosix) {
  ::unsetenv(program_end::kNoWaitVariable);
  EXPECT_EQ(program_end::console_facts().console_processes, 0u);
  EXPECT_FALSE(program_end::window_stays());
}

}  // namespace
