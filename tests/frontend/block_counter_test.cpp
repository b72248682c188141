#include "frontend/block_counter.h"

#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace {

namespace block_counter = frontend::block_counter;

// Written in place, digit by digit as they change, the count must read as if
// written whole each time: across nines, new powers of ten and a start that
// is not 0.
TEST(BlockCounter, ReadsAsTheWholeCountAtEveryStep) {
  for (const int64_t start : {int64_t{0}, int64_t{4}, int64_t{98}, int64_t{9995}}) {
    test::ScriptedConsole sc;
    sc.console.write("256 byte blocks      : 40/");
    block_counter::BlockCounter counter;
    counter.place_at_cursor(sc.console);
    counter.count = start;
    for (int64_t expected = start + 1; expected <= start + 12000; ++expected) {
      counter.count_one(sc.console);
      ASSERT_EQ(sc.row(1), "256 byte blocks      : 40/" + std::to_string(expected));
      ASSERT_EQ(sc.console.column(), 27 + static_cast<int>(std::to_string(expected).size()));
    }
  }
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
