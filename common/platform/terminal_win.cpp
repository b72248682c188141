// The one file that knows the Win32 console: console modes, the control
// handler, keys from ReadConsoleInputW and cells written with
// WriteConsoleOutputW. Standard input or output that is not a console is a
// stream of keys or a text at the end, as on POSIX.
#include "platform/terminal.h"
#include "platform/terminal_host.h"

#include <io.h>
#include <windows.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "platform/console_keys.h"
#include "platform/cp437.h"
#include "platform/fatal_signals.h"
#include "platform/key_decoder.h"
#include "platform/screen_text.h"

namespace platform::terminal {
namespace {

constexpr DWORD kReadChunk = 256;
constexpr DWORD kEventChunk = 64;

// The console as the program found it, shared with the hook that gives it
// back when Ctrl-C, Ctrl-Break or closing the window ends the program, which
// Windows runs on a thread of its own: painting and giving the console back
// both hold the lock, and once given back nothing is painted any more.
SRWLOCK g_lock = SRWLOCK_INIT;
struct Shared {
  bool held = false;  // a backend holds the console and has not given it back
  HANDLE in = INVALID_HANDLE_VALUE;
  HANDLE out = INVALID_HANDLE_VALUE;
  bool in_mode_changed = false;
  DWORD saved_in_mode = 0;
  bool out_mode_changed = false;
  DWORD saved_out_mode = 0;
  // The window's cells and cursor before the program painted over them.
  bool window_saved = false;
  bool window_painted = false;
  SMALL_RECT saved_window{};
  std::vector<CHAR_INFO> saved_cells;
  COORD saved_cursor{};
};
Shared g_shared;

class Lock {
 public:
  Lock() { ::AcquireSRWLockExclusive(&g_lock); }
  ~Lock() { ::ReleaseSRWLockExclusive(&g_lock); }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
};

short width_of(const SMALL_RECT& r) {
  return static_cast<short>(r.Right - r.Left + 1);
}
short height_of(const SMALL_RECT& r) {
  return static_cast<short>(r.Bottom - r.Top + 1);
}

// One row of cells at a time: old consoles refuse transfers above 64 KiB.
void write_row(HANDLE out, const CHAR_INFO* cells, short left, short row, short count) {
  SMALL_RECT target{left, row, static_cast<short>(left + count - 1), row};
  ::WriteConsoleOutputW(out, cells, COORD{count, 1}, COORD{0, 0}, &target);
}

void save_window(HANDLE out, const CONSOLE_SCREEN_BUFFER_INFO& info) {
  const SMALL_RECT& window = info.srWindow;
  const short width = width_of(window);
  g_shared.saved_window = window;
  g_shared.saved_cursor = info.dwCursorPosition;
  g_shared.saved_cells.assign(static_cast<size_t>(width) * height_of(window), CHAR_INFO{});
  for (short row = 0; row < height_of(window); ++row) {
    SMALL_RECT source{window.Left, static_cast<short>(window.Top + row), window.Right,
                      static_cast<short>(window.Top + row)};
    ::ReadConsoleOutputW(out, &g_shared.saved_cells[static_cast<size_t>(row) * width],
                         COORD{width, 1}, COORD{0, 0}, &source);
  }
  g_shared.window_saved = true;
}

// Under the lock. With `restore_window`, the cells and the cursor the program
// found come back; otherwise the last screen stays where the program left it.
void give_console_back(bool restore_window) {
  if (!g_shared.held) return;
  g_shared.held = false;
  if (restore_window && g_shared.window_saved && g_shared.window_painted) {
    const SMALL_RECT& window = g_shared.saved_window;
    const short width = width_of(window);
    for (short row = 0; row < height_of(window); ++row) {
      write_row(g_shared.out, &g_shared.saved_cells[static_cast<size_t>(row) * width], window.Left,
                static_cast<short>(window.Top + row), width);
    }
    ::SetConsoleCursorPosition(g_shared.out, g_shared.saved_cursor);
  }
  if (g_shared.in_mode_changed) ::SetConsoleMode(g_shared.in, g_shared.saved_in_mode);
  if (g_shared.out_mode_changed) ::SetConsoleMode(g_shared.out, g_shared.saved_out_mode);
}

// Ctrl-C, Ctrl-Break, the window closing, or an exit without finish(): the
// console is given back as the program found it.
void give_console_back_as_found() {
  Lock lock;
  give_console_back(true);
}

}  // namespace

// Windows has no locale codeset to ask: console cells are Unicode, and text
// written at the end is UTF-8.
bool locale_is_utf8() {
  return true;
}

class WindowsTerminal final : public TerminalBackend::Impl {
 public:
  WindowsTerminal(int in_fd, int out_fd, Charset charset);
  ~WindowsTerminal() override;
  WindowsTerminal(const WindowsTerminal&) = delete;
  WindowsTerminal& operator=(const WindowsTerminal&) = delete;

  bool wait_for_input() override;
  bool key_waiting() override;
  uint8_t take_key() override;
  void show(const console::Screen& screen, bool urgent) override;
  void finish(const console::Screen& screen) override;

 private:
  using Row = std::array<uint8_t, console::kColumns>;

  // Input.
  void read_input(bool wait);
  void read_console_events(bool wait);
  void read_stream(bool wait);
  void decode_pending(bool input_may_continue);

  // Output.
  void paint(const console::Screen& screen, int anchor_row);
  void paint_row(const console::Screen& screen, int model_row, int view_row);
  void clear_window();
  void leave_screen(const console::Screen& screen);
  void write_text(const std::string& bytes);

  HANDLE in_;
  HANDLE out_;
  bool in_is_console_ = false;
  bool in_is_pipe_ = false;
  bool out_is_console_ = false;
  key_decoder::Encoding encoding_;
  bool input_ended_ = false;
  bool finished_ = false;
  bool output_broken_ = false;
  std::string pending_;  // stream bytes read and not yet decoded
  std::deque<uint8_t> keys_;

  bool utf8_;
  std::array<wchar_t, 256> cell_chars_{};  // what each cell byte shows
  WORD cell_attributes_ = 0;               // the console's colours, never changed
  const console::Screen* screen_ = nullptr;
  bool needs_clear_ = true;
  bool painted_ = false;
  uint64_t painted_version_ = 0;
  unsigned bells_rung_ = 0;
  std::chrono::steady_clock::time_point next_paint_{};
  SMALL_RECT window_{};                      // the window painted on, in buffer cells
  int view_top_ = 1;                         // the model row on the window's first row
  std::array<Row, console::kRows> shown_{};  // what the window's rows show
};

std::unique_ptr<TerminalBackend::Impl> make_terminal(int in_fd, int out_fd, Charset charset) {
  return std::make_unique<WindowsTerminal>(in_fd, out_fd, charset);
}

WindowsTerminal::WindowsTerminal(int in_fd, int out_fd, Charset charset)
    : in_(reinterpret_cast<HANDLE>(_get_osfhandle(in_fd))),
      out_(reinterpret_cast<HANDLE>(_get_osfhandle(out_fd))),
      utf8_(charset != Charset::Ascii) {
  encoding_ = utf8_ ? key_decoder::Encoding::Utf8 : key_decoder::Encoding::Bytes;
  for (unsigned byte = 0; byte < cell_chars_.size(); ++byte) {
    const auto b = static_cast<uint8_t>(byte);
    cell_chars_[byte] = utf8_ ? static_cast<wchar_t>(cp437::to_unicode(b))
                              : static_cast<wchar_t>(cp437::to_ascii(b));
  }
  DWORD in_mode = 0;
  in_is_console_ = in_ != INVALID_HANDLE_VALUE && ::GetConsoleMode(in_, &in_mode);
  in_is_pipe_ = !in_is_console_ && ::GetFileType(in_) == FILE_TYPE_PIPE;
  CONSOLE_SCREEN_BUFFER_INFO info;
  out_is_console_ = out_ != INVALID_HANDLE_VALUE && ::GetConsoleScreenBufferInfo(out_, &info);

  Lock lock;
  g_shared = {};
  g_shared.in = in_;
  g_shared.out = out_;
  if (in_is_console_) {
    // Keys one by one without echo or line editing; processed input stays on,
    // so that Ctrl-C still ends the program (ReadConsoleInputW is given no
    // other processing). Window events tell of a resize. Keys typed before
    // are kept.
    DWORD raw = in_mode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                              ENABLE_MOUSE_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT);
    raw |= ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT;
    g_shared.saved_in_mode = in_mode;
    g_shared.in_mode_changed = ::SetConsoleMode(in_, raw) != 0;
  }
  DWORD out_mode = 0;
  if (out_is_console_ && ::GetConsoleMode(out_, &out_mode)) {
    // The bell and the line end at the finish are written as characters.
    g_shared.saved_out_mode = out_mode;
    g_shared.out_mode_changed = ::SetConsoleMode(out_, out_mode | ENABLE_PROCESSED_OUTPUT) != 0;
  }
  if (out_is_console_) {
    cell_attributes_ = info.wAttributes;
    save_window(out_, info);
  }
  g_shared.held = true;
  if (in_is_console_ || out_is_console_) fatal_signals::add_hook(give_console_back_as_found);
  static const bool at_exit_registered = std::atexit(give_console_back_as_found) == 0;
  (void)at_exit_registered;
}

WindowsTerminal::~WindowsTerminal() {
  // Without finish(), as when an exception ends the program: the console is
  // given back as a Ctrl-C gives it back.
  give_console_back_as_found();
  if (in_is_console_ || out_is_console_) fatal_signals::remove_hook(give_console_back_as_found);
}

// ---- Keys ----

bool WindowsTerminal::wait_for_input() {
  while (keys_.empty()) {
    decode_pending(!input_ended_);
    if (!keys_.empty()) break;
    if (input_ended_) return false;
    read_input(true);
  }
  return true;
}

bool WindowsTerminal::key_waiting() {
  if (keys_.empty() && !input_ended_) {
    read_input(false);
    decode_pending(!input_ended_);
  }
  if (input_ended_) decode_pending(false);
  return !keys_.empty() || input_ended_;
}

uint8_t WindowsTerminal::take_key() {
  if (keys_.empty() && !wait_for_input()) return keys::kEsc;
  const uint8_t key = keys_.front();
  keys_.pop_front();
  return key;
}

// Takes what input there is; with `wait`, waits until some comes or the input
// ends.
void WindowsTerminal::read_input(bool wait) {
  if (in_is_console_) {
    read_console_events(wait);
  } else {
    read_stream(wait);
  }
}

void WindowsTerminal::read_console_events(bool wait) {
  DWORD waiting = 0;
  if (!wait && (!::GetNumberOfConsoleInputEvents(in_, &waiting) || waiting == 0)) return;
  INPUT_RECORD records[kEventChunk];
  DWORD got = 0;
  if (!::ReadConsoleInputW(in_, records, kEventChunk, &got)) {
    input_ended_ = true;
    return;
  }
  bool resized = false;
  for (DWORD i = 0; i < got; ++i) {
    if (records[i].EventType == WINDOW_BUFFER_SIZE_EVENT) resized = true;
    if (records[i].EventType != KEY_EVENT) continue;
    const KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
    const console_keys::KeyEvent event{key.bKeyDown != 0, key.wRepeatCount, key.wVirtualKeyCode,
                                       static_cast<char16_t>(key.uChar.UnicodeChar),
                                       key.dwControlKeyState};
    const std::vector<uint8_t> codes = console_keys::dos_codes(event);
    keys_.insert(keys_.end(), codes.begin(), codes.end());
  }
  if (resized && painted_ && screen_ != nullptr && !finished_) {
    needs_clear_ = true;
    paint(*screen_, screen_->row());
  }
}

// A stream of keys has no pauses: it goes on or ends. Without `wait`, a pipe
// is read only as far as it holds bytes; a file never waits.
void WindowsTerminal::read_stream(bool wait) {
  if (!wait && in_is_pipe_) {
    DWORD available = 0;
    if (::PeekNamedPipe(in_, nullptr, 0, nullptr, &available, nullptr) && available == 0) return;
  }
  char buffer[kReadChunk];
  DWORD got = 0;
  if (in_ == INVALID_HANDLE_VALUE || !::ReadFile(in_, buffer, kReadChunk, &got, nullptr) ||
      got == 0) {
    // The end of a file, a closed pipe (ERROR_BROKEN_PIPE) or a handle that
    // cannot be read.
    input_ended_ = true;
    return;
  }
  pending_.append(buffer, got);
}

void WindowsTerminal::decode_pending(bool input_may_continue) {
  while (!pending_.empty()) {
    const auto decoded = key_decoder::decode_key(pending_, input_may_continue, encoding_);
    if (decoded.incomplete || decoded.consumed == 0) return;
    keys_.insert(keys_.end(), decoded.codes.begin(), decoded.codes.end());
    pending_.erase(0, decoded.consumed);
  }
}

// ---- Painting ----

void WindowsTerminal::show(const console::Screen& screen, bool urgent) {
  if (!out_is_console_ || finished_) return;
  screen_ = &screen;
  if (painted_ && screen.version() == painted_version_) return;
  if (!urgent && std::chrono::steady_clock::now() < next_paint_) return;
  paint(screen, screen.row());
}

// Brings the window up to date with the screen, writing only the cells that
// changed. The screen stands at the window's top-left; a window of fewer than
// 25 rows shows the rows that hold `anchor_row`. A window that moved or
// changed its size is painted afresh.
void WindowsTerminal::paint(const console::Screen& screen, int anchor_row) {
  Lock lock;
  if (!g_shared.held || output_broken_) return;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!::GetConsoleScreenBufferInfo(out_, &info)) {
    output_broken_ = true;
    return;
  }
  const SMALL_RECT& window = info.srWindow;
  if (window.Left != window_.Left || window.Top != window_.Top || window.Right != window_.Right ||
      window.Bottom != window_.Bottom) {
    window_ = window;
    needs_clear_ = true;
  }
  if (needs_clear_) clear_window();
  const int view_rows = std::min<int>(height_of(window_), console::kRows);
  view_top_ = std::max(1, anchor_row - view_rows + 1);
  for (int view_row = 1; view_row <= view_rows; ++view_row) {
    paint_row(screen, view_top_ + view_row - 1, view_row);
  }
  const int cursor_row = std::clamp(screen.row() - view_top_ + 1, 1, view_rows);
  const int cursor_column = std::min<int>(screen.column(), width_of(window_));
  ::SetConsoleCursorPosition(out_, COORD{static_cast<short>(window_.Left + cursor_column - 1),
                                         static_cast<short>(window_.Top + cursor_row - 1)});
  if (screen.bells() > bells_rung_) {
    DWORD written = 0;
    ::WriteConsoleW(out_, L"\a", 1, &written, nullptr);
  }
  bells_rung_ = screen.bells();
  painted_ = true;
  g_shared.window_painted = true;
  painted_version_ = screen.version();
  next_paint_ = std::chrono::steady_clock::now() + kPaintInterval;
}

// Writes the changed span of one row.
void WindowsTerminal::paint_row(const console::Screen& screen, int model_row, int view_row) {
  Row& shown = shown_[view_row - 1];
  const int width = std::min<int>(width_of(window_), console::kColumns);
  int first = 1;
  while (first <= width && screen.cell(first, model_row) == shown[first - 1]) ++first;
  if (first > width) return;
  int last = width;
  while (last > first && screen.cell(last, model_row) == shown[last - 1]) --last;
  std::array<CHAR_INFO, console::kColumns> cells;
  for (int column = first; column <= last; ++column) {
    const uint8_t byte = screen.cell(column, model_row);
    CHAR_INFO& cell = cells[column - first];
    cell.Char.UnicodeChar = cell_chars_[byte];
    cell.Attributes = cell_attributes_;
    shown[column - 1] = byte;
  }
  write_row(out_, cells.data(), static_cast<short>(window_.Left + first - 1),
            static_cast<short>(window_.Top + view_row - 1), static_cast<short>(last - first + 1));
}

// Blanks the whole window, columns past 80 included, which are never written
// afterwards.
void WindowsTerminal::clear_window() {
  const auto width = static_cast<DWORD>(width_of(window_));
  for (short row = window_.Top; row <= window_.Bottom; ++row) {
    DWORD written = 0;
    ::FillConsoleOutputCharacterW(out_, L' ', width, COORD{window_.Left, row}, &written);
    ::FillConsoleOutputAttribute(out_, cell_attributes_, width, COORD{window_.Left, row}, &written);
  }
  for (auto& row : shown_) row.fill(' ');
  needs_clear_ = false;
}

// The last screen stays in view; the console's cursor goes to the first row
// below all text, or to the cursor's row when that is lower and still empty,
// and the window scrolls when that row lies below it.
void WindowsTerminal::leave_screen(const console::Screen& screen) {
  Lock lock;
  if (!g_shared.held || output_broken_ || !painted_) return;
  const int view_rows = std::min<int>(height_of(window_), console::kRows);
  const int leave_row =
      std::max(screen.row(), screen_text::last_nonblank_row(screen) + 1) - view_top_ + 1;
  const int row = std::clamp(leave_row, 1, view_rows);
  ::SetConsoleCursorPosition(out_, COORD{window_.Left, static_cast<short>(window_.Top + row - 1)});
  if (leave_row > view_rows) {
    DWORD written = 0;
    ::WriteConsoleW(out_, L"\n", 1, &written, nullptr);
  }
}

void WindowsTerminal::finish(const console::Screen& screen) {
  if (finished_) return;
  if (out_is_console_) {
    screen_ = &screen;
    // The last view holds the cursor and everything written above it.
    paint(screen, std::max(screen.row(), screen_text::last_nonblank_row(screen)));
    leave_screen(screen);
  } else {
    write_text(screen_text::as_text(screen, screen_text::glyphs(utf8_)));
  }
  finished_ = true;
  Lock lock;
  give_console_back(false);
}

// A failed write (a closed pipe, a full disk) drops this and all later output.
void WindowsTerminal::write_text(const std::string& bytes) {
  size_t done = 0;
  while (!output_broken_ && done < bytes.size()) {
    DWORD written = 0;
    const auto wanted = static_cast<DWORD>(bytes.size() - done);
    if (!::WriteFile(out_, bytes.data() + done, wanted, &written, nullptr) || written == 0) {
      output_broken_ = true;
    }
    done += written;
  }
}

}  // namespace platform::terminal
