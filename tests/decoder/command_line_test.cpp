// vornc's command line: help, version, usage errors, and the batch run, its
// lines, its exit codes and its files, which must be those of the
// interactive run with the same answers.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decoder/command_line.h"
#include "decoder/decoder.h"
#include "frontend/release.h"
#include "support/test_support.h"
#include "yapp/packet.h"

namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::capture_of;
using test::data_packets;
using test::header_packet;
using test::sample_data;
using test::operator+;

test::CommandLineResult vornc(const std::vector<std::string>& args, bool output_fails = false) {
  std::vector<std::string> argv = {"vornc"};
  argv.insert(argv.end(), args.begin(), args.end());
  return test::run_command_line(decoder::run_command_line, argv, output_fails);
}

std::string last_line(const std::string& text) {
  if (text.empty()) return "";
  const size_t start = text.rfind('\n', text.size() - 2);
  return text.substr(start == std::string::npos ? 0 : start + 1,
                     text.size() - (start == std::string::npos ? 0 : start + 1) - 1);
}

TEST(DecoderCommandLine, HelpAndVersion) {
  for (const char* option : {"-h", "--help"}) {
    const auto r = vornc({option});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out.rfind("Usage: vornc [OPTION]... [CAPTURE]\n", 0), 0u) << r.out;
    for (const char* part :
         {"--mode=MODE", "auto (the default", "--config=FILE", "--help", "--version",
          "  66  the capture", "See vornc(1)", "--all ", "--follow ", "--idle=SECONDS",
          "--diagnose", "--repair", "damage: lf-after-cr"}) {
      EXPECT_NE(r.out.find(part), std::string::npos) << part;
    }
    EXPECT_EQ(r.err, "");
  }
  // GNU's form: the release first, then the banner's own version.
  for (const char* option : {"-V", "--version"}) {
    const auto r = vornc({option});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "vornc (vorn) " + std::string(frontend::release::kVersion) +
                         "\n"
                         "Banner version: 1.3\n"
                         "Copyright (c) 2026 The vornc and vornt developers\n"
                         "License MIT: free to use, change and pass on, with NO WARRANTY; see "
                         "LICENSE.\n"
                         "Source: the vornc and vornt repository; its README.md tells how to build "
                         "it.\n");
    EXPECT_EQ(r.err, "");
  }
  EXPECT_TRUE(vornc({}).interactive);
}

TEST(DecoderCommandLine, UsageErrors) {
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"-x"}, "vornc: unknown option '-x'"},
      {{"--frobnicate"}, "vornc: unknown option '--frobnicate'"},
      {{"-m"}, "vornc: option '-m' needs a value"},
      {{"--mode"}, "vornc: option '--mode' needs a value"},
      {{"--mode=q"}, "vornc: invalid mode 'q': use auto, c, s or j"},
      {{"-m", "cs"}, "vornc: invalid mode 'cs': use auto, c, s or j"},
      {{"-m", "autos"}, "vornc: invalid mode 'autos': use auto, c, s or j"},
      {{"A.IN", "B.IN"}, "vornc: too many operands: one capture at a time"},
      {{"*.IN"}, "vornc: '*.IN' is no capture: names with * ? or .BAK are not taken"},
      {{"YAPP.BAK"}, "vornc: 'YAPP.BAK' is no capture: names with * ? or .BAK are not taken"},
      {{""}, "vornc: empty capture name"},
      // An option inside a group, or after an operand, is named as typed.
      {{"-xq"}, "vornc: unknown option '-x'"},
      {{"--config=A.CFG", "-qm", "c"}, "vornc: unknown option '-q'"},
      {{"A.IN", "--frobnicate=1"}, "vornc: unknown option '--frobnicate'"},
      {{"A.IN", "-m"}, "vornc: option '-m' needs a value"},
      {{"--version=2"}, "vornc: option '--version' takes no value"},
      {{"--config="}, "vornc: option '--config' needs a value"},
      {{"\xE6\x97\xA5.IN"}, "vornc: '\xE6\x97\xA5.IN' cannot be named in code page 437"},
      // Quoted, an argument's controls and broken UTF-8 show as '?'.
      {{"--config=\x1B[2J\xFF"}, "vornc: '?[2J?' cannot be named in code page 437"},
      // In every usage error that quotes what was typed: a bad value, an
      // unknown option, long or short, an option given a value it takes not.
      {{"-m", "\x1B[2Jx"}, "vornc: invalid mode '?[2Jx': use auto, c, s or j"},
      {{"--mode=\xFF"}, "vornc: invalid mode '?': use auto, c, s or j"},
      {{"--\x1B[2J"}, "vornc: unknown option '--?[2J'"},
      {{"--mode\x1B]0;x\x07=c"}, "vornc: unknown option '--mode?]0;x?'"},
      {{"-\x1B"}, "vornc: unknown option '-?'"},
      {{"-\xC3\xA9"}, "vornc: unknown option '-?'"},
      {{"--follow", "--idle=\x1B[2J"}, "vornc: invalid idle time '?[2J': use 1 to 86400 seconds"},
      {{"A.IN", "\x1B[2J.IN"}, "vornc: too many operands: one capture at a time"},
      // SECONDS as -b's N is written: leading zeros are taken (so the value is
      // seen, and only the missing --follow is wrong), the range still holds.
      {{"--idle=000005"}, "vornc: option '--idle' needs --follow"},
      {{"--follow", "--idle=0000000"},
       "vornc: invalid idle time '0000000': use 1 to 86400 seconds"},
      {{"--follow", "--idle=0086401"},
       "vornc: invalid idle time '0086401': use 1 to 86400 seconds"},
      {{"--follow", "--idle=99999999999999999999"},
       "vornc: invalid idle time '99999999999999999999': use 1 to 86400 seconds"},
      // A report or a repair reads one transfer of a capture that is complete.
      {{"--diagnose", "--repair"}, "vornc: --diagnose writes nothing: it takes no --repair"},
      {{"--diagnose", "--all"},
       "vornc: --diagnose reads one transfer of a finished capture: it takes no --all or --follow"},
      {{"--follow", "--repair"},
       "vornc: --repair reads one transfer of a finished capture: it takes no --all or --follow"},
  };
  for (const auto& [args, line] : cases) {
    const auto r = vornc(args);
    EXPECT_EQ(r.exit_code, 64) << line;
    EXPECT_EQ(r.err, std::string(line) + "\nTry 'vornc --help'.\n");
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(r.interactive);
  }
}

class DecoderBatchTest : public test::TempDirTest {};

TEST_F(DecoderBatchTest, DownloadGivesItsInformationLines) {
  const Bytes data = sample_data(1000);
  make_file("YAPP.IN", capture_of("REPORT.TXT", data, true, "BBS text\r\n"));
  const auto r = vornc({"--mode=c"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out,
            "Capture file type    : YappC\n"
            "Writing file         : REPORT.TXT\n"
            "Received length      : 1000\n"
            "Removing header      : 28\n"
            "256 byte blocks      : 4/4\n"
            "Counted length       : 1000\n"
            "OK !\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(read_file("REPORT.TXT"), data);
  EXPECT_TRUE(exists("YAPP.BAK"));
}

// The lines on standard output are every line the run wrote, also those that
// scrolled off the 25 rows of the screen: long configured paths and a
// decoded file name behind them take many rows.
TEST_F(DecoderBatchTest, EveryLineEvenWhenTheScreenScrolls) {
  // Relative paths, of the same length on every host. The decoded-file path
  // is tested inside the YAPP path's directory and used from the current
  // one, so it stands in both.
  const std::string a(75, 'a'), b(75, 'b'), c(75, 'c');
  const std::string work = a + "/" + b + "/" + c + "/work";
  const std::string down = a + "/" + b + "/" + c + "/down";
  make_dir(work + "/" + down);
  make_dir(down);
  const std::string dos_work = a + "\\" + b + "\\" + c + "\\work";
  const std::string dos_down = a + "\\" + b + "\\" + c + "\\down";
  make_file("VORN.CFG", dos_work + "\r\n" + dos_down + "\r\n");
  const Bytes data = sample_data(1000);
  const std::string name = std::string(236, 'R') + ".TXT";
  make_file(work + "/YAPP.IN", capture_of(name, data, true));
  const auto r = vornc({"--mode=c"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out,
            "Reading VORN.CFG.....\n"
            "Path for YAPP files  : " +
                dos_work +
                "\\\n"
                "Path for decoded file: " +
                dos_down +
                "\\\n"
                "Capture file type    : YappC\n"
                "Writing file         : " +
                dos_down + "\\" + name +
                "\n"
                "Received length      : 1000\n"
                "Removing header      : 248\n"
                "256 byte blocks      : 4/4\n"
                "Counted length       : 1000\n"
                "OK !\n");
  EXPECT_EQ(read_file(down + "/" + name), data);
}

// A configuration named on the command line must be there; VORN.CFG need not.
TEST_F(DecoderBatchTest, NamedConfigurationMustExist) {
  make_file("YAPP.IN", capture_of("A.TXT", sample_data(10), true));
  make_file("OTHER.CFG", ";nothing\r\n");
  EXPECT_TRUE(vornc({"--config=OTHER.CFG"}).interactive);
  EXPECT_EQ(vornc({"YAPP.IN"}).exit_code, 0);  // without VORN.CFG
  make_file("YAPP.IN", capture_of("A.TXT", sample_data(10), true));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--config=NONE.CFG"}, {"--config=NONE.CFG", "YAPP.IN"}}) {
    const auto r = vornc(args);
    EXPECT_EQ(r.exit_code, 66);
    EXPECT_EQ(r.err, "vornc: NONE.CFG: cannot open the configuration file\n");
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(r.interactive);
  }
  EXPECT_EQ(list(), (std::vector<std::string>{"A.TXT", "OTHER.CFG", "YAPP.BAK", "YAPP.IN"}));
}

// Only the capture's own name can make it a backup: a directory on the way
// is a name.
TEST_F(DecoderBatchTest, ABackupNameOnTheWayIsAName) {
  const Bytes data = sample_data(300);
  make_dir("old.bak.d");
  make_file("old.bak.d/YAPP.IN", capture_of("R.TXT", data, true));
  const auto r = vornc({"old.bak.d/YAPP.IN"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(read_file("R.TXT"), data);
  EXPECT_TRUE(exists("old.bak.d/YAPP.BAK"));
}

// The command line is host text, UTF-8, and a message shows a name as the
// screen does: a control byte as its glyph, never as a code a terminal obeys.
TEST_F(DecoderBatchTest, ArgumentsAreHostTextAndMessagesShowNoControls) {
  const Bytes data = sample_data(300);
  make_file(
      "\xC3\x9C"
      "ber.cap",
      capture_of("REPORT.TXT", data, true));  // U-umlaut
  const auto r =
      vornc({"\xC3\x9C"
             "ber.cap"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(read_file("REPORT.TXT"), data);

  const auto missing = vornc({"a\x1B[2J\nb"});
  EXPECT_EQ(missing.exit_code, 66);
  EXPECT_EQ(missing.err.find('\x1B'), std::string::npos) << missing.err;
  EXPECT_EQ(missing.err.find('\n'), missing.err.size() - 1) << "one line: " << missing.err;
}

// Standard output that cannot be written (a full disk, a closed pipe) is an
// I/O error, whatever the job did: a script must not take lost lines for a
// success.
TEST_F(DecoderBatchTest, StandardOutputThatFailsIsAnError) {
  constexpr char kWriteError[] = "vornc: write error on standard output\n";
  for (const char* option : {"--help", "--version"}) {
    const auto r = vornc({option}, true);
    EXPECT_EQ(r.exit_code, 74) << option;
    EXPECT_EQ(r.err, kWriteError) << option;
  }
  const Bytes data = sample_data(300);
  make_file("YAPP.IN", capture_of("REPORT.TXT", data, true));
  const auto done = vornc({"YAPP.IN"}, true);
  EXPECT_EQ(done.exit_code, 74);
  EXPECT_EQ(done.err, kWriteError);
  EXPECT_EQ(read_file("REPORT.TXT"), data);
  // A stop keeps its own code and line.
  Bytes damaged = data_packets(data, true);
  damaged[4] ^= 1;  // a data byte of the first packet
  make_file("YAPP.IN", header_packet("A.TXT", "300") + damaged);
  const auto broken = vornc({"YAPP.IN"}, true);
  EXPECT_EQ(broken.exit_code, 1);
  EXPECT_EQ(broken.err,
            "vornc: YAPP.IN: Checksum error!!    ->YAPP.ERR created\n" + std::string(kWriteError));
  // Nothing to write cannot fail.
  EXPECT_EQ(vornc({"NOPE.IN"}, true).err, "vornc: NOPE.IN: File   *NOPE.IN*   not found !\n");
}

TEST_F(DecoderBatchTest, OutcomesAndTheirExitCodes) {
  const Bytes data = sample_data(1000);
  Bytes damaged = data_packets(data, true);
  damaged[2 * 259 + 4] ^= 1;
  struct Case {
    const char* name;
    std::map<std::string, Bytes> files;
    std::vector<std::string> args;
    int exit_code;
    std::string err;
    std::string last_out;  // the last line on standard output
  };
  const Case cases[] = {
      {"checksum break",
       {{"YAPP.IN", header_packet("A.TXT", "1000") + damaged}},
       {"-m", "C"},
       1,
       "vornc: YAPP.IN: Checksum error!!    ->YAPP.ERR created\n",
       "Length               : 512"},
      {"standard break",
       {{"CAP", header_packet("A.TXT", "1000") + Bytes{0x02, 0x10}}},
       {"-ms", "CAP"},
       1,
       "vornc: CAP: Length   error!!    ->Try again!\n"
       "vornc: CAP: damage: ends-early: the capture ends at byte 15, in packet 1 (0 of 1000 "
       "bytes): close it after the end-of-file packet\n",
       "support RESUME !"},
      {"no header",
       {{"YAPP.IN", test::bytes_of("just text\r\n")}},
       {"YAPP.IN"},
       65,
       "vornc: YAPP.IN: Header is not complete !   File : YAPP.IN\n",
       ""},
      {"packets that do not follow",
       {{"YAPP.IN", header_packet("A.TXT", "1000") + data_packets(data, true)}},
       {"-m", "s"},
       65,
       "vornc: YAPP.IN: Start of block expected, not found! (trying to decode YappC as "
       "standard??)\n",
       "The capture reads as YappC: use -m c."},
      {"more than announced",
       {{"YAPP.IN", header_packet("A.TXT", "300") + data_packets(sample_data(512), false) +
                        Bytes{0x02, 0x10}}},
       {"-m", "s"},
       65,
       "vornc: YAPP.IN: File size is too BIG!\n",
       "File size is too BIG!"},
      {"missing capture",
       {},
       {"--mode=c"},
       66,
       "vornc: YAPP.IN: File   *YAPP.IN*   not found !\n",
       ""},
      {"join without partial data",
       {{"YAPP.IN", capture_of("A.TXT", data, true)}},
       {"-mj"},
       66,
       "vornc: YAPP.BRK: To JOIN ??? Can`t find YAPP.BRK !\n",
       "256 byte blocks      : 4/0"},
      {"decoded file cannot be created",
       {{"YAPP.IN", capture_of("RO.TXT", data, true)}},
       {"YAPP.IN"},
       73,
       "vornc: RO.TXT: Unable to open file: RO.TXT\n",
       "256 byte blocks      : 4/0"},
      {"capture is a work file",
       {{"YAPP.BRK", capture_of("A.TXT", data, true)}},
       {"YAPP.BRK"},
       73,
       "vornc: YAPP.BRK: Capture file is a work file: YAPP.BRK\n",
       ""},
  };
  for (const Case& c : cases) {
    clear_dir();
    for (const auto& [name, bytes] : c.files) make_file(name, bytes);
    if (std::string(c.name) == "decoded file cannot be created") make_file("RO.TXT", "x", true);
    const auto r = vornc(c.args);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
    EXPECT_EQ(last_line(r.out), c.last_out) << c.name << "\n" << r.out;
    EXPECT_EQ(r.out.find('\a'), std::string::npos) << c.name;
  }
}

// The files a batch run writes, renames and removes are those of the
// interactive run given the same answers.
class DecoderBatchPairTest : public test::ProgramRunTest {
 protected:
  std::map<std::string, Bytes> files_after(const std::map<std::string, Bytes>& inputs,
                                           const std::function<void()>& run) {
    clear_dir();
    for (const auto& [name, bytes] : inputs) make_file(name, bytes);
    run();
    std::map<std::string, Bytes> files;
    for (const std::string& name : list()) files[name] = read_file(name);
    return files;
  }
  void expect_same(const char* what, const std::map<std::string, Bytes>& inputs,
                   const std::string& keys, const std::vector<std::string>& args) {
    const auto interactive =
        files_after(inputs, [&] { run_program_with_keys(decoder::run, keys); });
    const auto batch = files_after(inputs, [&] { vornc(args); });
    EXPECT_EQ(batch, interactive) << what;
    EXPECT_NE(batch, inputs) << what << ": the run changed nothing";
  }
};

TEST_F(DecoderBatchPairTest, DownloadBreakAndJoin) {
  const Bytes data = sample_data(1500, 4);
  Bytes damaged = data_packets(data, true);
  damaged[3 * 259 + 9] ^= 4;
  const std::vector<uint8_t> request = yapp::packet::make_resume_request(768);
  const Bytes rest(data.begin() + 768, data.end());
  const Bytes cfg = test::bytes_of(";work files here\r\n.\r\n");
  expect_same("download", {{"YAPP.IN", capture_of("DATA.BIN", data, true)}, {"VORN.CFG", cfg}},
              "\rC", {"--mode=c"});
  expect_same("checksum break",
              {{"YAPP.IN", header_packet("DATA.BIN", "1500") + damaged}, {"YAPP.BAK", {1, 2}}},
              "\rC", {"YAPP.IN"});
  expect_same("join",
              {{"YAPP.IN", header_packet("DATA.BIN", "1500") + data_packets(rest, true)},
               {"YAPP.BRK", Bytes(data.begin(), data.begin() + 768)},
               {"YAPP.ERR", Bytes(request.begin(), request.end())}},
              "\rJ", {"-m", "j"});
}

}  // namespace
