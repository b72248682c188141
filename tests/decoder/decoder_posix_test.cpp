// Decoder tests that need a POSIX host: a full disk stood in for by the
// file-size limit in a child process, a directory named like a pattern, FIFOs
// where a file is expected, symbolic links, and a configured path on drive C
// short enough (under /tmp) for its rows to stand where they do.
#include "decoder/decoder.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "decoder/decoder_test.h"
#include "support/child_status.h"
#include "support/screen_rows.h"
#include "support/test_support.h"

namespace {

using test::Bytes;
using test::capture_of;
using test::data_packets;
using test::header_packet;
using test::sample_data;

using test::operator+;

using test::DecoderRunTest;
using test::DecoderTest;

// The copy of the partial data stops at a full disk like every other write,
// and the partial data and the resume request stay for another try.
TEST_F(DecoderTest, JoinCopyOnAFullDiskStops) {
  const Bytes data = sample_data(6000, 5);
  const Bytes partial(data.begin(), data.begin() + 5000);
  make_file("YAPP.BRK", partial);
  make_file("YAPP.ERR", "request");
  make_file("YAPP.IN", header_packet("A.TXT", "6000") +
                           data_packets(Bytes(data.begin() + 5000, data.end()), true));
  const std::string screen_file = (dir() / "screen.txt").string();
  // A file-size limit in a child process stands in for the full disk.
  const int status = test::status_in_child([&] {
    const rlimit limit{3000, 3000};
    setrlimit(RLIMIT_FSIZE, &limit);
    const int code = decode("J");
    const rlimit none{RLIM_INFINITY, RLIM_INFINITY};
    setrlimit(RLIMIT_FSIZE, &none);
    std::ofstream(screen_file) << last_row();
    return code;
  });
  EXPECT_EQ(status, 0);
  std::ifstream in(screen_file);
  std::string shown;
  std::getline(in, shown);
  EXPECT_EQ(shown, "Trying to write, not able ! (disc full??)");
  EXPECT_EQ(read_file("YAPP.BRK"), partial);
  EXPECT_EQ(test::text_of(read_file("YAPP.ERR")), "request");
  EXPECT_EQ(read_file("A.TXT").size(), 3000u);
  EXPECT_TRUE(exists("YAPP.IN"));
}

// A run from a script on a disk full from the start: its blocks line ends in
// the count of blocks written, none.
TEST_F(DecoderTest, ABatchRunOnADiskFullFromTheStartEndsItsBlocksLineInItsCount) {
  make_file("YAPP.IN", capture_of("A.TXT", sample_data(40000, 7), false));
  const std::string out_file = (dir() / "out.txt").string();
  const int status = test::status_in_child([&] {
    const rlimit limit{0, RLIM_INFINITY};
    setrlimit(RLIMIT_FSIZE, &limit);
    const test::CommandLineResult r = test::vornc({"-m", "s"});
    const rlimit none{RLIM_INFINITY, RLIM_INFINITY};
    setrlimit(RLIMIT_FSIZE, &none);
    std::ofstream(out_file) << r.out;
    return r.exit_code;
  });
  EXPECT_EQ(status, 74);
  std::ifstream in(out_file);
  std::string line, last;
  while (std::getline(in, line)) last = line;
  EXPECT_EQ(last, "256 byte blocks      : 157/0");
}

TEST_F(DecoderRunTest, StartedInADirectoryNamedLikeAPattern) {
  make_dir("dir?x*/WORK");
  std::filesystem::current_path(dir() / "dir?x*");
  make_file("dir?x*/VORN.CFG", "WORK\r\n");
  const Bytes data = sample_data(400);
  make_file("dir?x*/WORK/YAPP.IN", capture_of("A.TXT", data, true));
  ASSERT_EQ(run("\rC"), 0) << screen->dump();
  EXPECT_EQ(screen->row(6), "Path for YAPP files  : WORK\\");
  EXPECT_EQ(screen->row(24), "OK !");
  EXPECT_EQ(read_file("dir?x*/A.TXT"), data);
}

TEST_F(DecoderRunTest, ConfigurationThatIsNoFileIsNotRead) {
  ASSERT_EQ(mkfifo("VORN.CFG", 0644), 0);
  make_file("YAPP.IN", capture_of("A.TXT", sample_data(10), false));
  ASSERT_EQ(run("\rS"), 0) << screen->dump();
  EXPECT_TRUE(
      test::rows_are(*screen, {{5, ""}, {9, "File to process [or?]: YAPP.IN"}, {24, "OK !"}}));
}

TEST_F(DecoderRunTest, CaptureThatIsAFifoCannotBeOpened) {
  ASSERT_EQ(mkfifo("YAPP.IN", 0644), 0);
  EXPECT_EQ(run("\rS"), 5);
  EXPECT_EQ(screen->row(14), "Runtime error 005 at open YAPP.IN.") << screen->dump();
}

TEST_F(DecoderTest, WholeRunWithConfiguredPaths) {
  make_dir("WORK");
  make_dir("DOWN");
  std::string down = "C:" + dir().string() + "/DOWN";
  std::replace(down.begin(), down.end(), '/', '\\');
  make_file("VORN.CFG", ";paths\r\n\r\nWORK  work files\r\n" + down + "\r\n");
  const Bytes data = sample_data(700);
  make_file("WORK/YAPP.IN", capture_of("NEWS.TXT", data, true, "BBS text\r\n"));
  test::ScriptedConsole s;
  s.keys.type("\rc");
  EXPECT_EQ(decoder::run(s.console), 0);
  EXPECT_TRUE(test::rows_are(s, {{5, "Reading VORN.CFG....."},
                                 {6, "Path for YAPP files  : WORK\\"},
                                 {7, "Path for decoded file: " + down + "\\"},
                                 {9, "File to process [or?]: WORK\\YAPP.IN"},
                                 {16, "Writing file         : " + down + "\\NEWS.TXT"},
                                 {24, "OK !"}}));
  EXPECT_EQ(read_file("DOWN/NEWS.TXT"), data);
  EXPECT_TRUE(exists("WORK/YAPP.BAK"));
  EXPECT_TRUE(s.keys.finished());
}

// A capture whose backup name DOS cannot hold (a control byte in it) is
// refused before the decoded file is made: the rename's own stop.
TEST_F(DecoderTest, BackupNameDosCannotHoldStopsBeforeDecoding) {
  make_file("CAP\x01.IN", capture_of("A.TXT", sample_data(300), true));
  EXPECT_EQ(decode("C", "CAP\x01.IN"), 5);
  EXPECT_EQ(last_row(),
            "256 byte blocks      : 2/Runtime error 005 at rename CAP\x01.IN to CAP\x01.BAK.");
  EXPECT_FALSE(exists("A.TXT"));
  EXPECT_TRUE(exists("CAP\x01.IN"));
}

// A header naming a symbolic link carries nothing into the link's target,
// nor into the missing target of a dangling one; a capture read through a
// link decodes as it always did.
TEST_F(DecoderTest, ADownloadIsNeverWrittenThroughALink) {
  namespace fs = std::filesystem;
  make_dir("SUB");
  make_file("SUB/victim.txt", "victim");
  std::error_code error;
  fs::create_symlink(fs::path("SUB") / "victim.txt", dir() / "R5.TXT", error);
  if (error) GTEST_SKIP() << "no symbolic links here";
  fs::create_symlink(fs::path("SUB") / "new.txt", dir() / "R6.TXT");
  for (const char* name : {"R5.TXT", "R6.TXT"}) {
    SCOPED_TRACE(name);
    make_file("YAPP.IN", capture_of(name, sample_data(600), true));
    EXPECT_EQ(decode("C"), 0);
    EXPECT_EQ(last_row(), std::string("Unable to open file: ") + name);
  }
  EXPECT_EQ(read_file("SUB/victim.txt"), test::bytes_of("victim"));
  EXPECT_FALSE(fs::exists(dir() / "SUB" / "new.txt"));
  EXPECT_TRUE(fs::is_symlink(dir() / "R5.TXT"));

  fs::remove(dir() / "YAPP.IN");
  const Bytes data = sample_data(600, 3);
  make_file("SUB/CAPTURE.IN", capture_of("A.TXT", data, true));
  fs::create_symlink(fs::path("SUB") / "CAPTURE.IN", dir() / "YAPP.IN");
  EXPECT_EQ(decode("C"), 0);
  EXPECT_EQ(last_row(), "OK !");
  EXPECT_EQ(read_file("A.TXT"), data);
}

}  // namespace
