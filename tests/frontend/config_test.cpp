/*
 * Checks how the configuration file VORN.CFG becomes settings for the decoder and the encoder, in
 * two layers. The line rules are fed straight to the entry reader and its two parsing helpers, so
 * they need no disk. The fixture tests write a real file into a temporary directory, read it as
 * either program does, and compare the returned values and the rows shown on a scripted console.
 * Their tables write the temporary directory as a placeholder, which the fixture fills in for the
 * file, the paths and the rows alike. The cases of a table share one directory, so each must
 * remove its file and directories before the next begins.
 */
#include "frontend/config.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/process/program_end.h"
#include "support/screen_rows.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

namespace config = frontend::config;

// ---- The line rules, without a disk ----

struct LinesCase {
  const char* name;
  // The number of the entry after which take() reports that it is done. Entries are counted, not
  // lines, so comments and empty lines do not bring the reader closer to it.
  int last_entry;
  std::vector<std::string> lines;
  // Members a case leaves out take the defaults of Entries itself, so a case that lists only two
  // paths also checks that the send command, the description and the rest stayed as they began.
  config::Entries expected;
  size_t lines_read;  // lines handed over before the reader said it was done
};

// Entry 1 is the first line that is neither empty nor a comment, even if it begins with a space,
// which makes its word empty. From entry 2 on, a line beginning with a space is passed over
// instead: of "YAPP", " DOWN", "DOWN" it is the third line that gives entry 2.
TEST(Config, Lines) {
  // Exactly the length at which the file tests below see a longer line cut, so it must come
  // through whole, both as the word of entry 1 and as the full line of entry 2.
  const std::string long_line = std::string(255, 'A');
  // Entry 4 switches the description off when "no" or "NO" stands anywhere in it, so "none" and
  // "UNKNOWN" do, while the mixed "No" and "nO" and the word "off" do not. Entry 6 ignores case
  // altogether: "send yAppC checksums" counts as YAPPC.
  const std::vector<LinesCase> cases = {
      {"comments and empty lines only", 6, {";paths", "", ";more", ""}, {"", "", "YPUT", true}, 4},
      {"example file",
       6,
       {";paths of the transfer programs", "", "C:\\YAPP  work files", "C:\\DOWN", "YPUT", "no"},
       {"C:\\YAPP", "C:\\DOWN", "YPUT", false},
       6},
      {"first counted line beginning with a space gives an empty YAPP path",
       4,
       {" C:\\YAPP", "C:\\DOWN"},
       {"", "C:\\DOWN", "YPUT", true},
       2},
      {"a line of spaces is counted and gives an empty word",
       2,
       {"   ", "DOWN"},
       {"", "DOWN", "YPUT", true},
       2},
      {"word of entry 1, whole line for entry 2",
       2,
       {"C:\\YAPP ; work files", "C:\\DOWN ; output"},
       {"C:\\YAPP", "C:\\DOWN ; output", "YPUT", true},
       2},
      {"a tab does not separate the word",
       2,
       {"C:\\YAPP\tX Y"},
       {"C:\\YAPP\tX", "", "YPUT", true},
       1},
      {"lines beginning with a space are passed over for entries 2 to 4",
       6,
       {"YAPP", " DOWN", "DOWN", " YPUT /Y", "YPUT /X", " no", "yes"},
       {"YAPP", "DOWN", "YPUT /X", true},
       7},
      {"send command taken whole, trailing spaces too",
       6,
       {"Y", "D", "YPUT /X  ", "x"},
       {"Y", "D", "YPUT /X  ", true},
       4},
      {"none switches the description off", 6, {"Y", "D", "C", "none"}, {"Y", "D", "C", false}, 4},
      {"NO switches the description off", 6, {"Y", "D", "C", "NO"}, {"Y", "D", "C", false}, 4},
      {"NO inside a longer word", 6, {"Y", "D", "C", "UNKNOWN"}, {"Y", "D", "C", false}, 4},
      {"No leaves it on", 6, {"Y", "D", "C", "No"}, {"Y", "D", "C", true}, 4},
      {"nO leaves it on", 6, {"Y", "D", "C", "nO"}, {"Y", "D", "C", true}, 4},
      {"off leaves it on", 6, {"Y", "D", "C", "off"}, {"Y", "D", "C", true}, 4},
      {"decoder stops after entry 2",
       2,
       {"YAPP", "", "DOWN", "YPUT /X", "no"},
       {"YAPP", "DOWN", "YPUT", true},
       3},
      {"a reader of four entries stops after entry 4",
       4,
       {"YAPP", "DOWN", "CMD", "no", "later"},
       {"YAPP", "DOWN", "CMD", false},
       4},
      {"encoder stops after entry 6",
       6,
       {"YAPP", "DOWN", "CMD", "no", "255", "YAPPC", "later"},
       {"YAPP", "DOWN", "CMD", false, "255", true},
       6},
      {"a file of four entries leaves entries 5 and 6 untaken",
       6,
       {"YAPP", "DOWN", "CMD", "no"},
       {"YAPP", "DOWN", "CMD", false},
       4},
      {"entry 5 is the line's word, whatever it holds",
       6,
       {"Y", "D", "C", "x", "255 for LinBPQ", "off"},
       {"Y", "D", "C", true, "255", false},
       6},
      {"entry 5 of a word that is no number is taken as it stands",
       6,
       {"Y", "D", "C", "x", "big", ""},
       {"Y", "D", "C", true, "big"},
       6},
      {"lines beginning with a space are passed over for entries 5 and 6",
       6,
       {"Y", "D", "C", "x", " 100", "100", " YAPPC", "no"},
       {"Y", "D", "C", true, "100", false},
       8},
      {"YAPPC in any case, also inside a longer line",
       6,
       {"Y", "D", "C", "x", "1", "send yAppC checksums"},
       {"Y", "D", "C", true, "1", true},
       6},
      {"YAPP C is not YAPPC",
       6,
       {"Y", "D", "C", "x", "1", "YAPP C"},
       {"Y", "D", "C", true, "1", false},
       6},
      {"a comment character only counts in the first column",
       2,
       {" ;x", "DOWN"},
       {"", "DOWN", "YPUT", true},
       2},
      {"255 characters kept as they are", 2, {long_line, long_line}, {long_line, long_line}, 2},
  };
  for (const LinesCase& c : cases) {
    SCOPED_TRACE(c.name);
    config::EntryReader reader(c.last_entry);
    size_t read = 0;
    for (const std::string& line : c.lines) {
      // Counted before take(), so the line that completes the last entry is included. For a reader
      // of two entries given "YAPP", "", "DOWN" and two more lines, the empty line counts too,
      // "DOWN" ends the loop, and read is 3.
      ++read;
      if (reader.take(line)) break;
    }
    // When the lines run out before the last entry, this is simply their number: four lines for a
    // reader of six entries give 4, and the untaken entries must still hold their defaults.
    EXPECT_EQ(read, c.lines_read);
    EXPECT_EQ(reader.entries().yapp_path, c.expected.yapp_path);
    EXPECT_EQ(reader.entries().decoded_path, c.expected.decoded_path);
    EXPECT_EQ(reader.entries().send_command, c.expected.send_command);
    EXPECT_EQ(reader.entries().description, c.expected.description);
    EXPECT_EQ(reader.entries().block_size, c.expected.block_size);
    EXPECT_EQ(reader.entries().yappc, c.expected.yappc);
  }
}

// Only plain decimal digits with a value from 1 to 256 are a block size. Leading zeros do no harm,
// but a sign, a space on either side or a trailing letter refuses the whole text. The 23-digit
// number must be refused as well, not wrapped into some value that happens to fit.
TEST(Config, BlockSizeOf) {
  const std::pair<const char*, std::optional<size_t>> cases[] = {
      {"1", 1},
      {"2", 2},
      {"255", 255},
      {"256", 256},
      {"0256", 256},
      {"0", std::nullopt},
      {"257", std::nullopt},
      {"", std::nullopt},
      {"-1", std::nullopt},
      {"+1", std::nullopt},
      {"25a", std::nullopt},
      {"0x10", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"99999999999999999999999", std::nullopt},
  };
  for (const auto& [text, value] : cases) {
    // The quotes in the message make the empty text and the ones with a leading or trailing space
    // readable when a case fails.
    EXPECT_EQ(config::block_size_of(text), value) << "\"" << text << "\"";
  }
}

// The word ends at the first space and leading spaces are not skipped, which is why a first entry
// that begins with a space gives an empty path.
TEST(Config, WordOf) {
  EXPECT_EQ(config::word_of("C:\\YAPP ; work"), "C:\\YAPP");
  EXPECT_EQ(config::word_of("NOSPACE"), "NOSPACE");
  EXPECT_EQ(config::word_of(" lead"), "");
  EXPECT_EQ(config::word_of(""), "");
}

// ---- Reading the file, testing the paths, showing the lines ----

class ConfigFileTest : public test::TempDirTest {
 protected:
  // "%D" stands for the temporary directory as a DOS path ("C:/tmp/...").
  std::string expand(std::string text) const {
    const std::string drive_dir = test::dos_path(dir());
    // Every placeholder is replaced, since a file may name the directory in several lines. The
    // search starts from the front again after each replacement, so the loop ends only if the
    // directory's own path does not contain "%D".
    for (size_t at; (at = text.find("%D")) != std::string::npos;) {
      text.replace(at, 2, drive_dir);
    }
    return text;
  }

  // The screen from row 1 reads `rows`, then an empty row.
  void expect_rows(const test::ScriptedConsole& sc, const std::vector<std::string>& rows) {
    test::Rows expected;
    for (const std::string& row : rows) expected.push_back(expand(row));
    // The extra empty row proves that nothing was written below the last expected row, for
    // instance a path line that should have been left out.
    expected.push_back("");
    EXPECT_TRUE(test::rows_are(sc, 1, expected));
    EXPECT_EQ(sc.console.column(), 1);
    // Each shown row ends with a line end: three rows leave the cursor at row 4, and a read that
    // shows nothing leaves it at row 1.
    EXPECT_EQ(sc.console.row(), int(rows.size()) + 1);
    // A relative entry 2 is looked up inside the YAPP path's directory, so this catches a read
    // that moved there and did not come back, which would also upset the relative paths of later
    // cases.
    EXPECT_EQ(fs::current_path(), dir()) << "the current directory was not restored";
  }
};

// One VORN.CFG as the decoder reads it. "%D" may stand in the file, in both paths and in the rows,
// but not in dirs, whose names are relative to the temporary directory.
struct DecoderFileCase {
  const char* name;
  std::vector<std::string> dirs;  // made before reading
  std::string file;               // VORN.CFG; "-" for none
  // Empty when the entry is missing, has an empty word or names no directory; the rows tell these
  // apart, because only a path that was tested and failed gets a "Not found" row. A path that was
  // found ends in one backslash, added if the entry had none.
  std::string yapp_path;
  std::string decoded_path;
  std::vector<std::string> rows;
};

// Expected as the first row whenever the file could be opened, even if it holds nothing but
// comments, and absent when there is no file.
constexpr const char* kReading = "Reading VORN.CFG.....";

TEST_F(ConfigFileTest, DecoderReadsTestsAndShowsPaths) {
  // Made once for the whole table: the clean-up after each case removes only VORN.CFG and that
  // case's own directories, so this file is still there when its case comes.
  make_file("PLAIN.TXT", "x");
  // Where a relative entry 2 is looked for depends on entry 1. With YAPPDIR found, DOWN must lie
  // inside it, and a DOWN beside it is not found; with entry 1 not found, DOWN is looked for in
  // the current directory. Of two byte-order marks only the first is dropped, so the second hides
  // the semicolon and the line becomes entry 1, a path that does not exist.
  const std::vector<DecoderFileCase> cases = {
      {"no file", {}, "-", "", "", {}},
      {"comments and empty lines only", {}, ";a\r\n\r\n;b\r\n", "", "", {kReading}},
      {"first counted line beginning with a space", {"YAPP"}, " %D/YAPP\r\n", "", "", {kReading}},
      {"word of entry 1, entry 2 taken whole",
       {"YAPP", "DOWN"},
       "%D\\YAPP ; work files\r\n%D\\DOWN ; output\r\n",
       "%D\\YAPP\\",
       "",
       {kReading, "Path for YAPP files  : %D\\YAPP\\",
        "Path for decoded file: Not found, using current!"}},
      {"trailing backslash kept, forward slashes accepted",
       {"YAPP", "DOWN"},
       "%D/YAPP\\\r\n%D/DOWN\r\n",
       "%D/YAPP\\",
       "%D/DOWN\\",
       {kReading, "Path for YAPP files  : %D/YAPP\\", "Path for decoded file: %D/DOWN\\"}},
      {"missing directory",
       {},
       "%D\\NOPE\r\n",
       "",
       "",
       {kReading, "Path for YAPP files  : Not found, using current!"}},
      {"a file, not a directory",
       {},
       "%D\\PLAIN.TXT\r\n",
       "",
       "",
       {kReading, "Path for YAPP files  : Not found, using current!"}},
      {"another drive letter",
       {"X"},
       "D:\\X\r\nD:\\X\r\n",
       "",
       "",
       {kReading, "Path for YAPP files  : Not found, using current!",
        "Path for decoded file: Not found, using current!"}},
      {"C: alone is the root of drive C",
       {},
       "C:\r\n",
       "C:\\",
       "",
       {kReading, "Path for YAPP files  : C:\\"}},
      {"relative decoded path tested inside the YAPP path's directory",
       {"YAPPDIR/DOWN"},
       "YAPPDIR\r\nDOWN\r\n",
       "YAPPDIR\\",
       "DOWN\\",
       {kReading, "Path for YAPP files  : YAPPDIR\\", "Path for decoded file: DOWN\\"}},
      {"relative decoded path missing inside the YAPP path's directory",
       {"YAPPDIR", "DOWN"},
       "YAPPDIR\r\nDOWN\r\n",
       "YAPPDIR\\",
       "",
       {kReading, "Path for YAPP files  : YAPPDIR\\",
        "Path for decoded file: Not found, using current!"}},
      {"relative decoded path in the current directory when the YAPP path failed",
       {"DOWN"},
       "NOPE\r\nDOWN\r\n",
       "",
       "DOWN\\",
       {kReading, "Path for YAPP files  : Not found, using current!",
        "Path for decoded file: DOWN\\"}},
      {"lines after entry 2 have no effect",
       {"YAPP/DOWN"},
       "YAPP\nDOWN\nYPUT /X\nno\n",
       "YAPP\\",
       "DOWN\\",
       {kReading, "Path for YAPP files  : YAPP\\", "Path for decoded file: DOWN\\"}},
      {"the encoder's entries 5 and 6 have no effect",
       {"YAPP/DOWN"},
       "YAPP\r\nDOWN\r\nYPUT\r\nno\r\n255\r\nYAPPC\r\n",
       "YAPP\\",
       "DOWN\\",
       {kReading, "Path for YAPP files  : YAPP\\", "Path for decoded file: DOWN\\"}},
      // Notepad of Windows 10 before 1903 saves with a UTF-8 byte-order mark.
      {"a byte-order mark before a comment",
       {"YAPP", "DOWN"},
       "\xEF\xBB\xBF;paths\r\n%D\\YAPP\r\n%D\\DOWN\r\n",
       "%D\\YAPP\\",
       "%D\\DOWN\\",
       {kReading, "Path for YAPP files  : %D\\YAPP\\", "Path for decoded file: %D\\DOWN\\"}},
      {"a byte-order mark before the first entry",
       {"YAPP"},
       "\xEF\xBB\xBF%D\\YAPP\r\n",
       "%D\\YAPP\\",
       "",
       {kReading, "Path for YAPP files  : %D\\YAPP\\"}},
      {"the mark only at the start of the file",
       {},
       "\xEF\xBB\xBF\xEF\xBB\xBF;x\r\n",
       "",
       "",
       {kReading, "Path for YAPP files  : Not found, using current!"}},
      {"a line of more than 255 characters is cut",
       {},
       std::string(300, 'A') + "\r\n",
       "",
       "",
       {kReading, "Path for YAPP files  : Not found, using current!"}},
  };
  for (const DecoderFileCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& d : c.dirs) make_dir(d);
    if (c.file != "-") make_file("VORN.CFG", expand(c.file));
    test::ScriptedConsole sc;
    const config::DecoderConfig got = config::read_decoder_config(sc.console);
    EXPECT_EQ(got.yapp_path, expand(c.yapp_path));
    EXPECT_EQ(got.decoded_path, expand(c.decoded_path));
    expect_rows(sc, c.rows);
    // For the case without a file this removes nothing, which std::filesystem reports by returning
    // false, not by an error.
    fs::remove(dir() / "VORN.CFG");
    // Removes from the first part of the path down, so "YAPPDIR/DOWN" goes as a whole. Were
    // YAPPDIR/DOWN left behind, the next case, which expects DOWN to be missing inside YAPPDIR,
    // would find it.
    for (const std::string& d : c.dirs) fs::remove_all(dir() / fs::path(d).begin()->string());
  }
}

// One VORN.CFG as the encoder reads it. The cases fill the members by position, so a new member
// belongs at the end and needs a default, or the values of the existing cases shift.
struct EncoderFileCase {
  const char* name;
  std::vector<std::string> dirs;
  std::string file;
  std::string yapp_path;
  std::string send_command;
  bool description;
  std::vector<std::string> rows;
  // The size in use when neither the file nor the overrides give a valid one and the Telnet port
  // is off.
  size_t block_size = 256;
  bool yappc = false;
  // The cases give its members in the order description, block size, YappC, Telnet, forced.
  // std::nullopt leaves the file's value standing: with a size of 100 set and YappC left open, the
  // file's YAPPC still counts.
  config::EncoderOverrides overrides = {};  // as a run from a script sets them
  bool telnet = false;
  bool telnet_forced = false;
};

// This row and the description row are expected in every case, with or without a file, unlike the
// rows for the path, the block size, YappC and Telnet.
constexpr const char* kCommand = "Yapp send command    : YPUT";
constexpr const char* kDescriptionOn = "Yapp send description: TRUE";

TEST_F(ConfigFileTest, EncoderReadsTestsAndShowsValues) {
  // Many files here begin with a line of one space. It counts as entry 1 with an empty word, so no
  // path is tested or shown and the next line is entry 2. In " lead", "D", " C", "SEND", " no",
  // "NO" the first line is entry 1, " C" and " no" are passed over, and "SEND" and "NO" become
  // entries 3 and 4.
  const std::vector<EncoderFileCase> cases = {
      {"no file",
       {},
       "-",
       "",
       "YPUT",
       true,
       {"Yapp send command    : YPUT", "Yapp send description: TRUE"}},
      {"comments and empty lines only",
       {},
       ";a\r\n\r\n",
       "",
       "YPUT",
       true,
       {kReading, "Yapp send command    : YPUT", "Yapp send description: TRUE"}},
      {"all four entries; entry 2 neither tested nor shown",
       {"YAPP"},
       "%D\\YAPP ; work\r\nC:\\NO\\SUCH ; dir\r\nYPUT /X\r\nnone\r\n",
       "%D\\YAPP\\",
       "YPUT /X",
       false,
       {kReading, "Path for YAPP files  : %D\\YAPP\\", "Yapp send command    : YPUT /X",
        "Yapp send description: FALSE"}},
      {"NO switches off, lines with a space passed over",
       {},
       " lead\r\nD\r\n C\r\nSEND\r\n no\r\nNO\r\n",
       "",
       "SEND",
       false,
       {kReading, "Yapp send command    : SEND", "Yapp send description: FALSE"}},
      {"No leaves the description on",
       {},
       " \r\nD\r\nC\r\nNo\r\n",
       "",
       "C",
       true,
       {kReading, "Yapp send command    : C", "Yapp send description: TRUE"}},
      {"off leaves the description on",
       {},
       " \r\nD\r\nC\r\noff\r\n",
       "",
       "C",
       true,
       {kReading, "Yapp send command    : C", "Yapp send description: TRUE"}},
      {"a byte-order mark before a comment",
       {},
       "\xEF\xBB\xBF;paths\r\n \r\nD\r\nSEND\r\nno\r\n",
       "",
       "SEND",
       false,
       {kReading, "Yapp send command    : SEND", "Yapp send description: FALSE"}},
      {"missing YAPP directory",
       {},
       "WORK\r\n",
       "",
       "YPUT",
       true,
       {kReading, "Path for YAPP files  : Not found, using current!", "Yapp send command    : YPUT",
        "Yapp send description: TRUE"}},
      {"relative YAPP path",
       {"WORK"},
       "work\r\n",
       "work\\",
       "YPUT",
       true,
       {kReading, "Path for YAPP files  : work\\", "Yapp send command    : YPUT",
        "Yapp send description: TRUE"}},
      // Entries 5 and 6 show their lines only when the file gives them.
      {"block size and YappC",
       {},
       "Y\r\nD\r\nYPUT\r\nx\r\n255\r\nyappc\r\n",
       "",
       "YPUT",
       true,
       {kReading, "Path for YAPP files  : Not found, using current!", kCommand, kDescriptionOn,
        "Yapp send block size : 255", "Yapp send YappC      : TRUE"},
       255,
       true},
      {"a block size without the YappC entry",
       {},
       " \r\nD\r\nYPUT\r\nx\r\n1 byte a packet\r\n",
       "",
       "YPUT",
       true,
       {kReading, kCommand, kDescriptionOn, "Yapp send block size : 1"},
       1},
      {"256 given is shown",
       {},
       " \r\nD\r\nYPUT\r\nx\r\n256\r\nstandard\r\n",
       "",
       "YPUT",
       true,
       {kReading, kCommand, kDescriptionOn, "Yapp send block size : 256",
        "Yapp send YappC      : FALSE"}},
      {"no block size: 256, and the line says so",
       {},
       " \r\nD\r\nYPUT\r\nx\r\n257\r\n",
       "",
       "YPUT",
       true,
       {kReading, kCommand, kDescriptionOn, "Yapp send block size : Not a block size, using 256!"}},
      {"a word that is no number",
       {},
       " \r\nD\r\nYPUT\r\nx\r\n0\r\nYAPPC\r\n",
       "",
       "YPUT",
       true,
       {kReading, kCommand, kDescriptionOn, "Yapp send block size : Not a block size, using 256!",
        "Yapp send YappC      : TRUE"},
       256,
       true},
      // A line that once followed the four entries and was never read is
      // read now: the screen tells it, the values stay those of before.
      {"an old line after the fourth entry",
       {},
       " \r\nD\r\nYPUT\r\nx\r\nremark\r\nmore\r\n",
       "",
       "YPUT",
       true,
       {kReading, kCommand, kDescriptionOn, "Yapp send block size : Not a block size, using 256!",
        "Yapp send YappC      : FALSE"}},
      // What a run from a script sets in place of the file's entries is what
      // the lines show.
      {"no description for this run",
       {},
       " \r\nD\r\nYPUT\r\nyes\r\n",
       "",
       "YPUT",
       false,
       {kReading, kCommand, "Yapp send description: FALSE"},
       256,
       false,
       {false, std::nullopt, std::nullopt}},
      {"block size and YappC set without the entries",
       {},
       "-",
       "",
       "YPUT",
       true,
       {kCommand, kDescriptionOn, "Yapp send block size : 255", "Yapp send YappC      : TRUE"},
       255,
       true,
       {std::nullopt, 255, true}},
      {"block size set in place of the entry's",
       {},
       " \r\nD\r\nYPUT\r\nx\r\nnone\r\nYAPPC\r\n",
       "",
       "YPUT",
       true,
       {kReading, kCommand, kDescriptionOn, "Yapp send block size : 100",
        "Yapp send YappC      : TRUE"},
       100,
       true,
       {std::nullopt, 100, std::nullopt}},
      // Entry 7, the Telnet port: its block size is at most 254, and the
      // block size line shows the size used even when entry 5 gives none.
      {"Telnet port, in any case",
       {},
       " \r\nD\r\nYPUT\r\nx\r\n255\r\nYAPPC\r\nLinBPQ telnet\r\n",
       "",
       "YPUT",
       true,
       {kReading, kCommand, kDescriptionOn, "Yapp send block size : 254",
        "Yapp send YappC      : TRUE", "Yapp send Telnet     : TRUE"},
       254,
       true,
       {},
       true},
      {"Telnet port forced, a smaller block size kept",
       {},
       " \r\nD\r\nYPUT\r\nx\r\n100\r\nno\r\nTELNET, force\r\n",
       "",
       "YPUT",
       true,
       {kReading, kCommand, kDescriptionOn, "Yapp send block size : 100",
        "Yapp send YappC      : FALSE", "Yapp send Telnet     : TRUE, forced"},
       100,
       false,
       {},
       true,
       true},
      {"FORCE alone is no Telnet port",
       {},
       " \r\nD\r\nYPUT\r\nx\r\n256\r\nno\r\nFORCE\r\n",
       "",
       "YPUT",
       true,
       {kReading, kCommand, kDescriptionOn, "Yapp send block size : 256",
        "Yapp send YappC      : FALSE", "Yapp send Telnet     : FALSE"}},
      {"Telnet port with no block size entry that is one",
       {},
       " \r\nD\r\nYPUT\r\nx\r\nbig\r\nno\r\ntelnet\r\n",
       "",
       "YPUT",
       true,
       {kReading, kCommand, kDescriptionOn, "Yapp send block size : Not a block size, using 254!",
        "Yapp send YappC      : FALSE", "Yapp send Telnet     : TRUE"},
       254,
       false,
       {},
       true},
      {"--telnet --force over a file without entry 7",
       {},
       " \r\nD\r\nYPUT\r\nx\r\n",
       "",
       "YPUT",
       true,
       {kReading, kCommand, kDescriptionOn, "Yapp send block size : 254",
        "Yapp send Telnet     : TRUE, forced"},
       254,
       false,
       {std::nullopt, std::nullopt, std::nullopt, true, true},
       true,
       true},
  };
  for (const EncoderFileCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& d : c.dirs) make_dir(d);
    if (c.file != "-") make_file("VORN.CFG", expand(c.file));
    test::ScriptedConsole sc;
    // The overrides come after the file name, so the name has to be given here; the junk test
    // below leaves both to their defaults.
    const config::EncoderConfig got =
        config::read_encoder_config(sc.console, config::kFileName, c.overrides);
    EXPECT_EQ(got.yapp_path, expand(c.yapp_path));
    EXPECT_EQ(got.send_command, c.send_command);
    EXPECT_EQ(got.description, c.description);
    EXPECT_EQ(got.block_size, c.block_size);
    EXPECT_EQ(got.yappc, c.yappc);
    EXPECT_EQ(got.telnet, c.telnet);
    EXPECT_EQ(got.telnet_forced, c.telnet_forced);
    expect_rows(sc, c.rows);
    // A case without a file follows cases that had one, so a VORN.CFG left behind would be read
    // there and add rows that case does not expect.
    fs::remove(dir() / "VORN.CFG");
    // Enough while each directory of this table has a single level. A case with "A/B" would leave
    // A behind, which the decoder's loop avoids by removing the first part of the path.
    for (const std::string& d : c.dirs) fs::remove_all(dir() / d);
  }
}

// Binary junk without a line end is one line, cut to 255 characters; it
// names no directory.
TEST_F(ConfigFileTest, BinaryJunkWithoutLineEnds) {
  std::string junk;
  for (int i = 0; i < 600; ++i) {
    // Since 37 and 255 share no factor, each run of 255 steps yields every value from 1 to 255
    // once; step 5 puts in a zero byte instead, which must not end the line early.
    const char c = static_cast<char>(i == 5 ? 0 : 1 + (i * 37) % 255);
    // Left out are the bytes that could end the line or the word, start a comment, or mark the end
    // of a DOS text file. At most 15 of the 600 are dropped, so the line stays far longer than
    // 255.
    if (c != '\r' && c != '\n' && c != ' ' && c != ';' && c != '\x1a') junk += c;
  }
  make_file("VORN.CFG", junk);
  test::ScriptedConsole sc;
  const config::EncoderConfig got = config::read_encoder_config(sc.console);
  EXPECT_EQ(got.yapp_path, "");
  EXPECT_EQ(got.send_command, "YPUT");
  EXPECT_TRUE(got.description);
  // The junk is entry 1 and no line follows it, so the command and the description show their
  // defaults.
  expect_rows(sc, {kReading, "Path for YAPP files  : Not found, using current!",
                   "Yapp send command    : YPUT", "Yapp send description: TRUE"});
}

// The first 255 characters of a longer line name an existing directory; the
// rest of the line is ignored.
TEST_F(ConfigFileTest, LongLineKeepsItsFirst255Characters) {
  // The same directory is built under two names: path is absolute, as the file will give it, and
  // host is relative, for make_dir. Both must grow by the same parts.
  std::string path = test::dos_path(dir());
  std::string host = ".";
  while (path.size() < 255) {
    // Takes one off for the separator. From a start of 30 characters the path grows to 131 and
    // 232, then a last name of 22 brings it to exactly 255.
    const size_t part = std::min<size_t>(100, 255 - path.size() - 1);
    // Reached when the path stands at 254, for example from a start of 52 by way of 153. A
    // separator alone would name nothing new, so the last name grows by one character instead.
    if (part == 0) {  // no room for a separator and a name: pad the last name
      path += 'B';
      host += 'B';
      continue;
    }
    const std::string name(part, 'B');
    path += "/" + name;
    host += "/" + name;
  }
  // A temporary directory whose own path is already longer than 255 never enters the loop, and the
  // test stops here.
  ASSERT_EQ(path.size(), 255u);
  make_dir(host);
  // Entry 2 is taken as a whole line, not as a word, so only the cut at 255 can drop the tail.
  // Were "ZZZZ" kept, the path would name no directory and decoded_path would come back empty.
  make_file("VORN.CFG", "YAPP\r\n" + path + "ZZZZ trailing text\r\n");
  make_dir("YAPP");
  test::ScriptedConsole sc;
  const config::DecoderConfig got = config::read_decoder_config(sc.console);
  EXPECT_EQ(got.yapp_path, "YAPP\\");
  // The closing backslash is added after the cut and does not count towards it, so the result has
  // 256 characters.
  EXPECT_EQ(got.decoded_path, path + "\\");
  // The row with this path wraps over several screen rows, which does not fit expect_rows and its
  // one row per text, so the check of the current directory is made here by itself.
  EXPECT_EQ(fs::current_path(), dir());
}

TEST_F(ConfigFileTest, UnopenableFileShowsNothing) {
  // A directory of that name exists but cannot be read as a file. The result must be the same as
  // with no file at all: empty paths, no "Reading" row and the cursor still at the top.
  make_dir("VORN.CFG");
  test::ScriptedConsole sc;
  const config::DecoderConfig got = config::read_decoder_config(sc.console);
  EXPECT_EQ(got.yapp_path, "");
  expect_rows(sc, {});
}

TEST_F(ConfigFileTest, ReadOnlyFileIsRead) {
  make_dir("YAPP");
  // Reading must ask for read access only; a request to write as well could be refused for this
  // file, and the path would then stay empty.
  make_file("VORN.CFG", "YAPP\r\n", /*read_only=*/true);
  test::ScriptedConsole sc;
  EXPECT_EQ(config::read_decoder_config(sc.console).yapp_path, "YAPP\\");
  expect_rows(sc, {kReading, "Path for YAPP files  : YAPP\\"});
}

}  // namespace
