#include "frontend/block_counter.h"

#include <charconv>
#include <string_view>

namespace frontend::block_counter {

void BlockCounter::place_at_cursor(const platform::console::Console& console) {
  column = console.column();
  row = console.row();
  digits_count_ = -1;  // a count at a new place is written whole
}

void BlockCounter::go_to(platform::console::Console& console) const {
  console.move_cursor(column, row);
}

[[gnu::noinline]] void BlockCounter::count_one_more(platform::console::Console& console) {
  ++count;
  if (!shown || count <= 0 || digits_count_ != count - 1) {
    shown = true;
    length_ = static_cast<size_t>(
        std::to_chars(digits_.data(), digits_.data() + digits_.size(), count).ptr - digits_.data());
    // A count below 0 is written whole every time.
    digits_count_ = count >= 0 ? count : -1;
    console.write_at(column, row, std::string_view(digits_.data(), length_));
    return;
  }
  // Once a packet: only the digits that change are written. Counting up by
  // one changes the last digit and the nines before it, which end as zeros;
  // past a row of nines, a 1 and zeros, one digit more, change them all.
  size_t first = length_;
  while (first > 0 && digits_[first - 1] == '9') digits_[--first] = '0';
  if (first == 0) {
    digits_[0] = '1';
    digits_[length_++] = '0';
  } else {
    ++digits_[--first];
  }
  digits_count_ = count;
  console.write_at(column + static_cast<int>(first), row,
                   std::string_view(digits_.data() + first, length_ - first));
}

void BlockCounter::show_as_it_stands(platform::console::Console& console) {
  if (shown || row == 0) return;
  shown = true;
  go_to(console);
  console.write_number(count);
}

uint64_t BlockCounter::mark() const {
  return shown ? static_cast<uint64_t>(count) + 1 : 0;
}

void BlockCounter::show_mark(platform::console::Console& console, uint64_t mark) {
  console.go_to(column, row);
  if (mark > 0) console.write_number(static_cast<long long>(mark - 1));
  console.clear_to_end_of_line();
  digits_count_ = -1;
}

int32_t block_total(int32_t announced_length) {
  if (announced_length <= 0) return announced_length / 256;
  return static_cast<int32_t>((static_cast<int64_t>(announced_length) + 255) / 256);
}

}  // namespace frontend::block_counter
