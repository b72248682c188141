// Encoder tests that need a POSIX host: a FIFO where the file to send is
// expected, file times DOS cannot hold.
#include "encoder/encoder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "encoder/command_line.h"
#include "encoder/encoder_test.h"

namespace {

using test::Bytes;
using test::bytes_of;
using test::EncoderTest;
using test::header_packet;

using test::operator+;

// Gives the file a local time to the second, as the host keeps it.
void set_local_time(const char* name, std::tm local) {
  local.tm_isdst = -1;
  const time_t when = std::mktime(&local);
  ASSERT_NE(when, static_cast<time_t>(-1));
  const struct timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, name, times, 0), 0);
}

// The date field of a YappC header for the file's time: a time DOS cannot
// hold is written as DOS would keep it.
TEST_F(EncoderTest, YappCHeaderDateOfTimesDosCannotHold) {
  config.description = false;
  config.yappc = true;
  struct Case {
    std::tm time;  // local; tm_year counts from 1900, tm_mon from 0
    const char* hex;
  };
  std::tm odd_second{};
  odd_second.tm_year = 126;
  odd_second.tm_mon = 11;
  odd_second.tm_mday = 25;
  odd_second.tm_hour = 13;
  odd_second.tm_min = 45;
  odd_second.tm_sec = 31;  // DOS halves the seconds: 30
  std::tm before_1980{};
  before_1980.tm_year = 75;
  before_1980.tm_mon = 5;
  before_1980.tm_mday = 1;
  before_1980.tm_hour = 12;
  for (const Case& c : {Case{odd_second, "5D996DAF"}, Case{before_1980, "00210000"}}) {
    SCOPED_TRACE(c.hex);
    make_file("A.TXT", "abc");
    set_local_time("A.TXT", c.time);
    ASSERT_EQ(encode("A.TXT"), 0) << screen->dump();
    const Bytes expected = Bytes{0x01, 0x11} + bytes_of("A.TXT") + Bytes{0x00} + bytes_of("3") +
                           Bytes{0x00} + bytes_of(c.hex) + Bytes{0x00};
    EXPECT_EQ(read_file("YAPP.HEA"), expected);
  }
}

// A FIFO or a device where the file to send is expected is no file: the stop
// says so before anything is written, and the old header and data file stay,
// as they stay for a work file typed at the prompt.
TEST_F(EncoderTest, FileToSendThatIsAFifoOrADeviceIsRefused) {
  config.description = false;
  ASSERT_EQ(mkfifo("PIPE", 0644), 0);
  const Bytes old_header = header_packet("OLD.TXT", "1");
  const Bytes old_data = {0x02, 0x01, 'x', 0x03, 0x01};
  make_file("YAPP.HEA", old_header);
  make_file("YAPP.OUT", old_data);
  for (const std::string typed : {"PIPE", "C:\\dev\\null", "C:\\dev\\zero"}) {
    SCOPED_TRACE(typed);
    EXPECT_EQ(encode(typed), 0);
    EXPECT_EQ(last_row(), "File to send is not a file: " + typed);
    EXPECT_EQ(list(), (std::vector<std::string>{"PIPE", "YAPP.HEA", "YAPP.OUT"}));
    EXPECT_EQ(read_file("YAPP.HEA"), old_header);
    EXPECT_EQ(read_file("YAPP.OUT"), old_data);
  }
}

// The whole program, typed at and run from a script, stops alike; a run
// from a script ends with the exit code of an input it cannot read.
class EncoderDeviceRunTest : public test::ProgramRunTest {};

TEST_F(EncoderDeviceRunTest, FileToSendThatIsAFifoOrADeviceIsRefused) {
  ASSERT_EQ(mkfifo("PIPE", 0644), 0);
  for (const std::string typed : {"PIPE", "/dev/null", "C:\\dev\\tty"}) {
    SCOPED_TRACE(typed);
    EXPECT_EQ(run_program_with_keys(encoder::run, typed + "\r"), 0);
    EXPECT_EQ(screen->last_row(), "File to send is not a file: " + typed);
    const test::CommandLineResult r =
        test::run_command_line(encoder::run_command_line, {"vornt", typed});
    EXPECT_EQ(r.exit_code, 66);
    EXPECT_EQ(r.err, "vornt: " + typed + ": File to send is not a file: " + typed + "\n");
    EXPECT_EQ(list(), std::vector<std::string>{"PIPE"});
  }
}

}  // namespace
