#include "frontend/file_prompt.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "frontend/run_end.h"
#include "platform/process/program_end.h"
#include "support/screen_rows.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

namespace config = frontend::config;
namespace file_prompt = frontend::file_prompt;
namespace run_end = frontend::run_end;

// Esc ends the program here and Enter goes on. The text begins with the whole of kPause, so the
// two are told apart only by comparing complete rows.
constexpr const char* kClosing = "....Press enter to continue.... OR ....ESC to stop program....";
constexpr const char* kPause = "....Press enter to continue....";
// 51 characters including the final blank. The tests compare it through row_text, because row()
// cuts trailing blanks.
constexpr const char* kMaskPrompt = "ENTER to retry --- OR --- Dir_mask for directory : ";

std::string not_found(const std::string& name) {
  return "File   *" + name + "*   not found !";
}

// The exit code the program ends with; -1 when `body` returned instead. A
// script that runs out ends it with 100.
template <typename Body>
int end_code(Body&& body, std::string* last_words = nullptr) {
  bool returned = false;
  const run_end::End end = run_end::run_to_end([&] {
    body();
    returned = true;
  });
  if (returned) return -1;
  if (last_words) {
    const auto* error = std::get_if<run_end::RuntimeError>(&end);
    *last_words = error ? platform::program_end::runtime_error_text(error->code, error->where) : "";
  }
  return run_end::exit_code_of(end);
}

// A listing row: names from columns 1, 16, 32, 48 and 64, trailing blanks cut.
std::string names_row(const std::vector<std::string>& names) {
  // Screen columns count from 1, hence the subtraction below. The first column is 15 wide and the
  // next three 16, so names of the 8.3 form do not touch. A row takes at most five names.
  static constexpr int kColumns[] = {1, 16, 32, 48, 64};
  std::string row(80, ' ');
  for (size_t i = 0; i < names.size(); ++i) row.replace(kColumns[i] - 1, names[i].size(), names[i]);
  // For "A6.TXT" and "A7.TXT" the second name starts at index 15 and the row is cut to 21
  // characters. With no names the search finds nothing, and adding 1 to that result wraps to 0,
  // which gives an empty row.
  return row.substr(0, row.find_last_not_of(' ') + 1);
}

// The zeros make the order of the names the order of the numbers, up to 999: 7 gives "N007.TXT".
std::string numbered(int n) {
  char name[16];
  std::snprintf(name, sizeof name, "N%03d.TXT", n);
  return name;
}

std::vector<std::string> numbered_range(int first, int count) {
  std::vector<std::string> names;
  for (int n = first; n < first + count; ++n) names.push_back(numbered(n));
  return names;
}

class FilePromptTest : public test::TempDirTest {
 protected:
  // The configuration read during the call is left in the fixture, where a test can examine it
  // afterwards.
  std::string choose_capture(test::ScriptedConsole& sc) {
    return file_prompt::choose_capture_file(sc.console, decoder_config_);
  }
  // Passes an own step that records each pass: how often it ran, with which YAPP path, and on
  // which row the cursor stood at that moment.
  file_prompt::ChosenFile choose_to_send(test::ScriptedConsole& sc) {
    return file_prompt::choose_file_to_send(sc.console, encoder_config_,
                                            [&](const config::EncoderConfig& config) {
                                              ++own_steps_;
                                              own_step_paths_.push_back(config.yapp_path);
                                              own_step_row_ = sc.console.row();
                                            });
  }
  void make_numbered_files(int count) {
    for (int n = 0; n < count; ++n) make_file(numbered(n), "x");
  }

  config::DecoderConfig decoder_config_;
  config::EncoderConfig encoder_config_;
  // Adds up over all calls in a test, so a test that makes two calls must set it back to 0 in
  // between.
  int own_steps_ = 0;
  std::vector<std::string> own_step_paths_;
  int own_step_row_ = 0;
};

// ---- Decoder prompt ----

TEST_F(FilePromptTest, DecoderShowsDefaultAtColumn24UntilTheFirstKey) {
  test::ScriptedConsole sc;
  EXPECT_EQ(end_code([&] { choose_capture(sc); }), 100);  // waiting for the first key
  EXPECT_TRUE(test::rows_are(
      sc, 1,
      test::above(test::decoder_banner(), {"", "", "", "", "", "File to process [or?]: YAPP.IN"})));
  EXPECT_EQ(sc.console.column(), 24);
  EXPECT_EQ(sc.console.row(), 9);
}

TEST_F(FilePromptTest, DecoderDefaultCarriesTheYappPath) {
  make_dir("WORK");
  make_file("VORN.CFG", "WORK\r\n");
  test::ScriptedConsole sc;
  EXPECT_EQ(end_code([&] { choose_capture(sc); }), 100);
  EXPECT_TRUE(test::rows_are(sc, 5,
                             {"Reading VORN.CFG.....", "Path for YAPP files  : WORK\\", "", "",
                              "File to process [or?]: WORK\\YAPP.IN"}));
  EXPECT_EQ(sc.console.column(), 24);
}

TEST_F(FilePromptTest, DecoderEnterTakesTheDefaultAndShowsItAgain) {
  make_dir("WORK");
  make_file("WORK/YAPP.IN", "capture");
  make_file("VORN.CFG", "WORK\r\n");
  test::ScriptedConsole sc;
  sc.keys.type("\r");
  // The name comes back as a DOS path with a backslash, ready to be opened through the same path
  // rules.
  EXPECT_EQ(choose_capture(sc), "WORK\\YAPP.IN");
  EXPECT_EQ(sc.row(9), "File to process [or?]: WORK\\YAPP.IN");
  EXPECT_EQ(sc.console.column(), 1);
  EXPECT_EQ(sc.console.row(), 10);
  EXPECT_EQ(decoder_config_.yapp_path, "WORK\\");
}

TEST_F(FilePromptTest, DecoderTypedNameReplacesTheDefault) {
  make_file("AB", "capture");
  test::ScriptedConsole sc;
  sc.keys.type("ab\r");
  // Found although the file is called AB; the caller gets the name as it was typed.
  EXPECT_EQ(choose_capture(sc), "ab");
  EXPECT_EQ(sc.row(9), "File to process [or?]: ab");
  EXPECT_EQ(sc.console.row(), 10);
}

// A refused name gives a new pass at once: the second Enter takes the default.
// Had a not-found dialogue or the help run, it would have taken that Enter.
TEST_F(FilePromptTest, DecoderRefusesBackupsAndWildcardsWithoutMessage) {
  make_file("YAPP.IN", "capture");
  make_file("YAPP.BAK", "old capture");
  make_file("A.BAKE", "x");
  // The names are refused for what they contain, anywhere in the text: ".BAK" or ".bak", even
  // within a longer extension or a directory name, or a "*". YAPP.BAK and A.BAKE exist, so a mere
  // failed search cannot explain the result.
  for (const char* name : {"YAPP.BAK", "yapp.bak", "A.BAKE", "*", "YAPP.*", "x.bak\\YAPP.IN"}) {
    SCOPED_TRACE(name);
    test::ScriptedConsole sc;
    sc.keys.type(std::string(name) + "\r\r");
    EXPECT_EQ(choose_capture(sc), "YAPP.IN");
    EXPECT_EQ(sc.keys.keys_left(), 0u);
  }
}

TEST_F(FilePromptTest, DecoderSearchesMixedCaseBak) {
  {
    test::ScriptedConsole sc;
    // Mixed case escapes the refusal, so the name is searched like any other: first it leads to
    // the not-found dialogue, then, once the file exists, it is accepted.
    sc.keys.type("A.Bak\r");
    EXPECT_EQ(end_code([&] { choose_capture(sc); }), 100);  // at the mask prompt
    EXPECT_EQ(sc.row(11), "File   *A.Bak*   not found !") << sc.dump();
  }
  make_file("A.BAK", "x");
  test::ScriptedConsole sc;
  sc.keys.type("a.Bak\r");
  EXPECT_EQ(choose_capture(sc), "a.Bak");
}

TEST_F(FilePromptTest, PlainDirectoryIsNotFoundButOneWithMoreBitsPasses) {
  make_dir("SUB");
  {
    test::ScriptedConsole sc;
    sc.keys.type("SUB\r");
    EXPECT_EQ(end_code([&] { choose_capture(sc); }), 100);
    EXPECT_EQ(sc.row(11), "File   *SUB*   not found !") << sc.dump();
  }
  make_dir("RODIR");
  // Without write permission the directory carries the DOS read-only bit as well, 16 + 1. Only the
  // plain value 16 is treated as not found, so this one is accepted like a file.
  fs::permissions(dir() / "RODIR", fs::perms::owner_write | fs::perms::group_write,
                  fs::perm_options::remove);
  // Some file systems ignore the change, and then the case cannot be set up.
  if ((fs::status(dir() / "RODIR").permissions() & fs::perms::owner_write) != fs::perms::none) {
    GTEST_SKIP() << "this file system keeps no read-only bit on a directory (Wine's)";
  }
  test::ScriptedConsole sc;
  sc.keys.type("rodir\r");
  EXPECT_EQ(choose_capture(sc), "rodir");  // attribute 17: directory and read-only
}

TEST_F(FilePromptTest, DecoderQuestionMarkShowsHelpThenNewPass) {
  make_file("YAPP.IN", "capture");
  make_file("F.TXT", "x");
  {
    test::ScriptedConsole sc;
    sc.keys.type("?\r");
    EXPECT_EQ(end_code([&] { choose_capture(sc); }), 100);  // at the help screen
    EXPECT_EQ(sc.row(1), " VORNC -short HELP:") << sc.dump();
  }
  // Every name with "?" only shows the help, even one that would match F.TXT.
  for (const char* name : {"?", "F.?XT"}) {
    SCOPED_TRACE(name);
    test::ScriptedConsole sc;
    // One Enter ends the name, one leaves the help screen and one takes the default.
    sc.keys.type(std::string(name) + "\r" + "\r" + "\r");
    EXPECT_EQ(choose_capture(sc), "YAPP.IN");
    EXPECT_EQ(sc.keys.keys_left(), 0u);
  }
}

// ---- Directory browser ----

TEST_F(FilePromptTest, BrowserListsSevenNamesInFiveColumns) {
  for (int n = 1; n <= 7; ++n) make_file("A" + std::to_string(n) + ".TXT", "x");
  make_dir("D.TXT");
  test::ScriptedConsole sc;
  sc.console.go_to(1, 5);
  sc.keys.type("x\r");
  file_prompt::directory_browser(sc.console, "*.TXT");
  EXPECT_EQ(sc.keys.keys_left(), 0u);
  EXPECT_TRUE(test::rows_are(sc, 5,
                             {names_row({"A1.TXT", "A2.TXT", "A3.TXT", "A4.TXT", "A5.TXT"}),
                              names_row({"A6.TXT", "A7.TXT"}), "", "", kClosing}));
  EXPECT_EQ(sc.console.column(), 1);
  EXPECT_EQ(sc.console.row(), 10);
}

TEST_F(FilePromptTest, BrowserEmptyListing) {
  test::ScriptedConsole sc;
  sc.console.go_to(1, 15);
  sc.keys.type("\r");
  file_prompt::directory_browser(sc.console, "C:\\NO\\SUCH\\*.*");
  EXPECT_TRUE(test::rows_are(sc, 15, {"", "", "", kClosing}));
}

// From row 15 the listing scrolls; the rows are counted back from the closing
// question: three line ends before it, the pause's two line ends after the
// 20th row.
TEST_F(FilePromptTest, BrowserPausesAfterTheHundredthNameIgnoringEsc) {
  make_numbered_files(100);
  test::ScriptedConsole sc;
  sc.console.go_to(1, 15);
  sc.keys.type("\x1b\r\r");  // Esc at the pause, Enter there, Enter at the end
  file_prompt::directory_browser(sc.console, "*.*");
  EXPECT_EQ(sc.keys.keys_left(), 0u);
  EXPECT_TRUE(test::rows_are(sc, 17,
                             {names_row(numbered_range(90, 5)), names_row(numbered_range(95, 5)),
                              "", kPause, "", "", "", kClosing}));
}

TEST_F(FilePromptTest, BrowserPausesOnlyOnceInALongListing) {
  make_numbered_files(250);
  test::ScriptedConsole sc;
  sc.console.go_to(1, 15);
  sc.keys.type("\r\r");  // one pause, then the closing question
  file_prompt::directory_browser(sc.console, "N*.TXT");
  EXPECT_EQ(sc.keys.keys_left(), 0u);
  // Rows 1 to 20 hold the last 20 rows of names, without a second pause.
  test::Rows rows;
  for (int first = 150; first < 250; first += 5)
    rows.push_back(names_row(numbered_range(first, 5)));
  EXPECT_TRUE(test::rows_are(sc, 1, test::above(rows, {"", "", "", kClosing})));
}

// ---- Encoder prompt ----

TEST_F(FilePromptTest, EncoderPromptFollowsTheConfigurationLines) {
  make_file("F.TXT", "hello");
  test::ScriptedConsole sc;
  sc.keys.type("f.txt\r");
  const file_prompt::ChosenFile chosen = choose_to_send(sc);
  EXPECT_EQ(chosen.typed_name, "f.txt");
  EXPECT_EQ(chosen.record.name, "F.TXT");
  EXPECT_EQ(chosen.record.attributes, 32);
  EXPECT_EQ(chosen.record.size, 5u);
  EXPECT_TRUE(
      test::rows_are(sc, 1,
                     test::above(test::encoder_banner(),
                                 {"", "Yapp send command    : YPUT", "Yapp send description: TRUE",
                                  "File to send [?=help]: f.txt"})));
  EXPECT_EQ(sc.console.column(), 1);
  EXPECT_EQ(sc.console.row(), 8);
  EXPECT_EQ(own_steps_, 1);
  EXPECT_EQ(own_step_row_, 7);
}

// The own step runs once in every pass, with that pass's configuration.
TEST_F(FilePromptTest, EncoderOwnStepOncePerPassWithTheLatestConfiguration) {
  make_dir("WORK");
  make_dir("OTHER");
  make_file("VORN.CFG", "WORK\r\n");
  make_file("F.TXT", "x");
  test::ScriptedConsole sc;
  // Pass 1: not found, empty mask. Pass 2: empty name. Pass 3: chosen.
  sc.keys.type("NOPE\r\r\rf.txt\r");
  bool rewritten = false;
  const file_prompt::ChosenFile chosen = file_prompt::choose_file_to_send(
      sc.console, encoder_config_, [&](const config::EncoderConfig& config) {
        own_step_paths_.push_back(config.yapp_path);
        // Written during pass 1, after that pass has read its configuration. Pass 1 therefore
        // reports WORK, and passes 2 and 3 must read the file again to report OTHER.
        if (!rewritten) make_file("VORN.CFG", "OTHER\r\nD\r\nSEND\r\nno\r\n");
        rewritten = true;
      });
  EXPECT_EQ(chosen.typed_name, "f.txt");
  EXPECT_EQ(own_step_paths_, (std::vector<std::string>{"WORK\\", "OTHER\\", "OTHER\\"}));
  EXPECT_EQ(encoder_config_.yapp_path, "OTHER\\");
  EXPECT_EQ(encoder_config_.send_command, "SEND");
  EXPECT_FALSE(encoder_config_.description);
  EXPECT_EQ(sc.keys.keys_left(), 0u);
}

TEST_F(FilePromptTest, EncoderStarGivesANewPassWithoutHelp) {
  make_file("F.TXT", "x");
  test::ScriptedConsole sc;
  // The "*" is looked at before the "?". Had the help been shown, it would have waited for an
  // Enter and disturbed the second name.
  sc.keys.type("a*b?\rf.txt\r");
  EXPECT_EQ(choose_to_send(sc).typed_name, "f.txt");
  EXPECT_EQ(own_steps_, 2);
  EXPECT_EQ(sc.keys.keys_left(), 0u);
}

TEST_F(FilePromptTest, EncoderQuestionMarkShowsHelpThenNewPass) {
  make_file("F.TXT", "x");
  {
    test::ScriptedConsole sc;
    sc.keys.type("?\r");
    EXPECT_EQ(end_code([&] { choose_to_send(sc); }), 100);  // at the help screen
    EXPECT_EQ(sc.row(1), " VORNT - short HELP:") << sc.dump();
  }
  // The block above has already run the own step once.
  own_steps_ = 0;
  test::ScriptedConsole sc;
  sc.keys.type("?\r\rf.txt\r");
  EXPECT_EQ(choose_to_send(sc).typed_name, "f.txt");
  EXPECT_EQ(own_steps_, 2);
  EXPECT_EQ(sc.keys.keys_left(), 0u);
}

// A longer name with "?" is searched as a pattern after the help screen.
TEST_F(FilePromptTest, EncoderSearchesALongerQuestionNameAfterHelp) {
  make_dir("sub");
  make_file("sub/Report.txt", "data");
  test::ScriptedConsole sc;
  // The first Enter ends the name, the second leaves the help screen. The search then goes on
  // within the same pass, so the own step has run only once.
  sc.keys.type("sub\\r?port.txt\r\r");
  const file_prompt::ChosenFile chosen = choose_to_send(sc);
  // The pattern itself is returned as the typed name; the file it matched is known only from the
  // record.
  EXPECT_EQ(chosen.typed_name, "sub\\r?port.txt");
  EXPECT_EQ(chosen.record.name, "REPORT.TXT");
  EXPECT_EQ(chosen.record.size, 4u);
  EXPECT_EQ(own_steps_, 1);
  EXPECT_EQ(sc.keys.keys_left(), 0u);
  // A new pass would have drawn the banner over the help text.
  EXPECT_EQ(sc.row(1), " VORNT - short HELP:") << sc.dump();
}

TEST_F(FilePromptTest, MasksNamingMissingPlacesListNothing) {
  const std::string masks[] = {"D:\\*.*", "C:\\NO\\SUCH\\*.*", "N?\\*.*", std::string(255, 'M')};
  for (const std::string& mask : masks) {
    test::ScriptedConsole sc;
    sc.console.go_to(1, 5);
    sc.keys.type("\r");
    file_prompt::directory_browser(sc.console, mask);
    EXPECT_TRUE(test::rows_are(sc, 5, {"", "", "", kClosing})) << mask;
  }
}

// ---- Not-found dialogue, the same in both programs ----

// Where the cursor ends, its row counted from the prompt row.
struct Cursor {
  int column;
  int rows_down;
};
constexpr Cursor kAtTheMask = {52, 4};  // after the mask prompt below a name of one row
constexpr Cursor kBelowThePrompt = {1, 1};
constexpr Cursor kBelowTheClosingQuestion = {1, 10};

// A name typed at the file prompt of either program and what follows it. The
// screen at the end is told from the prompt row down; its first row is what
// stands after the prompt's own text.
struct NotFoundCase {
  const char* name;
  std::vector<std::string> files = {};  // made first; "D/F" makes directory D too
  std::string keys;
  bool then_yapp_in = false;  // after `keys`, a new pass chooses YAPP.IN
  test::Rows rows;
  int end = 100;            // as end_code gives it: -1 when a file was chosen
  std::string chosen = {};  // the name chosen
  Cursor cursor = kAtTheMask;
  size_t keys_left = 0;
};

std::vector<NotFoundCase> not_found_cases() {
  const std::string mask_row = kMaskPrompt;
  // The dialogue under a name of one row, waiting for the mask.
  const auto dialogue = [&](const std::string& name) {
    return test::Rows{name, "", not_found(name), "", mask_row};
  };
  const test::Rows listing = {"NOPE", "", not_found("NOPE"), "", mask_row + "*.*", "", "SEEN.TXT",
                              "",     "", kClosing,          ""};
  const test::Rows new_pass = {"YAPP.IN", ""};
  return {
      {.name = "a name not found, as typed", .keys = "nope\r", .rows = dialogue("nope")},
      {.name = "an empty mask gives a new pass",
       .files = {"YAPP.IN"},
       .keys = "NOPE\r\r",
       .then_yapp_in = true,
       .rows = new_pass,
       .end = -1,
       .chosen = "YAPP.IN",
       .cursor = kBelowThePrompt},
      {.name = "the listing leaves out a hidden file",
       .files = {".hidden", "SEEN.TXT"},
       .keys = "NOPE\r*.*\r",
       .rows = listing,
       .cursor = kBelowTheClosingQuestion},
      {.name = "a hidden file is found by its name",
       .files = {".hidden", "SEEN.TXT"},
       .keys = ".hidden\r",
       .rows = {".hidden", ""},
       .end = -1,
       .chosen = ".hidden",
       .cursor = kBelowThePrompt},
      // Nothing more is written, and the Enter after Esc is never read.
      {.name = "Esc at the closing question ends the program",
       .files = {"SEEN.TXT"},
       .keys = "NOPE\r*.*\rq\x1b\r",
       .rows = listing,
       .end = 0,
       .cursor = kBelowTheClosingQuestion,
       .keys_left = 1},
      {.name = "Enter at the closing question gives a new pass",
       .files = {"YAPP.IN"},
       .keys = "NOPE\r*.*\r\r",
       .then_yapp_in = true,
       .rows = new_pass,
       .end = -1,
       .chosen = "YAPP.IN",
       .cursor = kBelowThePrompt},
      // Names that cannot be found, whatever they hold. (Not "?" or "*": the
      // decoder takes a name with "?" for help, one with "*" for a new pass.)
      {.name = "a drive that is not there",
       .files = {"DIR/YAPP.IN"},
       .keys = "D:\\YAPP.IN\r",
       .rows = dialogue("D:\\YAPP.IN")},
      {.name = "a directory that is not there",
       .files = {"DIR/YAPP.IN"},
       .keys = "NODIR\\YAPP.IN\r",
       .rows = dialogue("NODIR\\YAPP.IN")},
      {.name = "a file taken for a directory",
       .files = {"DIR/YAPP.IN"},
       .keys = "DIR\\YAPP.IN\\X\r",
       .rows = dialogue("DIR\\YAPP.IN\\X")},
      // Echoed from column 24 the name takes four rows, and so does the message.
      {.name = "a name of 255 characters",
       .keys = std::string(255, 'L') + "\r",
       .rows = {std::string(57, 'L'), std::string(80, 'L'), std::string(80, 'L'),
                std::string(38, 'L'), "", "File   *" + std::string(72, 'L'), std::string(80, 'L'),
                std::string(80, 'L'), std::string(23, 'L') + "*   not found !", "", mask_row},
       .cursor = {52, 10}},
  };
}

TEST_F(FilePromptTest, NotFoundDialogueInBothPrograms) {
  struct Program {
    const char* name;
    std::string prompt;
    int prompt_row;            // without a configuration file
    std::string yapp_in_keys;  // choose YAPP.IN at a new pass
    std::function<std::string(test::ScriptedConsole&)> choose;
  };
  const Program programs[] = {
      {"decoder", "File to process [or?]: ", 9, "\r",  // its default
       [&](test::ScriptedConsole& sc) { return choose_capture(sc); }},
      {"encoder", "File to send [?=help]: ", 7, "YAPP.IN\r",
       [&](test::ScriptedConsole& sc) { return choose_to_send(sc).typed_name; }},
  };
  for (const NotFoundCase& c : not_found_cases()) {
    for (const Program& program : programs) {
      SCOPED_TRACE(std::string(program.name) + ": " + c.name);
      clear_dir();
      for (const std::string& file : c.files) {
        const size_t slash = file.find('/');
        if (slash != std::string::npos) make_dir(file.substr(0, slash));
        make_file(file, "x");
      }
      test::ScriptedConsole sc;
      sc.keys.type(c.keys + (c.then_yapp_in ? program.yapp_in_keys : ""));
      std::string chosen;
      std::string last_words = "unset";
      EXPECT_EQ(end_code([&] { chosen = program.choose(sc); }, &last_words), c.end);
      EXPECT_EQ(chosen, c.chosen);
      if (c.end == 0) {
        EXPECT_EQ(last_words, "");
      }
      test::Rows rows = c.rows;
      rows.front().insert(0, program.prompt);
      EXPECT_TRUE(test::rows_are(sc, program.prompt_row, rows));
      EXPECT_EQ(sc.console.column(), c.cursor.column);
      EXPECT_EQ(sc.console.row(), program.prompt_row + c.cursor.rows_down);
      EXPECT_EQ(sc.keys.keys_left(), c.keys_left);
    }
  }
}

}  // namespace
