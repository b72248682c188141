// The count of blocks at the end of a blocks line ("256 byte blocks      : 4/"),
// rewritten in place as the blocks go by, so that the screen never scrolls.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "platform/console/console.h"

namespace frontend::block_counter {

struct BlockCounter {
  int column = 0;  // where the count is written
  int row = 0;
  int64_t count = 0;   // shown as its true count, also past 32767
  bool shown = false;  // nothing stands behind the "/" until the first count

  // The count goes where the cursor stands now.
  void place_at_cursor(const platform::console::Console& console);
  // The cursor to where the count is written, shown with the output that
  // follows.
  void go_to(platform::console::Console& console) const;
  // One more block, written over the count before and shown once.
  void count_one(platform::console::Console& console) {
    // Nine counts in ten change the last digit alone, which is then the one
    // cell written. The digits stand for a count only once written whole, so
    // that there is a last digit.
    if (digits_count_ == count && count >= 0 && digits_[length_ - 1] != '9') {
      digits_count_ = ++count;
      const size_t last = length_ - 1;
      console.write_at(column + static_cast<int>(last), row, ++digits_[last]);
      return;
    }
    count_one_more(console);
  }

  // A run from a script writes its lines once, at the end: a count that never
  // showed (nothing was counted) is written as it stands, so that the blocks
  // line ends in a number. Nothing before the count has been placed.
  void show_as_it_stands(platform::console::Console& console);

  // What the count shows now, for telling a write's failure later: 0 while
  // nothing is shown, else the count plus 1.
  uint64_t mark() const;
  // The count as it stood at `mark`, written in place with the rest of the
  // line cleared; the cursor then stands behind it.
  void show_mark(platform::console::Console& console, uint64_t mark);

 private:
  // count_one where more than the last digit changes, or where the digits on
  // screen are not the count's (nothing shown yet, or the count set anew).
  void count_one_more(platform::console::Console& console);

  // The decimal digits on screen, which count_one counts up in place while
  // they stand for digits_count_ (the count is a plain member that its users
  // set, and show_mark writes another number there); -1 while they stand for
  // no count, or for one at another place.
  std::array<char, std::numeric_limits<int64_t>::digits10 + 2> digits_{};
  size_t length_ = 0;
  int64_t digits_count_ = -1;
};

// The decoder's block total: the announced length / 256 rounded up; a
// negative length gives the quotient truncated towards zero.
int32_t block_total(int32_t announced_length);

}  // namespace frontend::block_counter
