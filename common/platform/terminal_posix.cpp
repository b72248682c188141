// The one file that knows the terminal: termios, signals, poll and VT output.
#include "platform/terminal.h"
#include "platform/terminal_host.h"

#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iterator>
#include <string>

#include "platform/cp437.h"
#include "platform/fatal_signals.h"
#include "platform/key_decoder.h"
#include "platform/screen_text.h"
#include "platform/utf8.h"

namespace platform::terminal {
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

// Shows during work between two readings of the clock.
constexpr unsigned kShowsPerClockRead = 256;
// A blank tail of more cells than this is cleared with kClearToEndOfLine.
constexpr int kClearTailMin = 4;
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

// ---- Helpers ----

bool names_utf8(const char* name) {
  if (name == nullptr) return false;
  std::string folded;
  for (const char* p = name; *p != '\0'; ++p) {
    if (*p != '-') folded += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  }
  return folded.find("utf8") != std::string::npos;
}

void append_cursor_position(std::string& out, int row, int column) {
  out += "\x1b[";
  out += std::to_string(row);
  out += ';';
  out += std::to_string(column);
  out += 'H';
}

}  // namespace

bool locale_is_utf8() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string previous = current != nullptr ? current : "C";
  bool utf8 = false;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    utf8 = names_utf8(nl_langinfo(CODESET));
  } else {
    // The locale is not installed: its name still tells the terminal's wish.
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
      const char* value = std::getenv(variable);
      if (value != nullptr && *value != '\0') {
        utf8 = names_utf8(value);
        break;
      }
    }
  }
  std::setlocale(LC_CTYPE, previous.c_str());
  return utf8;
}

class PosixTerminal final : public TerminalBackend::Impl {
 public:
  PosixTerminal(int in_fd, int out_fd, Charset charset);
  ~PosixTerminal() override;
  PosixTerminal(const PosixTerminal&) = delete;
  PosixTerminal& operator=(const PosixTerminal&) = delete;

  bool wait_for_input() override;
  bool key_waiting() override;
  uint8_t take_key() override;
  void show(const console::Screen& screen, bool urgent) override;
  void finish(const console::Screen& screen) override;

 private:
  using Row = std::array<uint8_t, console::kColumns>;
  enum class ReadResult { Data, TimedOut, Ended };

  // Input.
  void decode_pending(bool input_may_continue);
  ReadResult read_input(int timeout_ms);

  // Output.
  void handle_signal_flags();
  void query_size();
  void paint(const console::Screen& screen, int anchor_row);
  void paint_row(std::string& out, const console::Screen& screen, int model_row, int view_row);
  void place_cursor(std::string& out, int view_row, int column);
  void append_cell(std::string& out, uint8_t byte) const { out += glyphs_[byte]; }
  void update_leave_sequence(int view_row, int view_rows);
  void write_all(const std::string& bytes);

  int in_fd_;
  int out_fd_;
  key_decoder::Encoding encoding_;
  bool in_is_tty_;
  bool out_is_tty_;
  bool input_ended_ = false;
  bool finished_ = false;
  bool output_broken_ = false;
  std::string pending_;  // bytes read and not yet decoded
  std::deque<uint8_t> keys_;

  screen_text::Glyphs glyphs_;               // how each cell byte is written
  const console::Screen* screen_ = nullptr;  // the last screen shown, for repaints
  bool needs_clear_ = true;
  bool painted_ = false;
  uint64_t painted_version_ = 0;
  unsigned bells_rung_ = 0;
  std::chrono::steady_clock::time_point next_paint_{};
  int term_rows_ = console::kRows;
  int term_columns_ = console::kColumns;
  int view_top_ = 1;                         // the model row on the terminal's first row
  std::array<Row, console::kRows> shown_{};  // what the terminal's rows show
  int cursor_row_ = 0;                       // where the terminal's cursor is; 0 when not known
  unsigned shows_since_clock_ = kShowsPerClockRead;  // the first show reads the clock
  int cursor_column_ = 0;
};

std::unique_ptr<TerminalBackend::Impl> make_terminal(int in_fd, int out_fd, Charset charset) {
  return std::make_unique<PosixTerminal>(in_fd, out_fd, charset);
}

PosixTerminal::PosixTerminal(int in_fd, int out_fd, Charset charset)
    : in_fd_(in_fd),
      out_fd_(out_fd),
      in_is_tty_(isatty(in_fd) == 1),
      out_is_tty_(isatty(out_fd) == 1) {
  const bool utf8 =
      charset == Charset::Utf8 || (charset == Charset::FromLocale && locale_is_utf8());
  encoding_ = utf8 ? key_decoder::Encoding::Utf8 : key_decoder::Encoding::Bytes;
  glyphs_ = screen_text::glyphs(utf8);
  g_shared.raw_active = 0;
  g_shared.screen_active = 0;
  g_shared.leave_length = 0;
  g_shared.resumed = 0;
  g_shared.resized = 0;
  g_shared.out_fd = out_fd;
  install_signal_handlers(in_is_tty_ || out_is_tty_);
  static const bool at_exit_registered = std::atexit(give_terminal_back_at_exit) == 0;
  (void)at_exit_registered;
  if (in_is_tty_) enter_raw_mode(in_fd);
  if (out_is_tty_) query_size();
}

PosixTerminal::~PosixTerminal() {
  // Without finish(), as when an exception ends the program: the terminal is
  // given back as a signal would give it.
  if (!finished_) give_terminal_back();
  g_shared.screen_active = 0;
  leave_raw_mode();
  restore_signal_handlers();
}

// ---- Keys ----

bool PosixTerminal::wait_for_input() {
  while (keys_.empty()) {
    decode_pending(!input_ended_);
    if (!keys_.empty()) break;
    if (input_ended_) return false;
    // On a terminal, bytes left over are the start of a sequence: wait only a
    // moment for its rest. A stream of keys has no such pauses; it continues
    // or ends.
    const bool sequence_started = in_is_tty_ && !pending_.empty();
    if (read_input(sequence_started ? kEscTimeoutMs : -1) == ReadResult::TimedOut) {
      decode_pending(false);
    }
  }
  return true;
}

bool PosixTerminal::key_waiting() {
  if (keys_.empty() && !input_ended_) {
    read_input(0);
    decode_pending(!input_ended_);
    while (keys_.empty() && !pending_.empty() && in_is_tty_ && !input_ended_) {
      if (read_input(kEscTimeoutMs) == ReadResult::TimedOut) {
        decode_pending(false);
      } else {
        decode_pending(!input_ended_);
      }
    }
  }
  if (input_ended_) decode_pending(false);
  return !keys_.empty() || input_ended_;
}

uint8_t PosixTerminal::take_key() {
  if (keys_.empty() && !wait_for_input()) return keys::kEsc;
  const uint8_t key = keys_.front();
  keys_.pop_front();
  return key;
}

void PosixTerminal::decode_pending(bool input_may_continue) {
  while (!pending_.empty()) {
    const auto decoded = key_decoder::decode_key(pending_, input_may_continue, encoding_);
    if (decoded.incomplete || decoded.consumed == 0) return;
    keys_.insert(keys_.end(), decoded.codes.begin(), decoded.codes.end());
    pending_.erase(0, decoded.consumed);
  }
}

// Waits up to `timeout_ms` (-1: without end) for input and appends one read's
// bytes to pending_. Signals that arrive meanwhile are handled (a resized or
// resumed terminal is repainted) and the wait goes on.
PosixTerminal::ReadResult PosixTerminal::read_input(int timeout_ms) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeout_ms, 0));
  for (;;) {
    handle_signal_flags();
    int wait_ms = -1;
    if (timeout_ms >= 0) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      wait_ms = static_cast<int>(std::max<long long>(left.count(), 0));
    }
    pollfd input{in_fd_, POLLIN, 0};
    const int ready = poll(&input, 1, wait_ms);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) return ReadResult::TimedOut;
    char buffer[kReadChunk];
    const ssize_t n = ready < 0 ? -1 : read(in_fd_, buffer, sizeof buffer);
    if (n > 0) {
      pending_.append(buffer, static_cast<size_t>(n));
      return ReadResult::Data;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    // End of data, a hung-up terminal (EIO) or a descriptor that cannot be read.
    input_ended_ = true;
    return ReadResult::Ended;
  }
}

// ---- Painting ----

void PosixTerminal::show(const console::Screen& screen, bool urgent) {
  if (!out_is_tty_ || finished_) return;
  screen_ = &screen;
  if (g_shared.resized || g_shared.resumed) handle_signal_flags();
  if (painted_ && screen.version() == painted_version_) return;
  if (!urgent) {
    // Output during work comes several times a packet; the clock is read at
    // one of every kShowsPerClockRead of them only.
    if (++shows_since_clock_ < kShowsPerClockRead) return;
    shows_since_clock_ = 0;
    if (std::chrono::steady_clock::now() < next_paint_) return;
  }
  paint(screen, screen.row());
}

void PosixTerminal::handle_signal_flags() {
  if (!g_shared.resized && !g_shared.resumed) return;
  if (g_shared.resized) query_size();
  g_shared.resized = 0;
  g_shared.resumed = 0;
  if (!out_is_tty_ || finished_) return;
  needs_clear_ = true;
  if (painted_ && screen_ != nullptr) paint(*screen_, screen_->row());
}

void PosixTerminal::query_size() {
  winsize size{};
  if (ioctl(out_fd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    term_rows_ = size.ws_row;
    term_columns_ = size.ws_col;
  } else {
    term_rows_ = console::kRows;
    term_columns_ = console::kColumns;
  }
}

// Brings the terminal up to date with the screen, sending only the cells that
// changed. The view holds `anchor_row`: on a terminal of fewer than 25 rows it
// slides down as far as that row needs.
void PosixTerminal::paint(const console::Screen& screen, int anchor_row) {
  std::string out;
  if (needs_clear_) {
    out += kClearScreen;
    out += kAutowrapOff;
    for (auto& row : shown_) row.fill(' ');
    cursor_row_ = 1;
    cursor_column_ = 1;
    needs_clear_ = false;
  }
  const int view_rows = std::min(term_rows_, console::kRows);
  view_top_ = std::max(1, anchor_row - view_rows + 1);
  const int width = std::min(term_columns_, console::kColumns);
  bool cursor_hidden = false;
  for (int view_row = 1; view_row <= view_rows; ++view_row) {
    const int model_row = view_top_ + view_row - 1;
    const Row& shown = shown_[view_row - 1];
    bool same = true;
    for (int column = 1; column <= width && same; ++column) {
      same = screen.cell(column, model_row) == shown[column - 1];
    }
    if (same) continue;
    if (!cursor_hidden) out += kHideCursor;
    cursor_hidden = true;
    paint_row(out, screen, model_row, view_row);
  }
  const int cursor_view_row = std::clamp(screen.row() - view_top_ + 1, 1, view_rows);
  place_cursor(out, cursor_view_row, std::min(screen.column(), term_columns_));
  if (cursor_hidden) out += kShowCursor;
  if (screen.bells() > bells_rung_) out += kBell;
  bells_rung_ = screen.bells();
  write_all(out);
  painted_ = true;
  g_shared.screen_active = 1;
  painted_version_ = screen.version();
  next_paint_ = std::chrono::steady_clock::now() + kPaintInterval;
  // The shell goes on at the first row below all text, or at the cursor's
  // row when that is lower and still empty, so a finished screen stays whole.
  const int leave_row =
      std::max(screen.row(), screen_text::last_nonblank_row(screen) + 1) - view_top_ + 1;
  update_leave_sequence(std::max(leave_row, 1), view_rows);
}

// Writes the changed span of one row; a blank tail is cleared in one go.
void PosixTerminal::paint_row(std::string& out, const console::Screen& screen, int model_row,
                              int view_row) {
  Row& shown = shown_[view_row - 1];
  const int width = std::min(term_columns_, console::kColumns);
  auto wanted = [&](int column) { return screen.cell(column, model_row); };
  int first = 1;
  while (first <= width && wanted(first) == shown[first - 1]) ++first;
  int last = width;
  while (last > first && wanted(last) == shown[last - 1]) --last;
  int text_end = last;  // the last column written as text
  while (text_end >= first && wanted(text_end) == ' ') --text_end;
  // Clearing to the end of the line blanks the columns after `last` too, so
  // only a row that is blank there is cleared.
  bool blank_after = true;
  for (int column = last + 1; column <= width && blank_after; ++column) {
    blank_after = wanted(column) == ' ';
  }
  const bool clear_tail = blank_after && last - text_end >= kClearTailMin;
  if (!clear_tail) text_end = last;
  place_cursor(out, view_row, first);
  for (int column = first; column <= text_end; ++column) append_cell(out, wanted(column));
  // Columns past 80 were blanked by the first clear and are never written, so
  // clearing to the terminal's right edge blanks only what the model blanks.
  if (clear_tail) out += kClearToEndOfLine;
  for (int column = first; column <= width; ++column) shown[column - 1] = wanted(column);
  // A glyph the terminal shows wider than one cell would move the cursor
  // elsewhere; the next position is sent rather than assumed.
  cursor_row_ = 0;
}

void PosixTerminal::place_cursor(std::string& out, int view_row, int column) {
  if (view_row == cursor_row_ && column == cursor_column_) return;
  append_cursor_position(out, view_row, column);
  cursor_row_ = view_row;
  cursor_column_ = column;
}

// The sequence the signal handlers and finish() use to leave the screen:
// column 1 of terminal row `view_row`, scrolling once when that lies below the
// last of the `view_rows`.
void PosixTerminal::update_leave_sequence(int view_row, int view_rows) {
  std::string leave;
  append_cursor_position(leave, std::min(view_row, view_rows), 1);
  if (view_row > view_rows) leave += "\r\n";
  g_shared.leave_length = 0;
  const size_t length = std::min(leave.size(), sizeof g_shared.leave);
  std::memcpy(g_shared.leave, leave.data(), length);
  g_shared.leave_length = static_cast<sig_atomic_t>(length);
}

void PosixTerminal::finish(const console::Screen& screen) {
  if (finished_) return;
  if (out_is_tty_) {
    screen_ = &screen;
    handle_signal_flags();
    // The last view holds the cursor and everything written above it.
    const int anchor = std::max(screen.row(), screen_text::last_nonblank_row(screen));
    paint(screen, anchor);
    std::string out(g_shared.leave, static_cast<size_t>(g_shared.leave_length));
    out += kAutowrapOn;
    out += kShowCursor;
    g_shared.screen_active = 0;
    write_all(out);
  } else {
    write_all(screen_text::as_text(screen, glyphs_));
  }
  finished_ = true;
  leave_raw_mode();
}

// A failed output (a closed terminal, EIO, a full disk) drops this and all
// later output; a stalled one drops this write and repaints in full next time.
void PosixTerminal::write_all(const std::string& bytes) {
  size_t done = 0;
  while (!output_broken_ && done < bytes.size()) {
    const ssize_t n = write(out_fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd output{out_fd_, POLLOUT, 0};
      const int ready = poll(&output, 1, kWriteStallMs);
      if (ready == 0 || (ready < 0 && errno != EINTR)) {
        needs_clear_ = true;
        return;
      }
    } else {
      output_broken_ = true;
    }
  }
}

}  // namespace platform::terminal
