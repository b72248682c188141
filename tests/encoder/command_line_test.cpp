// vornt's command line: help, version, usage errors, and the batch run, its
// lines, its exit codes and its files, which must be those of the
// interactive run with the same answers.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "encoder/command_line.h"
#include "encoder/encoder.h"
#include "frontend/release.h"
#include "platform/files/dos_time.h"
#include "platform/files/dosfs.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::sample_data;

using test::operator+;

// Puts the program name in front, as argv[0], so that the tests list only the real arguments. The
// result carries the exit code, both output texts and whether the interactive program was asked
// for.
test::CommandLineResult vornt(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"vornt"};
  argv.insert(argv.end(), args.begin(), args.end());
  return test::run_command_line(encoder::run_command_line, argv);
}

TEST(EncoderCommandLine, HelpAndVersion) {
  for (const char* option : {"-h", "--help"}) {
    const auto r = vornt({option});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out.rfind("Usage: vornt [OPTION]... [FILE]\n", 0), 0u) << r.out;
    for (const char* part : {"--description=TEXT", "--no-description", "-b, --block-size=N",
                             "      --yappc ", "--config=FILE", "  73  YAPP.SND", "See vornt(1)"}) {
      EXPECT_NE(r.out.find(part), std::string::npos) << part;
    }
  }
  const auto version = vornt({"--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out.substr(0, version.out.find("Copyright")),
            "vornt (vorn) " + std::string(frontend::release::kVersion) +
                "\n"
                "Banner version: 2.1\n");
  EXPECT_TRUE(vornt({}).interactive);
}

TEST(EncoderCommandLine, UsageErrors) {
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"-q", "A"}, "vornt: unknown option '-q'"},
      {{"A", "-d"}, "vornt: option '-d' needs a value"},
      {{"--config"}, "vornt: option '--config' needs a value"},
      {{"-d", "x", "--no-description", "A"},
       "vornt: --description and --no-description exclude each other"},
      {{"--yappc", "--no-yappc", "A"}, "vornt: --yappc and --no-yappc exclude each other"},
      {{"--no-yappc"}, "vornt: --no-yappc needs a FILE to send"},
      {{"A", "B"}, "vornt: too many operands: one file at a time"},
      {{"-d", "x"}, "vornt: a description needs a FILE to send"},
      {{"*.TXT"}, "vornt: '*.TXT' is no file name: wildcards are not taken"},
      {{""}, "vornt: empty file name"},
      {{"-zV"}, "vornt: unknown option '-z'"},
      {{"--no-description=yes", "A"}, "vornt: option '--no-description' takes no value"},
      {{"--config=", "A"}, "vornt: option '--config' needs a value"},
      // What the description prompt would not take.
      {{"-d", "two\nlines", "A"}, "vornt: the description holds a control character"},
      {{"-d", std::string(256, 'x'), "A"}, "vornt: the description is longer than 255 characters"},
      {{"-d", "\xE6\x97\xA5", "A"},
       "vornt: the description '\xE6\x97\xA5' cannot be written in code page 437"},
      // A block size is 1 to 256, in decimal digits.
      {{"-b", "x", "A"}, "vornt: invalid block size 'x': use 1 to 256"},
      {{"-b", "0", "A"}, "vornt: invalid block size '0': use 1 to 256"},
      {{"--block-size=257", "A"}, "vornt: invalid block size '257': use 1 to 256"},
      {{"-b", "-1", "A"}, "vornt: invalid block size '-1': use 1 to 256"},
      {{"-b", "+255", "A"}, "vornt: invalid block size '+255': use 1 to 256"},
      {{"-b", "255 ", "A"}, "vornt: invalid block size '255 ': use 1 to 256"},
      {{"--block-size=", "A"}, "vornt: invalid block size '': use 1 to 256"},
      {{"-b\x1b[2J", "A"}, "vornt: invalid block size '?[2J': use 1 to 256"},
      {{"-b", "0000255"}, "vornt: a block size needs a FILE to send"},
      {{"-b", "00000000000000000000257", "A"},
       "vornt: invalid block size '00000000000000000000257': use 1 to 256"},
      {{"--\x1B[2J", "A"}, "vornt: unknown option '--?[2J'"},
      {{"-\x07", "A"}, "vornt: unknown option '-?'"},
      {{"--yappc\x1B=1", "A"}, "vornt: unknown option '--yappc?'"},
      {{"-d", "\xFF\x1B[2J", "A"},
       "vornt: the description '??[2J' cannot be written in code page 437"},
      {{"A", "-b"}, "vornt: option '-b' needs a value"},
      {{"--yappc=yes", "A"}, "vornt: option '--yappc' takes no value"},
      // The full-screen run takes its settings from VORN.CFG alone.
      {{"-b", "255"}, "vornt: a block size needs a FILE to send"},
      {{"--yappc"}, "vornt: --yappc needs a FILE to send"},
      {{"--telnet"}, "vornt: --telnet needs a FILE to send"},
      {{"--force", "A"}, "vornt: option '--force' needs --telnet"},
      {{"--telnet=yes", "A"}, "vornt: option '--telnet' takes no value"},
  };
  for (const auto& [args, line] : cases) {
    const auto r = vornt(args);
    EXPECT_EQ(r.exit_code, 64) << line;
    EXPECT_EQ(r.err, std::string(line) + "\nTry 'vornt --help'.\n");
    EXPECT_FALSE(r.interactive);
  }
}

class EncoderBatchTest : public test::TempDirTest {};

#ifdef _WIN32
// A name Windows keeps for a device is refused as the full-screen prompt
// refuses it, not as a file that is not found; nothing is written.
TEST_F(EncoderBatchTest, DeviceNameAsFileToSendIsRefused) {
  for (const std::string name : {"CON", "nul", "COM1", "AUX.TXT"}) {
    SCOPED_TRACE(name);
    clear_dir();
    const auto r = vornt({name});
    EXPECT_EQ(r.exit_code, 66);
    EXPECT_EQ(r.err, "vornt: " + name + ": File to send is not a file: " + name + "\n");
    EXPECT_EQ(list(), std::vector<std::string>{});
  }
}
#endif

TEST_F(EncoderBatchTest, UploadGivesItsInformationLinesAndTheDescription) {
  make_file("REPORT.TXT", sample_data(1000));
  // The name is given in lower case, yet the lines and the request show the directory entry's
  // upper-case name. The header length is 2 + 10 + 1 + 4 + 1 = 18: two lead bytes, then name and
  // size, each with its closing zero. The 1000 bytes make three blocks of 256 and one of 232.
  const auto r = vornt({"--description=Monthly report", "report.txt"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out,
            "Yapp send command    : YPUT\n"
            "Yapp send description: TRUE\n"
            "Writing send req.    : YAPP.SND\n"
            "Writing header file  : YAPP.HEA\n"
            "             length  : 18\n"
            "Writing data file    : REPORT.TXT\n"
            "into output  file    : YAPP.OUT\n"
            "             length  : 1000\n"
            "256 byte  blocks     : 4/4\n"
            "Writing tailer       : 2\n"
            "OK !\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(test::text_of(read_file("YAPP.SND")), "YPUT REPORT.TXT\r\nMonthly report\r\n");

  // Leaving the description out is not the same as refusing it: the first still writes an empty
  // second line, the second writes the command line alone.
  EXPECT_EQ(vornt({"REPORT.TXT"}).exit_code, 0);
  EXPECT_EQ(test::text_of(read_file("YAPP.SND")), "YPUT REPORT.TXT\r\n\r\n");
  EXPECT_EQ(vornt({"--no-description", "REPORT.TXT"}).exit_code, 0);
  EXPECT_EQ(test::text_of(read_file("YAPP.SND")), "YPUT REPORT.TXT\r\n");
}

// For a Telnet port: a file it would change is refused with status 65 and no
// file written, its lines on standard output; --force makes the files all
// the same.
TEST_F(EncoderBatchTest, TelnetPortRefusesWhatItWouldChangeUnlessForced) {
  make_file("REPORT.TXT", "line\r\n");
  const auto refused = vornt({"--telnet", "--no-description", "REPORT.TXT"});
  EXPECT_EQ(refused.exit_code, 65);
  EXPECT_EQ(refused.out,
            "Yapp send command    : YPUT\n"
            "Yapp send description: FALSE\n"
            "Yapp send block size : 254\n"
            "Yapp send Telnet     : TRUE\n"
            "Telnet port changes  : 0x0A, byte 6 of the file\n"
            "The BBS may report the file received and store nothing.\n");
  EXPECT_EQ(refused.err, "vornt: REPORT.TXT: File cannot arrive intact over a Telnet port!\n");
  for (const char* name : {"YAPP.SND", "YAPP.HEA", "YAPP.OUT"}) EXPECT_FALSE(exists(name)) << name;

  const auto forced = vornt({"--telnet", "--force", "--yappc", "--no-description", "REPORT.TXT"});
  EXPECT_EQ(forced.exit_code, 0) << forced.err;
  EXPECT_NE(forced.out.find("Yapp send Telnet     : TRUE, forced\n"
                            "Telnet port changes  : 0x0A, byte 6 of the file\n"
                            "The BBS refuses the file by its checksums.\n"
                            "Forced: the files are made all the same.\n"
                            "Writing send req.    : YAPP.SND\n"),
            std::string::npos)
      << forced.out;
  EXPECT_EQ(read_file("YAPP.OUT").back(), 0x0A);

  make_file("CLEAN.TXT", "one line, no line end");
  const auto clean = vornt({"--telnet", "CLEAN.TXT"});
  EXPECT_EQ(clean.exit_code, 0) << clean.err;
  EXPECT_NE(clean.out.find("254 byte  blocks     : 1/1\nWriting tailer       : 3\nOK !\n"),
            std::string::npos)
      << clean.out;
}

// Each on/off line of VORN.CFG can be turned the other way for one run from
// the command line, and the configuration lines say what the run does:
// --no-yappc against line 6's YAPPC (the README's advice after a ^F^B), -d
// against line 4's NO.
TEST_F(EncoderBatchTest, EachSwitchOfTheConfigurationTurnsForOneRun) {
  make_file("REPORT.TXT", sample_data(1000));
  const struct {
    const char* name;
    std::vector<std::string> args;
    const char* config_line;
    std::string send_file;
    bool yappc;
  } cases[] = {
      {"--no-yappc where line 6 says YAPPC",
       {"--no-yappc", "REPORT.TXT"},
       "Yapp send YappC      : FALSE\n",
       "YPUT REPORT.TXT\r\n",
       false},
      {"-d where line 4 says NO",
       {"-d", "Monthly report", "REPORT.TXT"},
       "Yapp send description: TRUE\n",
       "YPUT REPORT.TXT\r\nMonthly report\r\n",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    make_file("VORN.CFG", "x\r\nx\r\nYPUT\r\nNO\r\n256\r\nYAPPC\r\n");
    const auto r = vornt(c.args);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find(c.config_line), std::string::npos) << r.out;
    EXPECT_EQ(test::text_of(read_file("YAPP.SND")), c.send_file);
    EXPECT_EQ(read_file("YAPP.OUT"),
              (test::data_packets(sample_data(1000), c.yappc) + Bytes{0x03, 0x01}));
  }
}

// Every line the run wrote, also those that scrolled off the 25 rows: a YAPP
// path of three rows and more makes the screen scroll.
TEST_F(EncoderBatchTest, EveryLineEvenWhenTheScreenScrolls) {
  const std::string a(75, 'a'), b(75, 'b'), c(75, 'c');
  make_dir(a + "/" + b + "/" + c + "/work");
  const std::string dos_work = a + "\\" + b + "\\" + c + "\\work";
  make_file("VORN.CFG", dos_work + "\r\nx\r\nYPUT\r\nno\r\n");
  make_file("REPORT.TXT", sample_data(1000));
  const auto r = vornt({"report.txt"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string under = dos_work + "\\";
  EXPECT_EQ(r.out,
            "Reading VORN.CFG.....\n"
            "Path for YAPP files  : " +
                under +
                "\n"
                "Yapp send command    : YPUT\n"
                "Yapp send description: FALSE\n"
                "Writing send req.    : " +
                under +
                "YAPP.SND\n"
                "Writing header file  : " +
                under +
                "YAPP.HEA\n"
                "             length  : 18\n"
                "Writing data file    : REPORT.TXT\n"
                "into output  file    : " +
                under +
                "YAPP.OUT\n"
                "             length  : 1000\n"
                "256 byte  blocks     : 4/4\n"
                "Writing tailer       : 2\n"
                "OK !\n");
}

// The lines of a run with --no-description, --block-size and --yappc tell
// what the run does, whatever VORN.CFG says.
TEST_F(EncoderBatchTest, LinesTellWhatTheRunDoes) {
  make_file("REPORT.TXT", sample_data(1000));
  ASSERT_EQ(platform::dosfs::try_set_modification_time(
                "REPORT.TXT", platform::dos_time::from_fields({2026, 12, 25, 13, 45, 30})),
            platform::DosError::None);
  const auto r = vornt({"--no-description", "-b", "255", "--yappc", "report.txt"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out,
            "Yapp send command    : YPUT\n"
            "Yapp send description: FALSE\n"
            "Yapp send block size : 255\n"
            "Yapp send YappC      : TRUE\n"
            "Writing send req.    : YAPP.SND\n"
            "Writing header file  : YAPP.HEA\n"
            "             length  : 27\n"
            "Writing data file    : REPORT.TXT\n"
            "into output  file    : YAPP.OUT\n"
            "             length  : 1000\n"
            "255 byte  blocks     : 4/4\n"
            "Writing tailer       : 2\n"
            "OK !\n");
  EXPECT_EQ(test::text_of(read_file("YAPP.SND")), "YPUT REPORT.TXT\r\n");
  EXPECT_EQ(read_file("YAPP.HEA"), test::bytes_of(std::string_view("\x01\x19REPORT.TXT\0"
                                                                   "1000\0"
                                                                   "5D996DAF\0",
                                                                   27)));
  EXPECT_EQ(read_file("YAPP.OUT"),
            (test::data_packets(sample_data(1000), true, 255) + Bytes{0x03, 0x01}));

  // The options win over the file's entries, and the lines say so.
  make_file("VORN.CFG", "x\r\nx\r\nYPUT\r\nyes\r\n100\r\nstandard\r\n");
  const auto over = vornt({"--no-description", "--block-size=2", "--yappc", "report.txt"});
  EXPECT_EQ(over.exit_code, 0) << over.err;
  EXPECT_EQ(over.out.substr(0, over.out.find("Writing send req.")),
            "Reading VORN.CFG.....\n"
            "Path for YAPP files  : Not found, using current!\n"
            "Yapp send command    : YPUT\n"
            "Yapp send description: FALSE\n"
            "Yapp send block size : 2\n"
            "Yapp send YappC      : TRUE\n");
  EXPECT_NE(over.out.find("2 byte  blocks       : 501/501\n"), std::string::npos) << over.out;
  // Without the options the entries hold.
  const auto entries = vornt({"report.txt"});
  EXPECT_NE(entries.out.find("Yapp send description: TRUE\n"
                             "Yapp send block size : 100\n"
                             "Yapp send YappC      : FALSE\n"),
            std::string::npos)
      << entries.out;
  EXPECT_NE(entries.out.find("100 byte  blocks     : 11/11\n"), std::string::npos) << entries.out;
}

// The command line is host text, UTF-8; the files the programs write hold
// code page 437, as typed at the prompts.
TEST_F(EncoderBatchTest, ArgumentsAreHostTextAndTheFilesCodePage437) {
  make_file("r\xC3\xA9sum\xC3\xA9.txt", sample_data(10));  // e-acute
  const auto r = vornt({"-d", "caf\xC3\xA9", "r\xC3\xA9sum\xC3\xA9.txt"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // In code page 437 e-acute is 0x82 and its capital 0x90. The file name is upper-cased as an
  // entry name, while the description keeps its case.
  EXPECT_EQ(test::text_of(read_file("YAPP.SND")), "YPUT R\x90SUM\x90.TXT\r\ncaf\x82\r\n");
}

// A configuration named on the command line must be there; nothing is
// written, not even the old send request removed, when it is not.
TEST_F(EncoderBatchTest, NamedConfigurationMustExist) {
  make_file("A.TXT", "abc");
  make_file("YAPP.SND", "old");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--config=NONE.CFG"}, {"--config=NONE.CFG", "A.TXT"}}) {
    const auto r = vornt(args);
    EXPECT_EQ(r.exit_code, 66);
    EXPECT_EQ(r.err, "vornt: NONE.CFG: cannot open the configuration file\n");
    EXPECT_FALSE(r.interactive);
  }
  EXPECT_EQ(list(), (std::vector<std::string>{"A.TXT", "YAPP.SND"}));
}

TEST_F(EncoderBatchTest, OutcomesAndTheirExitCodes) {
  struct Case {
    const char* name;
    std::function<void()> prepare;
    std::string file;
    int exit_code;
    std::string err;
    std::string kept = "";  // a file the run must leave as it was
  };
  const Case cases[] = {
      {"missing", [] {}, "NOPE.TXT", 66, "vornt: NOPE.TXT: File   *NOPE.TXT*   not found !\n"},
      {"read-only", [this] { make_file("RO.TXT", "x", true); }, "RO.TXT", 66,
       "vornt: Runtime error 005 at open RO.TXT.\n"},
      {"too big for YAPP",
       [this] {
         make_file("BIG.BIN", "");
         fs::resize_file(dir() / "BIG.BIN", 2147483648u);  // sparse
       },
       "BIG.BIN", 65, "vornt: BIG.BIN: File too big for YAPP (max 2147483647 bytes)\n"},
      {"a work file", [this] { make_file("YAPP.OUT", sample_data(10)); }, "YAPP.OUT", 73,
       "vornt: YAPP.OUT: File to send is a work file: YAPP.OUT\n", "YAPP.OUT"},
      // The send request is refused before the old one would be removed.
      {"the send request", [this] { make_file("yapp.snd", sample_data(10)); }, "yapp.snd", 73,
       "vornt: yapp.snd: File to send is a work file: yapp.snd\n", "yapp.snd"},
      {"data file cannot be created",
       [this] {
         make_file("A.TXT", "abc");
         make_dir("YAPPOUT.$$$");
       },
       "A.TXT", 73, "vornt: YAPPOUT.$$$: Unable to open file: Yapp.out\n"},
      // An old data file is removed with the old send request.
      {"old data file cannot be removed",
       [this] {
         make_file("A.TXT", "abc");
         make_dir("YAPP.OUT");
       },
       "A.TXT", 74, "vornt: Runtime error 005 at erase YAPP.OUT.\n"},
  };
  for (const Case& c : cases) {
    clear_dir();
    c.prepare();
    const auto r = vornt({c.file});
    EXPECT_EQ(r.exit_code, c.exit_code) << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
    EXPECT_EQ(r.out.find('\a'), std::string::npos) << c.name;
    if (!c.kept.empty()) {
      EXPECT_EQ(read_file(c.kept), sample_data(10)) << c.name;
    }
  }
}

// The files a batch run writes and removes are those of the interactive run
// given the same answers.
class EncoderBatchPairTest : public test::ProgramRunTest {};

TEST_F(EncoderBatchPairTest, Upload) {
  make_dir("WORK");
  // Builds the same starting state for both runs. The old request in WORK is there so that a run
  // that fails to replace it shows up in the comparison.
  const auto prepare = [&] {
    clear_dir();
    make_dir("WORK");
    make_file("VORN.CFG", "WORK\r\nDOWN\r\nYPUT /X\r\n");
    make_file("WORK/YAPP.SND", "old request");
    make_file("DATA.BIN", sample_data(700, 8));
  };
  // Takes a snapshot of names and contents. WORK is a directory and cannot be read as a file, so
  // it is skipped and its entries are added under their own prefix.
  const auto files = [&] {
    std::map<std::string, Bytes> found;
    for (const std::string& name : list("WORK")) found["WORK/" + name] = read_file("WORK/" + name);
    for (const std::string& name : list()) {
      if (name != "WORK") found[name] = read_file(name);
    }
    return found;
  };
  prepare();
  run_program_with_keys(encoder::run, "data.bin\rMy data\r");
  const auto interactive = files();
  // Without this second reset the batch run would find the interactive run's files, and one it
  // failed to write would go unnoticed.
  prepare();
  vornt({"-d", "My data", "data.bin"});
  EXPECT_EQ(files(), interactive);
  // Equal snapshots alone would also pass if both runs had failed in the same way, so the
  // request's text is checked as well.
  EXPECT_EQ(test::text_of(interactive.at("WORK/YAPP.SND")), "YPUT /X DATA.BIN\r\nMy data\r\n");
}

// VORN.CFG's block size and YappC entries at the screen make the files that
// -b and --yappc make from a script.
TEST_F(EncoderBatchPairTest, UploadWithBlockSizeAndYappC) {
  const auto prepare = [&](std::string_view config) {
    clear_dir();
    make_file("VORN.CFG", config);
    make_file("DATA.BIN", sample_data(700, 8));
    // The header carries the file's time: the same time in both runs, or a
    // 2-second step of the clock between them makes the headers differ.
    ASSERT_EQ(platform::dosfs::try_set_modification_time(
                  "DATA.BIN", platform::dos_time::from_fields({2026, 12, 25, 13, 45, 30})),
              platform::DosError::None);
  };
  const auto files = [&] {
    std::map<std::string, Bytes> found;
    for (const std::string& name : list()) {
      if (name != "VORN.CFG") found[name] = read_file(name);
    }
    return found;
  };
  prepare("x\r\nx\r\nYPUT\r\nno\r\n255\r\nYAPPC\r\n");
  run_program_with_keys(encoder::run, "data.bin\r");
  const auto interactive = files();
  prepare("x\r\nx\r\nYPUT\r\nno\r\n");
  EXPECT_EQ(vornt({"-b", "255", "--yappc", "data.bin"}).exit_code, 0);
  EXPECT_EQ(files(), interactive);
  EXPECT_EQ(interactive.at("YAPP.OUT").size(), 700 + 3 * 3 + 2u);
}

}  // namespace
