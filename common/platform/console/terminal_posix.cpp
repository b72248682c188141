// The host's side of the terminal on POSIX, the one file that knows the
// terminal: termios, signals, poll and VT output.
//
// Giving the terminal back leaves the last screen in view, the cursor at
// column 1 below its text, autowrap and the cursor shown again, and the modes
// as they were. A fatal signal, exit and the end of the backend without
// give_back() give it back so before the signal's default action; Ctrl-Z gives
// it back while the program is stopped, and resuming or resizing makes a
// repaint due. SIGPIPE is ignored from take() to release(), so that a closed
// output shows as a failed write.
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "platform/console/console.h"
#include "platform/console/screen_text.h"
#include "platform/console/terminal.h"
#include "platform/console/terminal_host.h"
#include "platform/process/fatal_signals.h"

namespace platform::terminal_host {
namespace {

// Every sequence sent to the terminal: ECMA-48 and two DEC private modes.
constexpr char kClearScreen[] = "\x1b[H\x1b[2J";  // cursor home, erase display
constexpr char kClearToEndOfLine[] = "\x1b[K";
constexpr char kAutowrapOff[] = "\x1b[?7l";  // so a narrow terminal clips rows
constexpr char kAutowrapOn[] = "\x1b[?7h";
constexpr char kHideCursor[] = "\x1b[?25l";
constexpr char kShowCursor[] = "\x1b[?25h";
constexpr char kBell = '\a';
// Cursor position: ESC [ row ; column H, written by append_cursor_position.

// A blank tail of at least this many cells is cleared with kClearToEndOfLine.
constexpr size_t kClearTailMin = 4;
constexpr size_t kReadChunk = 256;
// A write that cannot go on for this long is dropped.
constexpr int kWriteStallMs = 1000;

// SIGXFSZ is the file service's own; the terminal leaves it alone.
constexpr int kOtherSignals[] = {SIGTSTP, SIGCONT, SIGWINCH, SIGPIPE};

// ---- Terminal state shared with the signal handlers ----
// Plain data and sig_atomic_t flags only; the handlers call nothing but
// async-signal-safe functions (write, tcsetattr, sigaction, sigprocmask, raise).
struct Shared {
  volatile sig_atomic_t raw_active = 0;     // tty_fd is in raw mode
  volatile sig_atomic_t screen_active = 0;  // out_fd has been painted on
  int tty_fd = -1;
  int out_fd = -1;
  termios saved{};
  termios raw{};
  // Puts the terminal's cursor on the row below the painted screen.
  char leave[32] = {};
  volatile sig_atomic_t leave_length = 0;
  volatile sig_atomic_t resumed = 0;
  volatile sig_atomic_t resized = 0;
};
Shared g_shared;

struct sigaction g_previous_other[std::size(kOtherSignals)];

// The rest of the terminal, which the signal handlers never touch.
struct Terminal {
  int in_fd = -1;
  bool output_broken = false;
  bool write_dropped = false;  // what the terminal shows is not known
  int rows = console::kRows;
  int columns = console::kColumns;
  int cursor_row = 0;  // where the terminal's cursor is; 0 when not known
  int cursor_column = 0;
  screen_text::Glyphs glyphs;  // how each cell byte is written
};
Terminal g_terminal;

void write_fully(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    size -= static_cast<size_t>(n);
  }
}

// Async-signal-safe: cursor below the screen, autowrap and cursor back on, the
// saved terminal modes.
void give_terminal_back() {
  if (g_shared.screen_active) {
    const int length = g_shared.leave_length;
    if (length > 0) write_fully(g_shared.out_fd, g_shared.leave, static_cast<size_t>(length));
    write_fully(g_shared.out_fd, kAutowrapOn, sizeof kAutowrapOn - 1);
    write_fully(g_shared.out_fd, kShowCursor, sizeof kShowCursor - 1);
  }
  if (g_shared.raw_active) tcsetattr(g_shared.tty_fd, TCSAFLUSH, &g_shared.saved);
}

// Async-signal-safe: raw mode again after a stop, and a repaint asked for.
// Keys typed meanwhile stay to be read.
void take_terminal_again() {
  if (g_shared.raw_active) tcsetattr(g_shared.tty_fd, TCSADRAIN, &g_shared.raw);
  g_shared.resumed = 1;
}

void set_handler(int signal_number, void (*handler)(int), int flags, struct sigaction* previous) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(signal_number, &action, previous);
}

void on_stop(int) {
  const int saved_errno = errno;
  give_terminal_back();
  signal(SIGTSTP, SIG_DFL);
  sigset_t stop_signal;
  sigemptyset(&stop_signal);
  sigaddset(&stop_signal, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop_signal, nullptr);
  raise(SIGTSTP);  // stops here until SIGCONT
  set_handler(SIGTSTP, on_stop, SA_RESTART, nullptr);
  take_terminal_again();
  errno = saved_errno;
}

void on_continue(int) {
  const int saved_errno = errno;
  take_terminal_again();
  errno = saved_errno;
}

void on_resize(int) {
  g_shared.resized = 1;
}

void give_terminal_back_at_exit() {
  give_terminal_back();
}

void install_signal_handlers(bool terminal) {
  // The signals that end the program give the terminal back first.
  if (terminal) fatal_signals::add_hook(give_terminal_back);
  void (*handlers[])(int) = {on_stop, on_continue, on_resize, SIG_IGN};
  static_assert(std::size(handlers) == std::size(kOtherSignals));
  for (size_t i = 0; i < std::size(kOtherSignals); ++i) {
    sigaction(kOtherSignals[i], nullptr, &g_previous_other[i]);
    if (terminal || handlers[i] == SIG_IGN) {
      set_handler(kOtherSignals[i], handlers[i], SA_RESTART, nullptr);
    }
  }
}

void restore_signal_handlers() {
  fatal_signals::remove_hook(give_terminal_back);
  for (size_t i = 0; i < std::size(kOtherSignals); ++i) {
    sigaction(kOtherSignals[i], &g_previous_other[i], nullptr);
  }
}

// ---- Raw mode ----

void enter_raw_mode(int fd) {
  termios saved{};
  if (tcgetattr(fd, &saved) != 0) return;
  termios raw = saved;
  // Bytes arrive as typed: no CR to LF, no stripped eighth bit, no XON/XOFF.
  raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON);
  raw.c_cflag |= CS8;
  // No echo, no line editing; ISIG stays so Ctrl-C, Ctrl-\ and Ctrl-Z keep
  // their signals. Output processing stays too, so others' messages on the
  // terminal still begin their lines at the left.
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN);
  // VMIN=1, VTIME=0: a read waits for one byte. A lone Esc is told from a key's
  // sequence by polling kEscTimeoutMs for the rest.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  g_shared.tty_fd = fd;
  g_shared.saved = saved;
  g_shared.raw = raw;
  // TCSADRAIN, not TCSAFLUSH: keys typed while the program started are kept.
  if (tcsetattr(fd, TCSADRAIN, &raw) == 0) g_shared.raw_active = 1;
}

void leave_raw_mode() {
  if (!g_shared.raw_active) return;
  g_shared.raw_active = 0;
  tcsetattr(g_shared.tty_fd, TCSAFLUSH, &g_shared.saved);
}

// ---- Output ----

void query_size() {
  winsize size{};
  if (ioctl(g_shared.out_fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    g_terminal.rows = size.ws_row;
    g_terminal.columns = size.ws_col;
  } else {
    g_terminal.rows = console::kRows;
    g_terminal.columns = console::kColumns;
  }
}

void append_cursor_position(std::string& out, int row, int column) {
  out += "\x1b[";
  out += std::to_string(row);
  out += ';';
  out += std::to_string(column);
  out += 'H';
}

void place_cursor(std::string& out, int row, int column) {
  if (row == g_terminal.cursor_row && column == g_terminal.cursor_column) return;
  append_cursor_position(out, row, column);
  g_terminal.cursor_row = row;
  g_terminal.cursor_column = column;
}

// Writes one row's changed cells; a blank tail is cleared in one go.
void append_cells(std::string& out, const Cells& row) {
  size_t text = row.cells.size();  // the cells written as text
  while (text > 0 && row.cells[text - 1] == ' ') --text;
  const bool clear_tail = row.rest_blank && row.cells.size() - text >= kClearTailMin;
  if (!clear_tail) text = row.cells.size();
  place_cursor(out, row.row, row.column);
  for (size_t i = 0; i < text; ++i) out += g_terminal.glyphs[row.cells[i]];
  // Columns past 80 were blanked by the first clear and are never written, so
  // clearing to the terminal's right edge blanks only what the model blanks.
  if (clear_tail) out += kClearToEndOfLine;
  // A glyph the terminal shows wider than one cell would move the cursor
  // elsewhere; the next position is sent rather than assumed.
  g_terminal.cursor_row = 0;
}

// The sequence the signal handlers and give_back() use to leave the screen.
void set_leave_sequence(int row, bool below) {
  std::string leave;
  append_cursor_position(leave, row, 1);
  if (below) leave += "\r\n";
  g_shared.leave_length = 0;
  const size_t length = std::min(leave.size(), sizeof g_shared.leave);
  std::memcpy(g_shared.leave, leave.data(), length);
  g_shared.leave_length = static_cast<sig_atomic_t>(length);
}

// A failed output (a closed terminal, EIO, a full disk) drops this and all
// later output; a stalled one drops this write, and the next paint is afresh.
void write_all(std::string_view bytes) {
  size_t done = 0;
  while (!g_terminal.output_broken && done < bytes.size()) {
    const ssize_t n = write(g_shared.out_fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd output{g_shared.out_fd, POLLOUT, 0};
      const int ready = poll(&output, 1, kWriteStallMs);
      if (ready == 0 || (ready < 0 && errno != EINTR)) {
        g_terminal.write_dropped = true;
        return;
      }
    } else {
      g_terminal.output_broken = true;
    }
  }
}

bool names_utf8(const char* name) {
  if (name == nullptr) return false;
  std::string folded;
  for (const char* p = name; *p != '\0'; ++p) {
    if (*p != '-') folded += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  }
  return folded.find("utf8") != std::string::npos;
}

}  // namespace

Devices take(int in_fd, int out_fd, bool utf8) {
  const bool in_is_tty = isatty(in_fd) == 1;
  const bool out_is_tty = isatty(out_fd) == 1;
  g_terminal = {};
  g_terminal.in_fd = in_fd;
  g_terminal.glyphs = screen_text::glyphs(utf8);
  g_shared.raw_active = 0;
  g_shared.screen_active = 0;
  g_shared.leave_length = 0;
  g_shared.resumed = 0;
  g_shared.resized = 0;
  g_shared.out_fd = out_fd;
  install_signal_handlers(in_is_tty || out_is_tty);
  static const bool at_exit_registered = std::atexit(give_terminal_back_at_exit) == 0;
  (void)at_exit_registered;
  if (in_is_tty) enter_raw_mode(in_fd);
  if (out_is_tty) query_size();
  return {in_is_tty, out_is_tty};
}

void give_back() {
  if (g_shared.screen_active) {
    std::string out(g_shared.leave, static_cast<size_t>(g_shared.leave_length));
    out += kAutowrapOn;
    out += kShowCursor;
    g_shared.screen_active = 0;
    write_all(out);
  }
  leave_raw_mode();
}

void release() {
  give_terminal_back();  // nothing is left to give back after give_back()
  g_shared.screen_active = 0;
  leave_raw_mode();
  restore_signal_handlers();
}

Read read(int timeout_ms, std::string& bytes, std::deque<uint8_t>&) {
  pollfd input{g_terminal.in_fd, POLLIN, 0};
  const int ready = poll(&input, 1, timeout_ms);
  if (ready < 0 && errno == EINTR) return Read::Interrupted;
  if (ready == 0) return Read::TimedOut;
  char buffer[kReadChunk];
  const ssize_t n = ready < 0 ? -1 : ::read(g_terminal.in_fd, buffer, sizeof buffer);
  if (n > 0) {
    bytes.append(buffer, static_cast<size_t>(n));
    return Read::Data;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
    return Read::Interrupted;
  }
  // End of data, a hung-up terminal (EIO) or a descriptor that cannot be read.
  return Read::Ended;
}

bool repaint_due() {
  if (!g_shared.resized && !g_shared.resumed) return false;
  if (g_shared.resized) query_size();
  g_shared.resized = 0;
  g_shared.resumed = 0;
  return true;
}

std::optional<Window> window() {
  const Window now{g_terminal.rows, g_terminal.columns, g_terminal.write_dropped};
  g_terminal.write_dropped = false;
  return now;
}

// The whole paint in one write, the cursor hidden while rows are written.
void paint(const Paint& frame) {
  std::string out;
  if (frame.clear) {
    out += kClearScreen;
    out += kAutowrapOff;
    g_terminal.cursor_row = 1;
    g_terminal.cursor_column = 1;
  }
  if (!frame.rows.empty()) out += kHideCursor;
  for (const Cells& row : frame.rows) append_cells(out, row);
  place_cursor(out, frame.cursor_row, frame.cursor_column);
  if (!frame.rows.empty()) out += kShowCursor;
  if (frame.bell) out += kBell;
  write_all(out);
  g_shared.screen_active = 1;
  set_leave_sequence(frame.leave_row, frame.leave_below);
}

bool write_text(std::string_view text) {
  write_all(text);
  return !g_terminal.output_broken && !g_terminal.write_dropped;
}

}  // namespace platform::terminal_host

namespace platform::terminal {

bool locale_is_utf8() {
  // The name setlocale(LC_CTYPE, "") would take. Loading a locale reads a few
  // files, a fair part of a small run's start; the name alone answers when it
  // is the C locale's, which is ASCII, and when it says UTF-8: the locale
  // says so too when it is installed, and its name decides when it is not.
  const char* name = nullptr;
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') {
      name = value;
      break;
    }
  }
  if (name == nullptr || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0) {
    return false;
  }
  if (terminal_host::names_utf8(name)) return true;
  // A name that does not say UTF-8 may still be a UTF-8 locale's; one that
  // is not installed keeps its name's answer, no.
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string previous = current != nullptr ? current : "C";
  bool utf8 = false;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    utf8 = terminal_host::names_utf8(nl_langinfo(CODESET));
  }
  std::setlocale(LC_CTYPE, previous.c_str());
  return utf8;
}

}  // namespace platform::terminal
