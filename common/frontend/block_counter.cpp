#include "frontend/block_counter.h"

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

}  // namespace frontend::block_counter
