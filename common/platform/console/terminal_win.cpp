// The host's side of the terminal on Win32, the one file that knows the
// console: console modes, the control handler, keys from ReadConsoleInputW
// and cells written with WriteConsoleOutputW. Standard input or output that
// is not a console is a stream of keys or a text at the end, as on POSIX.
//
// At the finish the last screen stays in view, the console's cursor at column
// 1 below its text. Ctrl-C, Ctrl-Break, closing the window, exit and the end
// of the backend without give_back() give the console back as the program
// found it: the window's cells, its cursor and the console modes. A resized
// window makes a repaint due; there is no stop to come back from.
#include <io.h>
#include <windows.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/console/console_keys.h"
#include "platform/console/cp437.h"
#include "platform/console/terminal.h"
#include "platform/console/terminal_host.h"
#include "platform/process/fatal_signals.h"

namespace platform::terminal_host {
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

// The rest of the console, which only the backend's thread uses.
struct Console {
  bool in_is_console = false;
  bool in_is_pipe = false;
  bool out_is_console = false;
  bool output_broken = false;
  bool resized = false;                   // a window event since repaint_due()
  std::array<wchar_t, 256> cell_chars{};  // what each cell byte shows
  WORD cell_attributes = 0;               // the console's colours, never changed
  SMALL_RECT window{};                    // the window painted on, in buffer cells
  int leave_row = 1;
  bool leave_below = false;
};
Console g_console;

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

// Ctrl-C, Ctrl-Break, the window closing, or an exit without give_back(): the
// console is given back as the program found it.
void give_console_back_as_found() {
  Lock lock;
  give_console_back(true);
}

// Keys one by one without echo or line editing; processed input stays on, so
// that Ctrl-C still ends the program (ReadConsoleInputW is given no other
// processing). Window events tell of a resize. Keys typed before are kept.
// The bell and the line end at the finish are written as characters.
void enter_raw_modes(DWORD in_mode) {
  if (g_console.in_is_console) {
    DWORD raw = in_mode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                              ENABLE_MOUSE_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT);
    raw |= ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT;
    g_shared.saved_in_mode = in_mode;
    g_shared.in_mode_changed = ::SetConsoleMode(g_shared.in, raw) != 0;
  }
  DWORD out_mode = 0;
  if (g_console.out_is_console && ::GetConsoleMode(g_shared.out, &out_mode)) {
    g_shared.saved_out_mode = out_mode;
    g_shared.out_mode_changed =
        ::SetConsoleMode(g_shared.out, out_mode | ENABLE_PROCESSED_OUTPUT) != 0;
  }
}

// Keys come whole, so the only waits asked for are none (0) and without end.
Read read_console_events(int timeout_ms, std::deque<uint8_t>& keys) {
  DWORD waiting = 0;
  if (timeout_ms == 0 &&
      (!::GetNumberOfConsoleInputEvents(g_shared.in, &waiting) || waiting == 0)) {
    return Read::TimedOut;
  }
  INPUT_RECORD records[kEventChunk];
  DWORD got = 0;
  if (!::ReadConsoleInputW(g_shared.in, records, kEventChunk, &got)) return Read::Ended;
  for (DWORD i = 0; i < got; ++i) {
    if (records[i].EventType == WINDOW_BUFFER_SIZE_EVENT) g_console.resized = true;
    if (records[i].EventType != KEY_EVENT) continue;
    const KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
    const console_keys::KeyEvent event{key.bKeyDown != 0, key.wRepeatCount, key.wVirtualKeyCode,
                                       static_cast<char16_t>(key.uChar.UnicodeChar),
                                       key.dwControlKeyState};
    const std::vector<uint8_t> codes = console_keys::dos_codes(event);
    keys.insert(keys.end(), codes.begin(), codes.end());
  }
  return Read::Data;
}

// A stream of keys has no pauses: it goes on or ends. Without waiting, a pipe
// is read only as far as it holds bytes; a file never waits.
Read read_stream(int timeout_ms, std::string& bytes) {
  if (timeout_ms == 0 && g_console.in_is_pipe) {
    DWORD available = 0;
    if (::PeekNamedPipe(g_shared.in, nullptr, 0, nullptr, &available, nullptr) && available == 0) {
      return Read::TimedOut;
    }
  }
  char buffer[kReadChunk];
  DWORD got = 0;
  if (g_shared.in == INVALID_HANDLE_VALUE ||
      !::ReadFile(g_shared.in, buffer, kReadChunk, &got, nullptr) || got == 0) {
    // The end of a file, a closed pipe (ERROR_BROKEN_PIPE) or a handle that
    // cannot be read.
    return Read::Ended;
  }
  bytes.append(buffer, got);
  return Read::Data;
}

// Under the lock. Blanks the whole window, columns past 80 included, which
// are never written afterwards.
void clear_window() {
  const SMALL_RECT& window = g_console.window;
  const auto width = static_cast<DWORD>(width_of(window));
  for (short row = window.Top; row <= window.Bottom; ++row) {
    DWORD written = 0;
    ::FillConsoleOutputCharacterW(g_shared.out, L' ', width, COORD{window.Left, row}, &written);
    ::FillConsoleOutputAttribute(g_shared.out, g_console.cell_attributes, width,
                                 COORD{window.Left, row}, &written);
  }
}

// Under the lock.
void write_cells(const Cells& row) {
  std::array<CHAR_INFO, console::kColumns> cells;
  for (size_t i = 0; i < row.cells.size(); ++i) {
    cells[i].Char.UnicodeChar = g_console.cell_chars[row.cells[i]];
    cells[i].Attributes = g_console.cell_attributes;
  }
  write_row(g_shared.out, cells.data(), static_cast<short>(g_console.window.Left + row.column - 1),
            static_cast<short>(g_console.window.Top + row.row - 1),
            static_cast<short>(row.cells.size()));
}

void place_console_cursor(int row, int column) {
  ::SetConsoleCursorPosition(g_shared.out,
                             COORD{static_cast<short>(g_console.window.Left + column - 1),
                                   static_cast<short>(g_console.window.Top + row - 1)});
}

}  // namespace

Devices take(int in_fd, int out_fd, bool utf8) {
  const auto in = reinterpret_cast<HANDLE>(_get_osfhandle(in_fd));
  const auto out = reinterpret_cast<HANDLE>(_get_osfhandle(out_fd));
  g_console = {};
  for (unsigned byte = 0; byte < g_console.cell_chars.size(); ++byte) {
    const auto b = static_cast<uint8_t>(byte);
    g_console.cell_chars[byte] = utf8 ? static_cast<wchar_t>(cp437::to_unicode(b))
                                      : static_cast<wchar_t>(cp437::to_ascii(b));
  }
  DWORD in_mode = 0;
  g_console.in_is_console = in != INVALID_HANDLE_VALUE && ::GetConsoleMode(in, &in_mode);
  g_console.in_is_pipe = !g_console.in_is_console && ::GetFileType(in) == FILE_TYPE_PIPE;
  CONSOLE_SCREEN_BUFFER_INFO info;
  g_console.out_is_console =
      out != INVALID_HANDLE_VALUE && ::GetConsoleScreenBufferInfo(out, &info);

  Lock lock;
  g_shared = {};
  g_shared.in = in;
  g_shared.out = out;
  enter_raw_modes(in_mode);
  if (g_console.out_is_console) {
    g_console.cell_attributes = info.wAttributes;
    save_window(out, info);
  }
  g_shared.held = true;
  if (g_console.in_is_console || g_console.out_is_console) {
    fatal_signals::add_hook(give_console_back_as_found);
  }
  static const bool at_exit_registered = std::atexit(give_console_back_as_found) == 0;
  (void)at_exit_registered;
  return {false, g_console.out_is_console};
}

void give_back() {
  Lock lock;
  if (g_shared.held && !g_console.output_broken && g_shared.window_painted) {
    place_console_cursor(g_console.leave_row, 1);
    DWORD written = 0;
    if (g_console.leave_below) ::WriteConsoleW(g_shared.out, L"\n", 1, &written, nullptr);
  }
  give_console_back(false);
}

void release() {
  give_console_back_as_found();
  if (g_console.in_is_console || g_console.out_is_console) {
    fatal_signals::remove_hook(give_console_back_as_found);
  }
}

Read read(int timeout_ms, std::string& bytes, std::deque<uint8_t>& keys) {
  return g_console.in_is_console ? read_console_events(timeout_ms, keys)
                                 : read_stream(timeout_ms, bytes);
}

bool repaint_due() {
  const bool due = g_console.resized;
  g_console.resized = false;
  return due;
}

std::optional<Window> window() {
  Lock lock;
  if (!g_shared.held || g_console.output_broken) return std::nullopt;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!::GetConsoleScreenBufferInfo(g_shared.out, &info)) {
    g_console.output_broken = true;
    return std::nullopt;
  }
  const SMALL_RECT& now = info.srWindow;
  const SMALL_RECT& before = g_console.window;
  const bool moved = now.Left != before.Left || now.Top != before.Top ||
                     now.Right != before.Right || now.Bottom != before.Bottom;
  g_console.window = now;
  return Window{height_of(now), width_of(now), moved};
}

void paint(const Paint& frame) {
  Lock lock;
  if (!g_shared.held) return;
  if (frame.clear) clear_window();
  for (const Cells& row : frame.rows) write_cells(row);
  place_console_cursor(frame.cursor_row, frame.cursor_column);
  if (frame.bell) {
    DWORD written = 0;
    ::WriteConsoleW(g_shared.out, L"\a", 1, &written, nullptr);
  }
  g_shared.window_painted = true;
  g_console.leave_row = frame.leave_row;
  g_console.leave_below = frame.leave_below;
}

// A failed write (a closed pipe, a full disk) drops this and all later output.
bool write_text(std::string_view text) {
  size_t done = 0;
  while (!g_console.output_broken && done < text.size()) {
    DWORD written = 0;
    const auto wanted = static_cast<DWORD>(text.size() - done);
    if (!::WriteFile(g_shared.out, text.data() + done, wanted, &written, nullptr) || written == 0) {
      g_console.output_broken = true;
    }
    done += written;
  }
  return !g_console.output_broken;
}

}  // namespace platform::terminal_host

namespace platform::terminal {

// Windows has no locale codeset to ask: console cells are Unicode, and text
// written at the end is UTF-8.
bool locale_is_utf8() {
  return true;
}

}  // namespace platform::terminal
