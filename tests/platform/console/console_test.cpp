#include "platform/console/console.h"

#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "platform/process/program_end.h"
#include "support/screen_rows.h"
#include "support/test_support.h"

namespace {

using test::ScriptedConsole;

TEST(Console, WriteWrapsAfterColumn80) {
  ScriptedConsole s;
  s.console.write(std::string(79, 'a'));
  EXPECT_EQ(s.console.column(), 80);
  s.console.write("bc");
  EXPECT_EQ(s.row(1), std::string(79, 'a') + "b");
  EXPECT_EQ(s.row(2), "c");
  EXPECT_EQ(s.console.column(), 2);
  EXPECT_EQ(s.console.row(), 2);
}

TEST(Console, ScrollsAtTheBottom) {
  ScriptedConsole s;
  for (int i = 1; i <= 25; ++i) {
    s.console.write("line " + std::to_string(i));
    s.console.end_line();
  }
  // The 25th line end scrolled the screen by one row.
  test::Rows lines;
  for (int i = 2; i <= 25; ++i) lines.push_back("line " + std::to_string(i));
  EXPECT_TRUE(test::rows_are(s, 1, test::above(lines, {""})));
  EXPECT_EQ(s.console.row(), 25);
  EXPECT_EQ(s.console.column(), 1);
  // Writing past column 80 of the last row scrolls as well.
  s.console.write(std::string(81, 'z'));
  lines.erase(lines.begin());
  EXPECT_TRUE(test::rows_are(s, 1, test::above(lines, {std::string(80, 'z'), "z"})));
}

TEST(Console, GoToOutsideTheScreenIsIgnored) {
  ScriptedConsole s;
  s.console.go_to(10, 5);
  for (const auto& [column, row] : {std::pair{0, 5}, {5, 0}, {81, 5}, {5, 26}, {-1, -1}}) {
    s.console.go_to(column, row);
    EXPECT_EQ(s.console.column(), 10);
    EXPECT_EQ(s.console.row(), 5);
  }
  s.console.write("x");
  EXPECT_EQ(s.row(5), std::string(9, ' ') + "x");
  s.console.go_to(80, 25);
  EXPECT_EQ(s.console.column(), 80);
}

using platform::console::Console;
using platform::console::Screen;

// Counts the shows a console asks for; it has no keys.
class CountingBackend : public platform::console::Backend {
 public:
  bool wait_for_input() override { return false; }
  bool key_waiting() override { return true; }
  uint8_t take_key() override { return 0; }
  void show(const Screen&, bool) override { ++shows; }
  void finish(const Screen&) override {}

  int shows = 0;
};

// All that a backend paints from a screen: cells, cursor, wrapped rows, bells.
void expect_same_screen(const Screen& got, const Screen& expected, const std::string& name) {
  for (int row = 1; row <= platform::console::kRows; ++row) {
    EXPECT_EQ(got.row_text(row), expected.row_text(row)) << name << ", row " << row;
    EXPECT_EQ(got.continues(row), expected.continues(row)) << name << ", row " << row;
  }
  EXPECT_EQ(got.column(), expected.column()) << name;
  EXPECT_EQ(got.row(), expected.row()) << name;
  EXPECT_EQ(got.bells(), expected.bells()) << name;
}

// Text rewritten in place leaves the screen that go to position and write
// text leave, and is shown once: within a row, up to and across column 80, at
// the bottom right, with a bell, and at a position outside the screen.
TEST(Console, WriteAtIsGoToThenWriteShownOnce) {
  struct Case {
    const char* name;
    int column;
    int row;
    std::string_view text;
  };
  const Case cases[] = {
      {"within a row", 24, 21, "12345"},
      {"ending in column 79", 76, 3, "1234"},
      {"ending in column 80", 77, 3, "1234"},
      {"across column 80", 78, 3, "1234"},
      {"in column 80 of the last row", 80, 25, "7"},
      {"with a bell", 10, 2, "1\a2"},
      {"outside the screen", 0, 3, "12"},
      {"empty", 5, 5, ""},
  };
  for (const Case& c : cases) {
    CountingBackend plain_backend;
    CountingBackend in_place_backend;
    Console plain(plain_backend);
    Console in_place(in_place_backend);
    for (Console* console : {&plain, &in_place}) {
      for (int row = 1; row <= platform::console::kRows; ++row) {
        console->go_to(1, row);
        console->write("row " + std::to_string(row) + std::string(70, '.'));
      }
      console->go_to(40, 10);
    }
    plain.go_to(c.column, c.row);
    plain.write(c.text);
    const int shows_before = in_place_backend.shows;
    in_place.write_at(c.column, c.row, c.text);
    EXPECT_EQ(in_place_backend.shows - shows_before, 1) << c.name;
    expect_same_screen(in_place.screen(), plain.screen(), c.name);
  }
}

// One character rewritten in place leaves the screen that writing it as text
// in place leaves: within a row, in column 80, at the bottom right, as a bell,
// and outside the screen.
TEST(Console, WriteAtOfOneCharacterIsWriteAtOfItsText) {
  struct Case {
    int column;
    int row;
    char c;
  };
  const Case cases[] = {{1, 1, 'a'},   {79, 3, '7'}, {80, 3, '8'},    {80, 25, '9'},
                        {10, 2, '\a'}, {0, 3, 'x'},  {81, 3, 'x'},    {5, 0, 'x'},
                        {5, 26, 'x'},  {-1, 2, 'x'}, {24, 21, '\x01'}};
  for (const Case& c : cases) {
    const std::string name = std::to_string(c.column) + "," + std::to_string(c.row);
    CountingBackend text_backend;
    CountingBackend char_backend;
    Console text(text_backend);
    Console one(char_backend);
    for (Console* console : {&text, &one}) {
      for (int row = 1; row <= platform::console::kRows; ++row) {
        console->go_to(1, row);
        console->write("row " + std::to_string(row) + std::string(70, '.'));
      }
      console->go_to(40, 10);
    }
    text.write_at(c.column, c.row, std::string_view(&c.c, 1));
    const int shows_before = char_backend.shows;
    one.write_at(c.column, c.row, c.c);
    EXPECT_EQ(char_backend.shows - shows_before, 1) << name;
    expect_same_screen(one.screen(), text.screen(), name);
  }
}

// The quiet move goes where go to position goes, and ignores what it ignores.
TEST(Console, MoveCursorIsGoToWithoutAShow) {
  CountingBackend backend;
  Console console(backend);
  console.move_cursor(10, 5);
  EXPECT_EQ(console.column(), 10);
  EXPECT_EQ(console.row(), 5);
  console.move_cursor(81, 5);
  console.move_cursor(5, 0);
  EXPECT_EQ(console.column(), 10);
  EXPECT_EQ(console.row(), 5);
  EXPECT_EQ(backend.shows, 0);
}

// Passes the console a number of shows during work to let go by, and keeps
// what reached it.
class PassingBackend : public CountingBackend {
 public:
  explicit PassingBackend(unsigned pass_by) : pass_by_(pass_by) {}
  void show(const Screen& screen, bool urgent) override {
    (urgent ? urgent_shows : shows) += 1;
    last_shown = screen.row_text(1);
  }
  unsigned shows_to_pass_by() const override { return pass_by_; }

  int urgent_shows = 0;
  std::string last_shown;

 private:
  unsigned pass_by_;
};

// Of the shows during work the backend sees the first and then one after each
// run of those it lets go by; a show before a wait for a key always reaches
// it, with the screen as it stands.
TEST(Console, ShowsDuringWorkPassTheBackendByAsItAsks) {
  struct Case {
    unsigned pass_by;
    int writes;
    int expected_shows;
  };
  const Case cases[] = {
      {0, 10, 10}, {3, 10, 3},  // writes 1, 5 and 9
      {3, 8, 2},   {255, 1000, 4}, {std::numeric_limits<unsigned>::max(), 1000, 1},
  };
  for (const Case& c : cases) {
    PassingBackend backend(c.pass_by);
    Console console(backend);
    for (int i = 1; i <= c.writes; ++i) console.write_at(1, 1, std::to_string(i));
    EXPECT_EQ(backend.shows, c.expected_shows) << c.pass_by << ", " << c.writes;
    EXPECT_EQ(backend.urgent_shows, 0);
    console.key_pressed();
    EXPECT_EQ(backend.urgent_shows, 1);
    const std::string count = std::to_string(c.writes);
    EXPECT_EQ(backend.last_shown, count + std::string(80 - count.size(), ' '));
  }
}

TEST(Console, ClearToEndOfLineKeepsTheCursor) {
  ScriptedConsole s;
  s.console.write("0123456789");
  s.console.go_to(4, 1);
  s.console.clear_to_end_of_line();
  EXPECT_EQ(s.row(1), "012");
  EXPECT_EQ(s.console.column(), 4);
  s.console.clear_screen();
  EXPECT_EQ(s.row(1), "");
  EXPECT_EQ(s.console.column(), 1);
  EXPECT_EQ(s.console.row(), 1);
}

TEST(Console, BellTakesNoPlace) {
  ScriptedConsole s;
  s.console.write("a\ab");
  s.console.write('\a');
  EXPECT_EQ(s.row(1), "ab");
  EXPECT_EQ(s.console.column(), 3);
  EXPECT_EQ(s.console.screen().bells(), 2u);
}

TEST(Console, NumbersInDecimal) {
  ScriptedConsole s;
  s.console.write_number(-2147483647LL - 1);
  s.console.write(' ');
  s.console.write_number(40000);
  EXPECT_EQ(s.row(1), "-2147483648 40000");
}

TEST(Console, ReadLineEchoesAndEdits) {
  ScriptedConsole s;
  s.keys.type("abX\bc").extended(75).type(
      "\x1b\x01"
      "d\r");
  s.console.write("> ");
  EXPECT_EQ(s.console.read_line(), "abcd");
  EXPECT_EQ(s.row(1), "> abcd");
  EXPECT_EQ(s.console.row(), 2);
  EXPECT_EQ(s.console.column(), 1);
}

TEST(Console, ReadLineIsCutToItsMaximum) {
  ScriptedConsole s;
  s.keys.type(std::string(300, 'n') + "\r");
  const std::string line = s.console.read_line(255);
  EXPECT_EQ(line, std::string(255, 'n'));
  // 255 characters echoed from column 1 fill three rows and 15 columns.
  const std::string full_row(80, 'n');
  EXPECT_TRUE(test::rows_are(s, 1, {full_row, full_row, full_row, std::string(15, 'n')}));
  EXPECT_EQ(s.console.row(), 5);
}

TEST(Console, BackspaceAcrossARowBoundary) {
  ScriptedConsole s;
  s.console.go_to(79, 1);
  s.keys.type("ab\b\bc\r");
  EXPECT_EQ(s.console.read_line(), "c");
  EXPECT_EQ(s.row(1), std::string(78, ' ') + "c");
  EXPECT_EQ(s.row(2), "");
}

TEST(Console, EndOfInputIsARuntimeError) {
  ScriptedConsole s;
  s.keys.type("ab");
  s.console.go_to(1, 3);
  try {
    s.console.read_line();
    ADD_FAILURE() << "the line was read";
  } catch (const platform::program_end::RuntimeError& error) {
    EXPECT_EQ(error.code, platform::DosError::ReadFault);
    EXPECT_EQ(error.where, "read key");
  }
  EXPECT_EQ(s.row(3), "ab");
}

TEST(Console, ExtendedKeysGiveZeroThenTheScanCode) {
  ScriptedConsole s;
  s.keys.extended(67).press(13);
  EXPECT_TRUE(s.console.key_pressed());
  EXPECT_EQ(s.console.read_key(), 0);
  EXPECT_EQ(s.console.read_key(), 67);
  EXPECT_EQ(s.console.read_key(), 13);
}

}  // namespace
