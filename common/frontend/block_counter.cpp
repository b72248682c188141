#include "frontend/block_counter.h"

#include <array>
#include <charconv>
#include <string_view>

namespace frontend::block_counter {

void BlockCounter::place_at_cursor(const platform::console::Console& console) {
  column = console.column();
  row = console.row();
}

void BlockCounter::go_to(platform::console::Console& console) const {
  console.go_to(column, row);
}

void BlockCounter::count_one(platform::console::Console& console) {
  ++count;
  if (!shown || count <= 0) {
    shown = true;
    go_to(console);
    console.write_number(count);
    return;
  }
  // Once a packet: only the digits that change are written. Counting up by
  // one changes the last digit and the nines before it, which end as zeros;
  // a new power of ten changes them all.
  std::array<char, 24> digits;
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), count).ptr;
  const auto length = static_cast<size_t>(end - digits.data());
  size_t changed = 1;
  while (changed < length && digits[length - changed] == '0') ++changed;
  console.go_to(column + static_cast<int>(length - changed), row);
  console.write(std::string_view(digits.data() + length - changed, changed));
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

void BlockCounter::show_mark(platform::console::Console& console, uint64_t mark) const {
  go_to(console);
  if (mark > 0) console.write_number(static_cast<long long>(mark - 1));
  console.clear_to_end_of_line();
}

int32_t block_total(int32_t announced_length) {
  if (announced_length <= 0) return announced_length / 256;
  return static_cast<int32_t>((static_cast<int64_t>(announced_length) + 255) / 256);
}

}  // namespace frontend::block_counter
