#include "platform/console/console.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>

#include "platform/process/program_end.h"

namespace platform::console {

std::string Screen::row_text(int row) const {
  const auto& cells = cells_[row - 1];
  return std::string(cells.begin(), cells.end());
}

void Screen::clear() {
  for (auto& row : cells_) row.fill(' ');
  continued_.fill(false);
  column_ = 1;
  row_ = 1;
  ++version_;
}

void Screen::scroll_up() {
  std::move(cells_.begin() + 1, cells_.end(), cells_.begin());
  cells_.back().fill(' ');
  std::move(continued_.begin() + 1, continued_.end(), continued_.begin());
  continued_.back() = false;
}

void Screen::put(uint8_t byte) {
  cells_[row_ - 1][column_ - 1] = byte;
  ++version_;
  if (++column_ > kColumns) {
    continued_[row_ - 1] = true;
    new_line();
  }
}

void Screen::move_to(int column, int row) {
  column_ = column;
  row_ = row;
  ++version_;
}

void Screen::new_line() {
  column_ = 1;
  if (row_ == kRows) {
    scroll_up();
  } else {
    ++row_;
  }
  ++version_;
}

void Screen::clear_to_end_of_line() {
  auto& cells = cells_[row_ - 1];
  std::fill(cells.begin() + (column_ - 1), cells.end(), ' ');
  ++version_;
}

void Screen::set_cell(int column, int row, uint8_t byte) {
  cells_[row - 1][column - 1] = byte;
  ++version_;
}

void Console::clear_screen() {
  screen_.clear();
  shown_by_the_way();
}

void Console::go_to(int column, int row) {
  move_cursor(column, row);
  shown_by_the_way();
}

void Console::move_cursor(int column, int row) {
  if (column < 1 || column > kColumns || row < 1 || row > kRows) return;
  screen_.move_to(column, row);
}

void Console::clear_to_end_of_line() {
  screen_.clear_to_end_of_line();
  shown_by_the_way();
}

bool Console::key_pressed() {
  backend_.show(screen_, true);
  return backend_.key_waiting();
}

void Console::wait_until_key_pressed() {
  backend_.show(screen_, true);
  if (!backend_.wait_for_input()) program_end::runtime_error_stop(DosError::ReadFault, "read key");
}

uint8_t Console::read_key() {
  wait_until_key_pressed();
  return backend_.take_key();
}

void Console::put(uint8_t byte) {
  if (byte == kBell) {
    screen_.ring();
    return;
  }
  // The last cell wraps, and the wrap scrolls.
  if (screen_.column() == kColumns && screen_.row() == kRows) backend_.scrolling(screen_);
  screen_.put(byte);
}

void Console::write(std::string_view text) {
  if (!screen_.put_within_row(screen_.column(), screen_.row(), text)) {
    for (char c : text) put(static_cast<uint8_t>(c));
  }
  shown_by_the_way();
}

void Console::write(char c) {
  put(static_cast<uint8_t>(c));
  shown_by_the_way();
}

void Console::write_number(long long value) {
  std::array<char, 24> digits;
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
  write(std::string_view(digits.data(), static_cast<size_t>(end - digits.data())));
}

void Console::write_at_wrapping(int column, int row, std::string_view text) {
  move_cursor(column, row);
  write(text);
}

void Console::end_line() {
  if (screen_.row() == kRows) backend_.scrolling(screen_);
  screen_.new_line();
  shown_by_the_way();
}

void Console::write_line(std::string_view text) {
  write(text);
  end_line();
}

void Console::erase_left(size_t& length) {
  if (length == 0) return;
  --length;
  int column = screen_.column() - 1;
  int row = screen_.row();
  if (column < 1) {
    if (row == 1) return;
    column = kColumns;
    --row;
  }
  screen_.set_cell(column, row, ' ');
  screen_.move_to(column, row);
}

std::string Console::read_line(size_t max_length) {
  std::string line;
  size_t length = 0;
  for (;;) {
    const uint8_t key = read_key();
    if (key == keys::kEnter) break;
    if (key == keys::kExtended) {
      read_key();  // the scan code; no editing keys beyond Backspace
      continue;
    }
    if (key == keys::kBackspace) {
      erase_left(length);
      line.resize(length);
    } else if (key >= 0x20 && line.size() < max_length) {
      line += static_cast<char>(key);
      ++length;
      put(key);
    }
    shown_by_the_way();
  }
  end_line();
  return line;
}

void Console::finish() {
  backend_.finish(screen_);
}

}  // namespace platform::console
