// The host's side of the terminal backend: the few calls on the host's
// terminal or console window that the backend (terminal.cpp) is built on.
// terminal_posix.cpp implements them with termios, signals, poll and VT
// sequences, terminal_win.cpp with the Win32 console; nothing else calls the
// host's terminal. One terminal is taken at a time, from take() to release().
//
// The view is the part of the window, at its top left, that shows the screen
// model; its rows and columns count from 1.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform::terminal_host {

struct Devices {
  // Bytes typed on a terminal: the rest of a key's sequence may come a moment
  // later (a console's key events come whole).
  bool input_pauses = false;
  bool output_is_terminal = false;  // a window to paint on
};

// Takes the C runtime's descriptors `in_fd` and `out_fd`: an input terminal
// goes into raw mode (keys one by one without echo or line editing, Ctrl-C
// still ends the program, keys typed before kept), and from here on every
// fatal signal and exit gives the terminal back. `utf8`: cells are shown as
// Unicode, otherwise as ASCII stand-ins.
Devices take(int in_fd, int out_fd, bool utf8);
// Gives the terminal back at the finish: raw mode off, and the last screen
// stays in view with the cursor where the last paint said.
void give_back();
// The end of the backend: without give_back() before, the terminal is given
// back as a fatal signal gives it back; then all that take() arranged ends.
void release();

enum class Read : uint8_t {
  Data,         // input came
  TimedOut,     // nothing came in the time
  Interrupted,  // a signal came first: a repaint may be due, and the wait goes on
  Ended,        // the input has ended or cannot be read
};
// Waits up to `timeout_ms` (-1: without end; 0: takes only what is there) for
// input and appends what one read brings: bytes as typed to `bytes`, key codes
// the host has decoded itself (a console's key events) to `keys`. Only an
// input that pauses is asked to wait for a while.
Read read(int timeout_ms, std::string& bytes, std::deque<uint8_t>& keys);

// True, once, after the window changed its size or the terminal came back
// after a stop: what it shows is to be painted afresh.
bool repaint_due();

struct Window {
  int rows = 0;
  int columns = 0;
  bool unknown = false;  // what it shows is not known (it moved, or a write was dropped)
};
// The window's size now; nothing when it cannot be painted (given back, or
// failed).
std::optional<Window> window();

// One row's changed cells: the code page 437 bytes from `column` of view row
// `row` on, up to the last cell that changed. `rest_blank`: the row is blank
// right of them to the view's edge, so the line may be blanked to its end
// instead.
struct Cells {
  int row = 0;
  int column = 0;
  std::span<const uint8_t> cells;
  bool rest_blank = false;
};
// One paint: what changed since the last, in the order given.
struct Paint {
  bool clear = false;  // the whole window blanked first, columns and rows past the view too
  std::span<const Cells> rows;
  int cursor_row = 1;
  int cursor_column = 1;
  bool bell = false;
  // Where the cursor goes when the terminal is given back: column 1 of view
  // row `leave_row`, then a new line when `leave_below` (the row below the
  // view, which scrolls the window when the view fills it).
  int leave_row = 1;
  bool leave_below = false;
};
void paint(const Paint& paint);

// Text for an output that is not a terminal. A failed write drops this and
// all later output; false when not all of the text was written.
[[nodiscard]] bool write_text(std::string_view text);

}  // namespace platform::terminal_host
