// The 80x25 DOS text console: a screen model of code page 437 cells with a
// cursor, and the console operations both programs use. A backend supplies the
// keys and shows the model (the real terminal, or a script in the tests).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/console/keys.h"

namespace platform::console {

inline constexpr int kColumns = 80;
inline constexpr int kRows = 25;

inline constexpr uint8_t kBell = 7;

class Screen {
 public:
  Screen() { clear(); }

  // Positions count from 1 at the top left.
  uint8_t cell(int column, int row) const { return cells_[row - 1][column - 1]; }
  // The 80 bytes of a row, blanks included.
  std::string row_text(int row) const;
  // Every cell, row by row.
  using Cells = std::array<std::array<uint8_t, kColumns>, kRows>;
  const Cells& cells() const { return cells_; }
  int column() const { return column_; }
  int row() const { return row_; }
  // How often the bell has sounded since the screen was made; a backend that
  // remembers the last count knows how many bells are still to ring.
  unsigned bells() const { return bells_; }
  // Bumped on every change, so that a backend can tell cheaply whether there is
  // anything new to paint.
  uint64_t version() const { return version_; }
  // True when the text of `row` went on into the next row by wrapping after
  // column 80, rather than by a line end.
  bool continues(int row) const { return continued_[row - 1]; }

  void clear();
  void put(uint8_t byte);  // at the cursor, then wrap and scroll as DOS does
  void ring() {
    ++bells_;
    ++version_;
  }
  void move_to(int column, int row);
  void new_line();
  void clear_to_end_of_line();
  void set_cell(int column, int row, uint8_t byte);
  // The bytes into the cells from column, row on, the cursor then behind
  // them, when that position is on the screen and the bytes hold no bell and
  // end before column 80, so that each takes its cell and nothing wraps; else
  // false and nothing changed.
  bool put_within_row(int column, int row, std::string_view bytes);
  // The same for one byte.
  bool put_within_row(int column, int row, uint8_t byte);

 private:
  void scroll_up();

  Cells cells_{};
  std::array<bool, kRows> continued_{};
  int column_ = 1;
  int row_ = 1;
  unsigned bells_ = 0;
  uint64_t version_ = 0;
};

class Backend {
 public:
  virtual ~Backend() = default;
  // Blocks until a key can be taken. False when the input has ended or failed.
  virtual bool wait_for_input() = 0;
  // True when a key can be taken without blocking, or the input has ended (the
  // next read then fails at once instead of waiting).
  virtual bool key_waiting() = 0;
  // The next key code; called only after wait_for_input() said true.
  virtual uint8_t take_key() = 0;
  // Shows the screen. `urgent` is false for output during work, which a
  // backend may leave for a later call; true before waiting for a key.
  virtual void show(const Screen& screen, bool urgent) = 0;
  // How many of the shows during work that follow one may pass the backend
  // by: those it would leave for a later call without looking at the screen.
  // The console asks after each show during work that reaches the backend.
  virtual unsigned shows_to_pass_by() const { return 0; }
  // The program has ended: show the last screen and give the terminal back.
  virtual void finish(const Screen& screen) = 0;
  // The top row is about to scroll off the screen: a backend that keeps every
  // line the program wrote takes it now.
  virtual void scrolling(const Screen& /*screen*/) {}
};

class Console {
 public:
  explicit Console(Backend& backend) : backend_(backend) {}
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  void clear_screen();
  // A position outside the screen (column or row 0 included) is ignored.
  void go_to(int column, int row);
  // The same move, shown with the output that follows it at once.
  void move_cursor(int column, int row);
  int column() const { return screen_.column(); }
  int row() const { return screen_.row(); }
  void clear_to_end_of_line();

  // Yes when a key waits; the key stays waiting.
  bool key_pressed();
  // Waits without taking the key. The input ending is a run-time error stop.
  void wait_until_key_pressed();
  // One key, no echo. The input ending is a run-time error stop.
  uint8_t read_key();

  // At the cursor, no line end; wraps after column 80, scrolls at the bottom;
  // the bell character sounds and takes no place.
  void write(std::string_view text);
  void write(char c);
  void write_number(long long value);
  // Go to position and write text, shown once: for text rewritten in place.
  void write_at(int column, int row, std::string_view text);
  void write_at(int column, int row, char c);
  void end_line();
  // Write text, then end line.
  void write_line(std::string_view text);
  // Echoed input, Backspace edits, Enter ends it and moves to the next row.
  // Keys beyond `max_length` characters, control keys and extended keys are
  // not taken into the line.
  std::string read_line(size_t max_length = 255);

  // The program ends: the backend shows the last screen and lets go.
  void finish();

  const Screen& screen() const { return screen_; }

 private:
  void put(uint8_t byte);
  void erase_left(size_t& length);
  // Output during work comes once a packet, and a backend paints it a few
  // times a second at most: the shows it would leave unlooked at cost no call.
  void shown_by_the_way() {
    if (shows_to_pass_by_ > 0) {
      --shows_to_pass_by_;
      return;
    }
    backend_.show(screen_, false);
    shows_to_pass_by_ = backend_.shows_to_pass_by();
  }
  // write_at where the text does not fit in its row or rings the bell.
  void write_at_wrapping(int column, int row, std::string_view text);

  Backend& backend_;
  Screen screen_;
  unsigned shows_to_pass_by_ = 0;  // shows during work that skip the backend
};

// Here rather than in console.cpp: the block counter rewrites its digits
// through these once a packet, and the call costs more than the work.
inline bool Screen::put_within_row(int column, int row, std::string_view bytes) {
  if (column < 1 || row < 1 || row > kRows || column > kColumns ||
      static_cast<size_t>(kColumns - column) < bytes.size()) {
    return false;
  }
  for (char c : bytes) {
    if (c == static_cast<char>(kBell)) return false;
  }
  uint8_t* cell = &cells_[row - 1][column - 1];
  for (char c : bytes) *cell++ = static_cast<uint8_t>(c);
  column_ = column + static_cast<int>(bytes.size());
  row_ = row;
  ++version_;
  return true;
}

inline bool Screen::put_within_row(int column, int row, uint8_t byte) {
  // Unsigned, a position left of or above the screen is far right of it.
  if (static_cast<unsigned>(column - 1) >= static_cast<unsigned>(kColumns - 1) ||
      static_cast<unsigned>(row - 1) >= static_cast<unsigned>(kRows) || byte == kBell) {
    return false;
  }
  cells_[row - 1][column - 1] = byte;
  column_ = column + 1;
  row_ = row;
  ++version_;
  return true;
}

inline void Console::write_at(int column, int row, char c) {
  if (screen_.put_within_row(column, row, static_cast<uint8_t>(c))) {
    shown_by_the_way();
    return;
  }
  write_at_wrapping(column, row, std::string_view(&c, 1));
}

inline void Console::write_at(int column, int row, std::string_view text) {
  if (screen_.put_within_row(column, row, text)) {
    shown_by_the_way();
    return;
  }
  write_at_wrapping(column, row, text);
}

}  // namespace platform::console
