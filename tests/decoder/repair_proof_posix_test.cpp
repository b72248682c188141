// --repair and --diagnose on a capture that cannot be opened: the plain
// run's run-time error and status, not a refusal to repair.
#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decoder/decoder_test.h"

namespace {

class UnopenableCaptureTest : public test::TempDirTest {};

TEST_F(UnopenableCaptureTest, EveryRunStopsAsThePlainRun) {
  ASSERT_EQ(mkfifo("YAPP.IN", 0644), 0);
  const test::CommandLineResult plain = test::vornc({"YAPP.IN"});
  EXPECT_EQ(plain.exit_code, 66);
  EXPECT_EQ(plain.err, "vornc: Runtime error 005 at open YAPP.IN.\n");
  for (const std::string option : {"--diagnose", "--repair"}) {
    SCOPED_TRACE(option);
    const test::CommandLineResult r = test::vornc({option, "YAPP.IN"});
    EXPECT_EQ(r.exit_code, plain.exit_code);
    EXPECT_EQ(r.err, plain.err);
  }
  EXPECT_EQ(list(), std::vector<std::string>{"YAPP.IN"});
}

}  // namespace
