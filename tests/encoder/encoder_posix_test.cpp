// Encoder tests that need a POSIX host: a FIFO where the file to send is
// expected.
#include "encoder/encoder.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "encoder/encoder_test.h"

namespace {

using test::EncoderTest;

TEST_F(EncoderTest, FileToSendThatIsAFifoCannotBeOpened) {
  config.description = false;
  ASSERT_EQ(mkfifo("PIPE", 0644), 0);
  EXPECT_EQ(encode("PIPE"), 5);
  EXPECT_EQ(last_row(), "256 byte  blocks     : 1/Runtime error 005 at open PIPE.");
}

}  // namespace
