#include "frontend/block_counter.h"

#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace {

namespace block_counter = frontend::block_counter;
namespace console = platform::console;

// Counts the shows a console asks for; it has no keys.
class CountingBackend : public console::Backend {
 public:
  bool wait_for_input() override { return false; }
  bool key_waiting() override { return true; }
  uint8_t take_key() override { return 0; }
  void show(const console::Screen&, bool) override { ++shows; }
  void finish(const console::Screen&) override {}

  int shows = 0;
};

struct CountingConsole {
  CountingBackend backend;
  console::Console console{backend};
};

// The screen as the blocks line and its count leave it: every row and the cursor.
std::string screen_of(const console::Console& c) {
  std::string all;
  for (int row = 1; row <= console::kRows; ++row) all += c.screen().row_text(row) + "\n";
  return all + std::to_string(c.column()) + "," + std::to_string(c.row());
}

// Written in place, digit by digit as they change, the count must leave the
// screen that going to its place and writing it whole leaves, after every
// block, with one show a block: across nines, new powers of ten and a start
// that is not 0.
TEST(BlockCounter, ReadsAsTheWholeCountAtEveryStep) {
  for (const int64_t start : {int64_t{0}, int64_t{4}, int64_t{98}, int64_t{9995}}) {
    CountingConsole counted;
    CountingConsole whole;
    for (console::Console* c : {&counted.console, &whole.console}) {
      c->go_to(1, 21);
      c->write("256 byte blocks      : 40/");
    }
    block_counter::BlockCounter counter;
    counter.place_at_cursor(counted.console);
    counter.count = start;
    for (int64_t expected = start + 1; expected <= start + 12000; ++expected) {
      const int shows_before = counted.backend.shows;
      counter.count_one(counted.console);
      whole.console.go_to(27, 21);
      whole.console.write_number(expected);
      ASSERT_EQ(counted.backend.shows - shows_before, 1) << expected;
      ASSERT_EQ(screen_of(counted.console), screen_of(whole.console)) << expected;
      ASSERT_EQ(
          counted.console.screen().row_text(21).substr(0, 26 + std::to_string(expected).size()),
          "256 byte blocks      : 40/" + std::to_string(expected));
      ASSERT_EQ(counted.console.column(), 27 + static_cast<int>(std::to_string(expected).size()));
    }
  }
}

// A count whose last digits reach column 80 wraps there as writing it whole
// does, also where only the last digit changes.
TEST(BlockCounter, ACountAtTheEndOfTheRowWrapsAsTheWholeCount) {
  CountingConsole counted;
  CountingConsole whole;
  block_counter::BlockCounter counter;
  counter.column = 76;
  counter.row = 21;
  counter.count = 9990;
  for (int64_t expected = 9991; expected <= 10020; ++expected) {
    counter.count_one(counted.console);
    whole.console.go_to(76, 21);
    whole.console.write_number(expected);
    ASSERT_EQ(screen_of(counted.console), screen_of(whole.console)) << expected;
  }
  EXPECT_EQ(counted.console.screen().row_text(21).substr(75), "10020");
  EXPECT_EQ(counted.console.row(), 22);
}

// The cursor goes to the count's place quietly: the output that follows shows it.
TEST(BlockCounter, GoToShowsNothing) {
  CountingConsole c;
  c.console.write("256 byte blocks      : 4/");
  block_counter::BlockCounter counter;
  counter.place_at_cursor(c.console);
  c.console.end_line();
  const int shows_before = c.backend.shows;
  counter.go_to(c.console);
  EXPECT_EQ(c.backend.shows, shows_before);
  EXPECT_EQ(c.console.column(), 26);
  EXPECT_EQ(c.console.row(), 1);
}

// After a mark is shown, or the count is set anew, the next block writes the
// whole count, not only the digits that changed from the count before.
TEST(BlockCounter, WholeCountAfterAMarkOrANewCount) {
  test::ScriptedConsole sc;
  sc.console.write("256 byte blocks      : 4/");
  block_counter::BlockCounter counter;
  counter.place_at_cursor(sc.console);
  for (int i = 0; i < 1005; ++i) counter.count_one(sc.console);
  counter.show_mark(sc.console, 0);
  counter.count_one(sc.console);
  EXPECT_EQ(sc.row(1), "256 byte blocks      : 4/1006");
  counter.count = 1998;
  counter.count_one(sc.console);
  EXPECT_EQ(sc.row(1), "256 byte blocks      : 4/1999");
  EXPECT_EQ(sc.console.column(), 30);
}

// A counter placed anew writes its next count whole at the new place, also
// when the count it is given is the one it showed at the old place.
TEST(BlockCounter, WholeCountAtANewPlace) {
  test::ScriptedConsole sc;
  sc.console.write("256 byte blocks      : 4/");
  block_counter::BlockCounter counter;
  counter.place_at_cursor(sc.console);
  for (int i = 0; i < 12; ++i) counter.count_one(sc.console);
  sc.console.go_to(1, 3);
  sc.console.write("256 byte blocks      : 9/");
  counter.place_at_cursor(sc.console);
  counter.count = 12;
  counter.count_one(sc.console);
  EXPECT_EQ(sc.row(1), "256 byte blocks      : 4/12");
  EXPECT_EQ(sc.row(3), "256 byte blocks      : 9/13");
  EXPECT_EQ(sc.console.column(), 28);
}

// A late write failure shows the count as it stood at its write, or nothing
// when no count was shown yet.
TEST(BlockCounter, MarkShowsTheCountAsItStood) {
  test::ScriptedConsole sc;
  sc.console.write("256 byte blocks      : 4/");
  block_counter::BlockCounter counter;
  counter.place_at_cursor(sc.console);
  const uint64_t before_any = counter.mark();
  for (int i = 0; i < 1000; ++i) counter.count_one(sc.console);
  const uint64_t at_1000 = counter.mark();
  for (int i = 0; i < 5; ++i) counter.count_one(sc.console);
  counter.show_mark(sc.console, at_1000);
  EXPECT_EQ(sc.row(1), "256 byte blocks      : 4/1000");
  EXPECT_EQ(sc.console.column(), 30);
  counter.show_mark(sc.console, before_any);
  EXPECT_EQ(sc.row(1), "256 byte blocks      : 4/");
  EXPECT_EQ(sc.console.column(), 26);
}

// The decoder's total: the announced length / 256 rounded up; a negative
// length truncated towards zero.
TEST(BlockCounter, DecoderBlockTotal) {
  const std::pair<int32_t, int32_t> cases[] = {{0, 0},     {1, 1},     {256, 1},
                                               {257, 2},   {1000, 4},  {-1, 0},
                                               {-257, -1}, {-512, -2}, {2147483647, 8388608}};
  for (const auto& [length, total] : cases) {
    EXPECT_EQ(block_counter::block_total(length), total) << length;
  }
}

}  // namespace
