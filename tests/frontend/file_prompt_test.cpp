#include "frontend/file_prompt.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "frontend/run_end.h"
#include "platform/program_end.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

namespace config = frontend::config;
namespace file_prompt = frontend::file_prompt;
namespace run_end = frontend::run_end;

constexpr const char* kClosing = "....Press enter to continue.... OR ....ESC to stop program....";
constexpr const char* kPause = "....Press enter to continue....";
constexpr const char* kMaskPrompt = "ENTER to retry --- OR --- Dir_mask for directory : ";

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
  static constexpr int kColumns[] = {1, 16, 32, 48, 64};
  std::string row(80, ' ');
  for (size_t i = 0; i < names.size(); ++i) row.replace(kColumns[i] - 1, names[i].size(), names[i]);
  return row.substr(0, row.find_last_not_of(' ') + 1);
}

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
  std::string choose_capture(test::ScriptedConsole& sc) {
    return file_prompt::choose_capture_file(sc.console, decoder_config_);
  }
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
  int own_steps_ = 0;
  std::vector<std::string> own_step_paths_;
  int own_step_row_ = 0;
};

// ---- Decoder prompt ----

TEST_F(FilePromptTest, DecoderShowsDefaultAtColumn24UntilTheFirstKey) {
  test::ScriptedConsole sc;
  EXPECT_EQ(end_code([&] { choose_capture(sc); }), 100);  // waiting for the first key
  EXPECT_EQ(static_cast<uint8_t>(sc.row(1)[0]), 0xD5) << sc.dump();
  EXPECT_EQ(sc.row(2).substr(12, 11), "VornC V 1.3");
  for (int row = 4; row <= 8; ++row) EXPECT_EQ(sc.row(row), "") << sc.dump();
  EXPECT_EQ(sc.row(9), "File to process [or?]: YAPP.IN");
  EXPECT_EQ(sc.console.column(), 24);
  EXPECT_EQ(sc.console.row(), 9);
}

TEST_F(FilePromptTest, DecoderDefaultCarriesTheYappPath) {
  make_dir("WORK");
  make_file("VORN.CFG", "WORK\r\n");
  test::ScriptedConsole sc;
  EXPECT_EQ(end_code([&] { choose_capture(sc); }), 100);
  EXPECT_EQ(sc.row(5), "Reading VORN.CFG.....");
  EXPECT_EQ(sc.row(6), "Path for YAPP files  : WORK\\");
  EXPECT_EQ(sc.row(7), "");
  EXPECT_EQ(sc.row(8), "");
  EXPECT_EQ(sc.row(9), "File to process [or?]: WORK\\YAPP.IN");
  EXPECT_EQ(sc.console.column(), 24);
}

TEST_F(FilePromptTest, DecoderEnterTakesTheDefaultAndShowsItAgain) {
  make_dir("WORK");
  make_file("WORK/YAPP.IN", "capture");
  make_file("VORN.CFG", "WORK\r\n");
  test::ScriptedConsole sc;
  sc.keys.type("\r");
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
    sc.keys.type("A.Bak\r");
    EXPECT_EQ(end_code([&] { choose_capture(sc); }), 100);  // at the mask prompt
    EXPECT_EQ(sc.row(11), "File   *A.Bak*   not found !") << sc.dump();
  }
  make_file("A.BAK", "x");
  test::ScriptedConsole sc;
  sc.keys.type("a.Bak\r");
  EXPECT_EQ(choose_capture(sc), "a.Bak");
}

TEST_F(FilePromptTest, DecoderNotFoundDialogue) {
  test::ScriptedConsole sc;
  sc.keys.type("NOPE\r");
  EXPECT_EQ(end_code([&] { choose_capture(sc); }), 100);
  EXPECT_EQ(sc.row(9), "File to process [or?]: NOPE");
  EXPECT_EQ(sc.row(10), "");
  EXPECT_EQ(sc.row(11), "File   *NOPE*   not found !");
  EXPECT_EQ(sc.row(12), "");
  EXPECT_EQ(sc.console.screen().row_text(13).substr(0, 51), kMaskPrompt);
  EXPECT_EQ(sc.console.column(), 52);
  EXPECT_EQ(sc.console.row(), 13);
}

TEST_F(FilePromptTest, DecoderEmptyMaskGivesANewPass) {
  make_file("YAPP.IN", "capture");
  test::ScriptedConsole sc;
  sc.keys.type("NOPE\r\r\r");
  EXPECT_EQ(choose_capture(sc), "YAPP.IN");
  EXPECT_EQ(sc.keys.keys_left(), 0u);
  EXPECT_EQ(sc.row(9), "File to process [or?]: YAPP.IN");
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
  fs::permissions(dir() / "RODIR", fs::perms::owner_write | fs::perms::group_write,
                  fs::perm_options::remove);
  if ((fs::status(dir() / "RODIR").permissions() & fs::perms::owner_write) != fs::perms::none) {
    GTEST_SKIP() << "this file system keeps no read-only bit on a directory (Wine's)";
  }
  test::ScriptedConsole sc;
  sc.keys.type("rodir\r");
  EXPECT_EQ(choose_capture(sc), "rodir");  // attribute 17: directory and read-only
}

TEST_F(FilePromptTest, HiddenFileIsFoundByNameButNotListed) {
  make_file(".hidden", "x");
  make_file("SEEN.TXT", "x");
  {
    test::ScriptedConsole sc;
    sc.keys.type("NOPE\r*.*\r");
    EXPECT_EQ(end_code([&] { choose_capture(sc); }), 100);  // at the closing question
    EXPECT_EQ(sc.row(13), std::string(kMaskPrompt) + "*.*");
    EXPECT_EQ(sc.row(14), "");
    EXPECT_EQ(sc.row(15), "SEEN.TXT") << sc.dump();
    EXPECT_EQ(sc.row(16), "");
    EXPECT_EQ(sc.row(17), "");
    EXPECT_EQ(sc.row(18), kClosing);
  }
  test::ScriptedConsole sc;
  sc.keys.type(".hidden\r");
  EXPECT_EQ(choose_capture(sc), ".hidden");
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
  EXPECT_EQ(sc.row(5), names_row({"A1.TXT", "A2.TXT", "A3.TXT", "A4.TXT", "A5.TXT"})) << sc.dump();
  EXPECT_EQ(sc.row(6), names_row({"A6.TXT", "A7.TXT"}));
  EXPECT_EQ(sc.row(7), "");
  EXPECT_EQ(sc.row(8), "");
  EXPECT_EQ(sc.row(9), kClosing);
  EXPECT_EQ(sc.console.column(), 1);
  EXPECT_EQ(sc.console.row(), 10);
}

TEST_F(FilePromptTest, BrowserEmptyListing) {
  test::ScriptedConsole sc;
  sc.console.go_to(1, 15);
  sc.keys.type("\r");
  file_prompt::directory_browser(sc.console, "C:\\NO\\SUCH\\*.*");
  EXPECT_EQ(sc.row(15), "");
  EXPECT_EQ(sc.row(16), "");
  EXPECT_EQ(sc.row(17), "");
  EXPECT_EQ(sc.row(18), kClosing);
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
  EXPECT_EQ(sc.row(24), kClosing) << sc.dump();
  EXPECT_EQ(sc.row(23), "");
  EXPECT_EQ(sc.row(22), "");
  EXPECT_EQ(sc.row(21), "");
  EXPECT_EQ(sc.row(20), kPause);
  EXPECT_EQ(sc.row(19), "");
  EXPECT_EQ(sc.row(18), names_row(numbered_range(95, 5)));
  EXPECT_EQ(sc.row(17), names_row(numbered_range(90, 5)));
}

TEST_F(FilePromptTest, BrowserPausesOnlyOnceInALongListing) {
  make_numbered_files(250);
  test::ScriptedConsole sc;
  sc.console.go_to(1, 15);
  sc.keys.type("\r\r");  // one pause, then the closing question
  file_prompt::directory_browser(sc.console, "N*.TXT");
  EXPECT_EQ(sc.keys.keys_left(), 0u);
  EXPECT_EQ(sc.row(24), kClosing) << sc.dump();
  for (int row = 21; row <= 23; ++row) EXPECT_EQ(sc.row(row), "");
  // Rows 1 to 20 hold the last 20 rows of names, without a second pause.
  for (int row = 1; row <= 20; ++row) {
    EXPECT_EQ(sc.row(row), names_row(numbered_range(150 + 5 * (row - 1), 5))) << "row " << row;
  }
}

TEST_F(FilePromptTest, EscAtTheClosingQuestionEndsWithExitCodeZero) {
  make_file("SEEN.TXT", "x");
  test::ScriptedConsole sc;
  sc.keys.type("NOPE\r*.*\rq\x1b\r");
  std::string last_words = "unset";
  EXPECT_EQ(end_code([&] { choose_capture(sc); }, &last_words), 0);
  EXPECT_EQ(last_words, "");
  EXPECT_EQ(sc.keys.keys_left(), 1u);
  EXPECT_EQ(sc.row(18), kClosing) << sc.dump();
  EXPECT_EQ(sc.console.row(), 19);
  EXPECT_EQ(sc.row(19), "");
}

TEST_F(FilePromptTest, EnterAtTheClosingQuestionGivesANewPass) {
  make_file("YAPP.IN", "capture");
  test::ScriptedConsole sc;
  sc.keys.type("NOPE\r*.*\r\r\r");
  EXPECT_EQ(choose_capture(sc), "YAPP.IN");
  EXPECT_EQ(sc.keys.keys_left(), 0u);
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
  EXPECT_EQ(static_cast<uint8_t>(sc.row(1)[0]), 0xD5) << sc.dump();
  EXPECT_EQ(sc.row(2).substr(11, 11), "VORNT V 2.1");
  EXPECT_EQ(sc.row(4), "");
  EXPECT_EQ(sc.row(5), "Yapp send command    : YPUT");
  EXPECT_EQ(sc.row(6), "Yapp send description: TRUE");
  EXPECT_EQ(sc.row(7), "File to send [?=help]: f.txt");
  EXPECT_EQ(sc.console.column(), 1);
  EXPECT_EQ(sc.console.row(), 8);
  EXPECT_EQ(own_steps_, 1);
  EXPECT_EQ(own_step_row_, 7);
}

TEST_F(FilePromptTest, EncoderNotFoundDialogueBelowThePrompt) {
  test::ScriptedConsole sc;
  sc.keys.type("nope\r");
  EXPECT_EQ(end_code([&] { choose_to_send(sc); }), 100);
  EXPECT_EQ(sc.row(7), "File to send [?=help]: nope");
  EXPECT_EQ(sc.row(8), "");
  EXPECT_EQ(sc.row(9), "File   *nope*   not found !");
  EXPECT_EQ(sc.row(10), "");
  EXPECT_EQ(sc.console.screen().row_text(11).substr(0, 51), kMaskPrompt);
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
  sc.keys.type("sub\\r?port.txt\r\r");
  const file_prompt::ChosenFile chosen = choose_to_send(sc);
  EXPECT_EQ(chosen.typed_name, "sub\\r?port.txt");
  EXPECT_EQ(chosen.record.name, "REPORT.TXT");
  EXPECT_EQ(chosen.record.size, 4u);
  EXPECT_EQ(own_steps_, 1);
  EXPECT_EQ(sc.keys.keys_left(), 0u);
  EXPECT_EQ(sc.row(1), " VORNT - short HELP:") << sc.dump();
}

// Names that cannot be found end in the not-found dialogue, whatever they
// hold. (In the decoder a "?" always means help, a "*" a new pass.)
TEST_F(FilePromptTest, BadNamesGoToTheNotFoundDialogue) {
  make_dir("DIR");
  make_file("DIR/YAPP.IN", "capture");
  for (const std::string& name : {std::string("D:\\YAPP.IN"), std::string("NODIR\\YAPP.IN"),
                                  std::string("DIR\\YAPP.IN\\X"), std::string(255, 'L')}) {
    SCOPED_TRACE(name.substr(0, 20));
    test::ScriptedConsole sc;
    sc.keys.type(name + "\r");
    EXPECT_EQ(end_code([&] { choose_capture(sc); }), 100);
    // The echo of a 255-character name from column 24 takes four rows.
    const int first = name.size() > 57 ? 14 : 11;
    const std::string message = "File   *" + name + "*   not found !";
    EXPECT_EQ(sc.console.screen().row_text(first),
              message.substr(0, 80).append(80 - std::min<size_t>(80, message.size()), ' '));
    EXPECT_EQ(sc.console.screen().row_text(sc.console.row()).substr(0, 51), kMaskPrompt);
  }
}

TEST_F(FilePromptTest, MasksNamingMissingPlacesListNothing) {
  const std::string masks[] = {"D:\\*.*", "C:\\NO\\SUCH\\*.*", "N?\\*.*", std::string(255, 'M')};
  for (const std::string& mask : masks) {
    test::ScriptedConsole sc;
    sc.console.go_to(1, 5);
    sc.keys.type("\r");
    file_prompt::directory_browser(sc.console, mask);
    EXPECT_EQ(sc.row(5), "") << mask;
    EXPECT_EQ(sc.row(8), kClosing) << mask;
  }
}

}  // namespace
