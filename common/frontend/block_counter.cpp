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
  go_to(console);
  console.write_number(count);
}

}  // namespace frontend::block_counter
