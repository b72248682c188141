// The encoder from a chosen file to "YAPP.SND", "YAPP.HEA" and "YAPP.OUT".
#include "encoder/encoder.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include <gtest/gtest.h>

#include "encoder/encoder_test.h"
#include "encoder/send_files.h"
#include "platform/files/dos_time.h"
#include "platform/files/routines.h"
#include "platform/process/program_end.h"
#include "support/screen_rows.h"
#include "support/test_support.h"

namespace {

namespace config = frontend::config;
namespace console = platform::console;
namespace dos_time = platform::dos_time;
namespace dosfs = platform::dosfs;
using frontend::run_end::run_program;
using platform::DosError;

using test::Bytes;
using test::bytes_of;
using test::data_packets;
using test::header_packet;
using test::sample_data;

using test::operator+;

using test::EncoderTest;

// Each packet adds two bytes to at most 256 of data, and the tailer adds two more: 257 bytes give
// 258 + 3 + 2 = 263. The block count on the screen is size / 256 + 1, so a multiple of 256 shows
// one more than its packets: 256 bytes go out in one packet but show 2/2, and an empty file shows
// 1/1 with the tailer alone.
TEST_F(EncoderTest, FilesForEverySizeClass) {
  config.description = false;
  struct Case {
    size_t size;
    size_t out_length;
    int blocks;
  };
  for (const Case c : {Case{0, 2, 1}, Case{1, 5, 1}, Case{255, 259, 1}, Case{256, 260, 2},
                       Case{257, 263, 2}, Case{512, 518, 3}, Case{1000, 1010, 4}}) {
    const Bytes data = sample_data(c.size, static_cast<uint32_t>(c.size));
    make_file("test.txt", data);
    ASSERT_EQ(encode("test.txt"), 0) << screen->dump();
    const std::string size = std::to_string(c.size);
    EXPECT_EQ(read_file("YAPP.HEA"), header_packet("TEST.TXT", size)) << c.size;
    const Bytes out = read_file("YAPP.OUT");
    EXPECT_EQ(out.size(), c.out_length) << c.size;
    EXPECT_EQ(out, (data_packets(data, false) + Bytes{0x03, 0x01})) << c.size;
    const std::string blocks = std::to_string(c.blocks);
    // find_row gives 0 when no row matches, as rows count from 1.
    EXPECT_NE(find_row("256 byte  blocks     : " + blocks + "/" + blocks), 0) << screen->dump();
    EXPECT_EQ(test::text_of(read_file("YAPP.SND")), "YPUT TEST.TXT\r\n");
  }
}

// 2026-12-25 13:45:30, as DOS keeps it: date 0x5D99, time 0x6DAF.
constexpr dos_time::Fields kChristmas{2026, 12, 25, 13, 45, 30};
constexpr const char* kChristmasHex = "5D996DAF";

// Every block size against the sizes where packets begin and end: the
// packets carry N bytes but the last, their length byte N (256 as 0), and
// the counter counts reads of N bytes, so it ends at size / N + 1.
TEST_F(EncoderTest, BlockSizesAgainstFileSizes) {
  config.description = false;
  struct Size {
    size_t block_size;
    const char* label;
  };
  for (const Size n :
       {Size{1, "1 byte  blocks       : "}, Size{2, "2 byte  blocks       : "},
        Size{255, "255 byte  blocks     : "}, Size{256, "256 byte  blocks     : "}}) {
    const size_t N = n.block_size;
    for (const size_t size : {size_t{0}, size_t{1}, N - 1, N, N + 1, 10 * N}) {
      for (const bool yappc : {false, true}) {
        SCOPED_TRACE("block size " + std::to_string(N) + ", " + std::to_string(size) + " bytes" +
                     (yappc ? ", YappC" : ""));
        config.block_size = N;
        config.yappc = yappc;
        const Bytes data = sample_data(size, static_cast<uint32_t>(size + N));
        make_file("test.txt", data);
        ASSERT_EQ(dosfs::try_set_modification_time("TEST.TXT", dos_time::from_fields(kChristmas)),
                  DosError::None);
        ASSERT_EQ(encode("test.txt"), 0) << screen->dump();
        const std::string size_text = std::to_string(size);
        EXPECT_EQ(read_file("YAPP.HEA"), yappc ? header_packet("TEST.TXT", size_text, kChristmasHex)
                                               : header_packet("TEST.TXT", size_text));
        const Bytes out = read_file("YAPP.OUT");
        const size_t packets = (size + N - 1) / N;
        EXPECT_EQ(out.size(), size + (yappc ? 3 : 2) * packets + 2);
        EXPECT_EQ(out, (data_packets(data, yappc, N) + Bytes{0x03, 0x01}));
        const std::string total = std::to_string(size / N + 1);
        EXPECT_NE(find_row(n.label + total + "/" + total), 0) << screen->dump();
        EXPECT_EQ(find_row("OK !"), find_row("Writing tailer       : 2") + 2);
      }
    }
  }
}

TEST_F(EncoderTest, SmallBlocksKnownAnswer) {
  config.description = false;
  config.block_size = 2;
  make_file("ABC", "abc");
  ASSERT_EQ(encode("ABC"), 0);
  EXPECT_EQ(read_file("YAPP.OUT"), (Bytes{0x02, 0x02, 'a', 'b', 0x02, 0x01, 'c', 0x03, 0x01}));
  config.yappc = true;
  ASSERT_EQ(encode("ABC"), 0);
  EXPECT_EQ(read_file("YAPP.OUT"),
            (Bytes{0x02, 0x02, 'a', 'b', 0xC3, 0x02, 0x01, 'c', 'c', 0x03, 0x01}));
  EXPECT_NE(find_row("2 byte  blocks       : 2/2"), 0) << screen->dump();
}

// The header's date is the file's modification time, in local time, the
// DOS date high and the time low, upper-case hex.
TEST_F(EncoderTest, YappCHeaderCarriesTheFilesTime) {
  config.description = false;
  config.yappc = true;
  struct Case {
    dos_time::Fields time;
    const char* hex;
  };
  const Case cases[] = {
      {kChristmas, kChristmasHex},           {{1980, 1, 1, 0, 0, 0}, "00210000"},
      {{2000, 2, 29, 12, 0, 0}, "285D6000"}, {{2107, 12, 31, 23, 59, 58}, "FF9FBF7D"},
      {{1999, 10, 9, 8, 7, 6}, "274940E3"},
  };
  make_file("REPORT.TXT", sample_data(1000));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hex);
    ASSERT_EQ(dosfs::try_set_modification_time("REPORT.TXT", dos_time::from_fields(c.time)),
              DosError::None);
    ASSERT_EQ(encode("report.txt"), 0) << screen->dump();
    const Bytes header = read_file("YAPP.HEA");
    EXPECT_EQ(header, header_packet("REPORT.TXT", "1000", c.hex));
    // The length line shows the packet's length as always: 27 bytes here.
    EXPECT_NE(find_row("             length  : 27"), 0) << screen->dump();
  }
}

TEST_F(EncoderTest, ProgressLines) {
  config.description = false;
  make_file("TEST.TXT", sample_data(1000));
  ASSERT_EQ(encode("TEST.TXT"), 0);
  const int first = find_row("Writing header file  : YAPP.HEA");
  ASSERT_NE(first, 0) << screen->dump();
  // The send request's line stands right above them.
  EXPECT_TRUE(test::rows_are(*screen, first - 1,
                             {
                                 "Writing send req.    : YAPP.SND",
                                 "Writing header file  : YAPP.HEA",
                                 "             length  : 16",
                                 "",
                                 "Writing data file    : TEST.TXT",
                                 "into output  file    : YAPP.OUT",
                                 "             length  : 1000",
                                 "256 byte  blocks     : 4/4",
                                 "",
                                 "Writing tailer       : 2",
                                 "",
                                 "OK !",
                             }));
}

TEST_F(EncoderTest, SendRequest) {
  struct Case {
    bool description;
    const char* send_command;
    const char* keys;
    const char* expected;
  };
  // The command is taken as configured, with one blank and the name added: "YPUT /X  " keeps its
  // two trailing blanks, which makes three before the name. With the description on, Enter alone
  // still gives an empty second line.
  const Case cases[] = {
      {false, "YPUT", "", "YPUT TEST.TXT\r\n"},
      {true, "YPUT", "\r", "YPUT TEST.TXT\r\n\r\n"},
      {true, "YPUT", "My file, 1 of 2\r", "YPUT TEST.TXT\r\nMy file, 1 of 2\r\n"},
      {false, "YPUT /X  ", "", "YPUT /X   TEST.TXT\r\n"},
  };
  make_file("test.txt", "hello");
  for (const Case& c : cases) {
    config.description = c.description;
    config.send_command = c.send_command;
    ASSERT_EQ(encode("test.txt", c.keys), 0) << screen->dump();
    EXPECT_EQ(test::text_of(read_file("YAPP.SND")), c.expected);
    // Drops the closing Enter, which is not shown on the screen. The test for an empty string
    // matters: strlen - 1 would wrap around to a huge count.
    const std::string typed(c.keys, c.keys[0] ? strlen(c.keys) - 1 : 0);
    // Rows are read without trailing blanks.
    const std::string prompt_row =
        typed.empty() ? "Description for file :" : "Description for file : " + typed;
    // The prompt must show exactly when the description is on, so its absence is checked too.
    EXPECT_EQ(find_row(prompt_row) != 0, c.description) << screen->dump();
  }
}

TEST_F(EncoderTest, EntryNameIsSentNeverTheTypedPath) {
  config.description = false;
  make_dir("docs");
  const Bytes data = sample_data(300);
  make_file("docs/report.txt", data);
  // The path is typed in full, with a lower-case drive letter and mixed case. It serves to find
  // and open the file; the request and header get just the entry name, in upper case.
  ASSERT_EQ(encode("c" + test::dos_path(dir()).substr(1) + "\\DOCS\\Report.Txt"), 0)
      << screen->dump();
  EXPECT_EQ(test::text_of(read_file("YAPP.SND")), "YPUT REPORT.TXT\r\n");
  EXPECT_EQ(read_file("YAPP.HEA"), header_packet("REPORT.TXT", "300"));
  EXPECT_EQ(read_file("YAPP.OUT"), (data_packets(data, false) + Bytes{0x03, 0x01}));
}

TEST_F(EncoderTest, LongHostNameIsSentUnderItsShortAlias) {
  config.description = false;
  const Bytes data = sample_data(40);
  make_file("long report.txt", data);
  ASSERT_EQ(encode("long report.txt"), 0) << screen->dump();
  // The alias drops the blank, keeps six letters and adds ~1. The request and header both carry
  // it, while the data still comes from the file with the long name.
  EXPECT_EQ(test::text_of(read_file("YAPP.SND")), "YPUT LONGRE~1.TXT\r\n");
  EXPECT_EQ(read_file("YAPP.HEA"), header_packet("LONGRE~1.TXT", "40"));
  EXPECT_EQ(read_file("YAPP.OUT"), (data_packets(data, false) + Bytes{0x03, 0x01}));
}

TEST_F(EncoderTest, WildcardNameOpensTheEntryFound) {
  config.description = false;
  make_dir("docs");
  const Bytes data = sample_data(10);
  make_file("docs/report.txt", data);
  ASSERT_EQ(encode("docs/rep?rt.txt"), 0) << screen->dump();
  EXPECT_EQ(read_file("YAPP.OUT"), (data_packets(data, false) + Bytes{0x03, 0x01}));
  // A wildcard in the last part is replaced by the entry found, behind the directory or drive as
  // typed. Without a wildcard the typed name comes back unchanged, lower case included, as the
  // second case shows.
  EXPECT_EQ(encoder::name_to_open("docs/rep?rt.txt", "REPORT.TXT"), "docs/REPORT.TXT");
  EXPECT_EQ(encoder::name_to_open("C:\\A\\b.txt", "B.TXT"), "C:\\A\\b.txt");
  EXPECT_EQ(encoder::name_to_open("C:?.TXT", "B.TXT"), "C:B.TXT");
}

TEST_F(EncoderTest, WorkFilesGoUnderTheYappPath) {
  config.description = false;
  make_dir("WORK");
  // The path ends in its backslash because the file names are put straight behind it, as the
  // screen lines below show.
  config.yapp_path = "WORK\\";
  make_file("A.BIN", sample_data(5));
  ASSERT_EQ(encode("A.BIN"), 0);
  EXPECT_EQ(list("WORK"), (std::vector<std::string>{"YAPP.HEA", "YAPP.OUT", "YAPP.SND"}));
  EXPECT_NE(find_row("Writing send req.    : WORK\\YAPP.SND"), 0);
  EXPECT_NE(find_row("into output  file    : WORK\\YAPP.OUT"), 0);
}

TEST_F(EncoderTest, ReadOnlyFileToSendStopsAfterTheRequestAndHeader) {
  config.description = false;
  make_file("RO.TXT", "data", true);
  EXPECT_EQ(encode("RO.TXT"), 5);
  // The stop writes at the cursor, behind the blocks line.
  EXPECT_EQ(last_row(), "256 byte  blocks     : 1/Runtime error 005 at open RO.TXT.");
  // The send request stays; the header, complete only with its data file,
  // goes with the stop.
  EXPECT_EQ(list(), (std::vector<std::string>{"RO.TXT", "YAPP.SND"}));
}

TEST_F(EncoderTest, FileToSendThatVanished) {
  config.description = false;
  make_file("GONE.TXT", "data");
  screen = std::make_unique<test::ScriptedConsole>();
  encoder.config = config;
  encoder.typed_name = "GONE.TXT";
  encoder.record = {"GONE.TXT", dosfs::kArchive, 4};
  std::filesystem::remove(dir() / "GONE.TXT");
  EXPECT_EQ(run_program(screen->console,
                        [&] { return encoder::write_send_files(screen->console, encoder); }),
            2);
  EXPECT_EQ(last_row(), "256 byte  blocks     : 1/Runtime error 002 at open GONE.TXT.");
}

TEST_F(EncoderTest, WorkFilesThatCannotBeCreated) {
  config.description = false;
  make_file("A.TXT", "x");
  struct Case {
    const char* blocker;
    const char* message;
  };
  // The header and data files are made under their part names first.
  for (const Case c : {Case{"YAPP.SND", "Unable to open file: Yapp.snd"},
                       Case{"YAPPHEA.$$$", "Unable to open file: Yapp.hea"},
                       Case{"YAPPOUT.$$$", "Unable to open file: Yapp.out"}}) {
    make_dir(c.blocker);
    EXPECT_EQ(encode("A.TXT"), 0);
    EXPECT_EQ(last_row(), c.message);
    std::filesystem::remove(dir() / c.blocker);
  }
}

TEST_F(EncoderTest, SizeThatNoHeaderCanAnnounceIsRefusedBeforeWriting) {
  screen = std::make_unique<test::ScriptedConsole>();
  encoder.config = config;
  encoder.typed_name = "BIG.BIN";
  encoder.record = {"BIG.BIN", dosfs::kArchive, 2147483648u};
  EXPECT_EQ(run_program(screen->console,
                        [&] { return encoder::write_send_files(screen->console, encoder); }),
            0);
  EXPECT_EQ(last_row(), "File too big for YAPP (max 2147483647 bytes)");
  EXPECT_TRUE(list().empty());
}

// Sending a file this run writes would truncate it while it is read.
TEST_F(EncoderTest, WorkFileToSendIsRefusedBeforeAnythingIsWritten) {
  make_dir("WORK");
  config.yapp_path = "WORK\\";
  const Bytes old = sample_data(600);
  for (const char* name : {"YAPP.SND", "YAPP.HEA", "YAPP.OUT"}) {
    make_file(std::string("WORK/") + name, old);
    // The directory is typed in lower case while the configuration has it in upper case, so a
    // plain comparison of the two texts would miss the match.
    const std::string typed = std::string("work\\") + name;
    EXPECT_EQ(encode(typed, "described\r"), 0);
    EXPECT_EQ(last_row(), "File to send is a work file: " + typed);
    // Neither of the other two work files may appear, and the old one must keep its bytes.
    EXPECT_EQ(list("WORK"), std::vector<std::string>{name});
    EXPECT_EQ(read_file(std::string("WORK/") + name), old) << name;
    std::filesystem::remove(dir() / "WORK" / name);
  }
}

// The header announces the size the search found; a file that then holds
// more or fewer bytes would go out with packets that carry another length.
TEST_F(EncoderTest, FileThatChangesWhileReadStopsWithoutOk) {
  config.description = false;
  for (const size_t now : {size_t{700}, size_t{1000}, size_t{300}, size_t{0}}) {
    make_file("LOG.TXT", sample_data(512));
    screen = std::make_unique<test::ScriptedConsole>();
    encoder = encoder::Encoder{};
    encoder.config = config;
    encoder.typed_name = "LOG.TXT";
    dosfs::Search search;
    ASSERT_EQ(search.first_match("LOG.TXT", dosfs::kAnyEntry), DosError::None);
    encoder.record = search.record();
    make_file("LOG.TXT", sample_data(now));  // changed after the search
    EXPECT_EQ(run_program(screen->console,
                          [&] { return encoder::write_send_files(screen->console, encoder); }),
              1)
        << now;
    EXPECT_EQ(last_row(), "File changed while reading: LOG.TXT") << now;
    EXPECT_EQ(find_row("OK !"), 0) << screen->dump();
    // Neither part file stays, and no set that looks ready.
    EXPECT_EQ(list(), (std::vector<std::string>{"LOG.TXT", "YAPP.SND"})) << now;
  }
}

// Every stop after the send request: the request stays, the part files this
// run made go with the stop, and an old header and data file are gone, so no
// set under the names looks ready. An entry in a part file's way that the run
// did not make stays.
TEST_F(EncoderTest, EveryStopRemovesThePartFilesItMade) {
  config.description = false;
  struct Case {
    const char* name;
    std::function<void()> prepare;
    std::function<void()> after_search;  // a change of the file once it was found
    int exit_code;
    std::string last_row;
    std::vector<std::string> left;  // besides YAPP.SND
  };
  const auto log_of = [this](size_t size) {
    return [=, this] { make_file("LOG.TXT", sample_data(size)); };
  };
  const Case cases[] = {
      {"read-only",
       [this] { make_file("LOG.TXT", "data", true); },
       {},
       5,
       "256 byte  blocks     : 1/Runtime error 005 at open LOG.TXT.",
       {"LOG.TXT"}},
      {"vanished",
       log_of(512),
       [this] { remove_file("LOG.TXT"); },
       2,
       "256 byte  blocks     : 3/Runtime error 002 at open LOG.TXT.",
       {}},
      {"grew", log_of(512), log_of(700), 1, "File changed while reading: LOG.TXT", {"LOG.TXT"}},
      {"shrank", log_of(512), log_of(300), 1, "File changed while reading: LOG.TXT", {"LOG.TXT"}},
      {"header part in the way",
       [this, log_of] {
         log_of(512)();
         make_dir("YAPPHEA.$$$");
       },
       {},
       0,
       "Unable to open file: Yapp.hea",
       {"LOG.TXT", "YAPPHEA.$$$"}},
      {"data part in the way",
       [this, log_of] {
         log_of(512)();
         make_dir("YAPPOUT.$$$");
       },
       {},
       0,
       "Unable to open file: Yapp.out",
       {"LOG.TXT", "YAPPOUT.$$$"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clear_dir();
    make_file("YAPP.HEA", header_packet("OLD.TXT", "1"));
    make_file("YAPP.OUT", Bytes{0x02, 0x01, 'x', 0x03, 0x01});
    c.prepare();
    after_search = c.after_search;
    EXPECT_EQ(encode("LOG.TXT"), c.exit_code) << screen->dump();
    EXPECT_EQ(last_row(), c.last_row) << screen->dump();
    std::vector<std::string> left = c.left;
    left.emplace_back("YAPP.SND");
    std::sort(left.begin(), left.end());
    EXPECT_EQ(list(), left);
    EXPECT_EQ(test::text_of(read_file("YAPP.SND")), "YPUT LOG.TXT\r\n");
  }
}

// The whole program, from its first screen.
class EncoderRunTest : public test::ProgramRunTest {
 protected:
  int run(std::string_view keys) { return run_program_with_keys(encoder::run, keys); }
};

#ifdef _WIN32
// A name Windows keeps for a device in every directory, typed as the file to
// send, is no file: no search finds it, and it is told as what it is, not as
// a file not found. Nothing is written.
TEST_F(EncoderRunTest, DeviceNameAsFileToSendIsRefused) {
  for (const std::string typed : {"CON", "nul", "COM1", "AUX.TXT", "COM\xFD", "SUB\\LPT1"}) {
    SCOPED_TRACE(typed);
    clear_dir();
    make_dir("SUB");
    EXPECT_EQ(run(typed + "\r"), 0);
    EXPECT_EQ(screen->last_row(), "File to send is not a file: " + typed) << screen->dump();
    EXPECT_EQ(list(), std::vector<std::string>{"SUB"});
  }
}
#endif

TEST_F(EncoderRunTest, ReadOnlyOldSendRequestStopsAtItsRemoval) {
  make_file("YAPP.SND", "YPUT OLD.TXT\r\n", true);
  // No keys are needed: the old request is removed at the start, before the first prompt, and the
  // failed removal ends the program with its error number.
  EXPECT_EQ(run(""), 5);
  EXPECT_EQ(screen->row(7),
            "Runtime error 005 at erase YAPP.SND.");  // right below the configuration lines
}

TEST_F(EncoderRunTest, EscInTheBrowserLeavesNoSendRequestUnderTheYappPath) {
  make_dir("WORK");
  make_file("VORN.CFG", "WORK\r\n");
  make_file("WORK/YAPP.SND", "old");
  make_file("YAPP.SND", "in the current directory");
  // The name that is not found leads back to the prompt, *.* opens the browser and Esc leaves it.
  // The old request under the configured path is gone by then, while the file of the same name in
  // the current directory is not touched.
  EXPECT_EQ(run("NOPE.TXT\r*.*\r\x1b"), 0);
  EXPECT_FALSE(exists("WORK/YAPP.SND"));
  EXPECT_EQ(test::text_of(read_file("YAPP.SND")), "in the current directory");
}

// An old header and data file go only with a file to send that is accepted
// and none of them: a work file typed at the prompt is refused with the line
// of a run from a script and kept, and the old set stays.
TEST_F(EncoderRunTest, OldHeaderAndDataGoOnlyWithAnAcceptedFile) {
  struct Case {
    const char* config;  // the YAPP path's entry
    const char* keys;
    std::string last_row;
  };
  const Case cases[] = {
      {"NODIR", "YAPP.OUT\r", "File to send is a work file: YAPP.OUT"},
      {"NODIR", "yapp.hea\r", "File to send is a work file: yapp.hea"},
      {"WORK", "work\\yapp.out\r", "File to send is a work file: work\\yapp.out"},
      {"WORK", "work\\Yapp.Hea\r", "File to send is a work file: work\\Yapp.Hea"},
      // Left in the browser: no file is chosen.
      {"WORK", "NOPE.TXT\r*.*\r\x1b", ""},
  };
  const Bytes old_header = header_packet("OLD.TXT", "1");
  const Bytes old_data{0x02, 0x01, 'x', 0x03, 0x01};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    clear_dir();
    const std::string work = std::string_view(c.config) == "WORK" ? "WORK/" : "";
    if (!work.empty()) make_dir("WORK");
    make_file("VORN.CFG", std::string(c.config) + "\r\nx\r\nYPUT\r\nNO\r\n");
    make_file(work + "YAPP.SND", "YPUT OLD.TXT\r\n");
    make_file(work + "YAPP.HEA", old_header);
    make_file(work + "YAPP.OUT", old_data);
    EXPECT_EQ(run(c.keys), 0);
    if (!c.last_row.empty()) {
      EXPECT_EQ(screen->last_row(), c.last_row) << screen->dump();
    }
    // The old send request goes at the prompt's pass, as always.
    EXPECT_EQ(list(work.empty() ? "." : "WORK"),
              work.empty() ? (std::vector<std::string>{"VORN.CFG", "YAPP.HEA", "YAPP.OUT"})
                           : (std::vector<std::string>{"YAPP.HEA", "YAPP.OUT"}));
    EXPECT_EQ(read_file(work + "YAPP.HEA"), old_header);
    EXPECT_EQ(read_file(work + "YAPP.OUT"), old_data);
  }
  // An accepted file: the old header and data give way to the new.
  clear_dir();
  make_file("VORN.CFG", "NODIR\r\nx\r\nYPUT\r\nNO\r\n");
  make_file("YAPP.HEA", old_header);
  make_file("YAPP.OUT", old_data);
  make_file("A.TXT", "abc");
  EXPECT_EQ(run("a.txt\r"), 0);
  EXPECT_EQ(read_file("YAPP.HEA"), header_packet("A.TXT", "3"));
  EXPECT_EQ(read_file("YAPP.OUT"), (Bytes{0x02, 0x03, 'a', 'b', 'c', 0x03, 0x01}));
}

TEST_F(EncoderRunTest, MissingYappPathWritesIntoTheCurrentDirectory) {
  // NODIR does not exist, so the work files land in the current directory. The NO in the fourth
  // line turns the description off, which is why the file name is the only answer typed.
  make_file("VORN.CFG", "NODIR\r\nx\r\nYPUT\r\nNO\r\n");
  make_file("A.TXT", "abc");
  EXPECT_EQ(run("a.txt\r"), 0);
  EXPECT_EQ(screen->row(6), "Path for YAPP files  : Not found, using current!");
  EXPECT_EQ(screen->row(8), "Yapp send description: FALSE");
  EXPECT_EQ(test::text_of(read_file("YAPP.SND")), "YPUT A.TXT\r\n");
  EXPECT_EQ(read_file("YAPP.HEA"), header_packet("A.TXT", "3"));
}

// Entries 5 and 6 on the program's own screen: their lines under the
// description line, and the files made by them.
TEST_F(EncoderRunTest, BlockSizeAndYappCEntriesShowAndTakeEffect) {
  make_file("VORN.CFG", "NODIR\r\nx\r\nYPUT\r\nNO\r\n255 for LinBPQ\r\nYAPPC\r\n");
  const Bytes data = sample_data(600);
  make_file("A.TXT", data);
  ASSERT_EQ(dosfs::try_set_modification_time("A.TXT", dos_time::from_fields(kChristmas)),
            DosError::None);
  EXPECT_EQ(run("a.txt\r"), 0);
  EXPECT_TRUE(test::rows_are(*screen, 8,
                             {"Yapp send description: FALSE", "Yapp send block size : 255",
                              "Yapp send YappC      : TRUE", "File to send [?=help]: a.txt"}));
  EXPECT_NE(screen->find_row("255 byte  blocks     : 3/3"), 0) << screen->dump();
  EXPECT_EQ(read_file("YAPP.HEA"), header_packet("A.TXT", "600", kChristmasHex));
  EXPECT_EQ(read_file("YAPP.OUT"), (data_packets(data, true, 255) + Bytes{0x03, 0x01}));
}

}  // namespace
