// The terminal backend driven through a pseudo-terminal and through pipes. The
// output on a pty is replayed on a small VT screen, so that what the terminal
// would show can be compared with the console's screen model.
#include "platform/console/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/console/console.h"
#include "platform/console/cp437.h"
#include "platform/console/utf8.h"
#include "platform/process/program_end.h"
#include "support/screen_rows.h"

namespace {

namespace console = platform::console;
namespace cp437 = platform::cp437;
namespace terminal = platform::terminal;
using platform::program_end::RuntimeError;

using console::Console;
using terminal::Charset;
using terminal::TerminalBackend;

// ---- A pseudo-terminal whose master side the test holds ----

class Pty {
 public:
  Pty(int rows, int columns) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
      ADD_FAILURE() << "no pseudo-terminal";
      return;
    }
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    resize(rows, columns);
  }
  ~Pty() {
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  int slave() const { return slave_; }
  int master() const { return master_; }
  void close_master() {
    close(master_);
    master_ = -1;
  }

  void resize(int rows, int columns) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ioctl(master_, TIOCSWINSZ, &size);
  }

  void type(std::string_view keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  // What the program has written so far and is there to be read now.
  std::string drain() {
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = read(master_, buffer, sizeof buffer)) > 0) out.append(buffer, n);
    return out;
  }

  // Reads until nothing more has come for `quiet_ms`.
  std::string drain_until_quiet(int quiet_ms = 100) {
    std::string out;
    pollfd p{master_, POLLIN, 0};
    while (poll(&p, 1, quiet_ms) > 0) {
      const std::string more = drain();
      if (more.empty()) break;
      out += more;
    }
    return out;
  }

  // Reads until `wanted` appears in what was read, for at most two seconds.
  std::string drain_until(std::string_view wanted) {
    std::string out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (out.find(wanted) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 50) > 0) out += drain();
    }
    return out;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
};

// ---- A VT screen that knows just the sequences a plain painter needs ----

class VtScreen {
 public:
  VtScreen(int rows, int columns)
      : rows_(rows), columns_(columns), cells_(rows, std::u32string(columns, U' ')) {}

  void feed(std::string_view bytes) {
    pending_ += bytes;
    size_t i = 0;
    while (i < pending_.size()) {
      const size_t used = step(i);
      if (used == 0) break;
      i += used;
    }
    pending_.erase(0, i);
  }

  // Row `row` (from 1) as UTF-8, trailing blanks left out.
  std::string row(int row) const {
    std::string out;
    for (char32_t c : cells_[row - 1]) platform::utf8::append(out, c);
    out.erase(out.find_last_not_of(' ') + 1);
    return out;
  }
  int cursor_row() const { return row_; }
  int cursor_column() const { return column_; }
  int bells() const { return bells_; }

 private:
  size_t step(size_t i) {
    const auto c = static_cast<uint8_t>(pending_[i]);
    if (c == 0x1b) return escape(i);
    if (c >= 0x80) return utf8(i);
    if (c >= 0x20 && c < 0x7f) {
      put(c);
    } else if (c == '\r') {
      column_ = 1;
      wrap_pending_ = false;
    } else if (c == '\n') {
      line_feed();
    } else if (c == '\a') {
      ++bells_;
    } else {
      ADD_FAILURE() << "unexpected control byte " << static_cast<int>(c);
    }
    return 1;
  }

  size_t escape(size_t i) {
    if (i + 1 >= pending_.size()) return 0;
    if (pending_[i + 1] != '[') {
      ADD_FAILURE() << "not a CSI sequence";
      return 2;
    }
    size_t j = i + 2;
    while (j < pending_.size() && pending_[j] >= 0x30 && pending_[j] <= 0x3f) ++j;
    if (j >= pending_.size()) return 0;
    csi(pending_.substr(i + 2, j - i - 2), pending_[j]);
    return j - i + 1;
  }

  void csi(const std::string& parameters, char final_byte) {
    if (!parameters.empty() && parameters[0] == '?') {
      const bool set = final_byte == 'h';
      if (parameters == "?7" && (set || final_byte == 'l')) {
        autowrap_ = set;
      } else if (parameters != "?25" || (!set && final_byte != 'l')) {
        ADD_FAILURE() << "unexpected private mode " << parameters << final_byte;
      }
      return;
    }
    wrap_pending_ = false;
    if (final_byte == 'H') {
      int row = 1;
      int column = 1;
      if (!parameters.empty()) std::sscanf(parameters.c_str(), "%d;%d", &row, &column);
      row_ = std::clamp(row, 1, rows_);
      column_ = std::clamp(column, 1, columns_);
    } else if (final_byte == 'J' && parameters == "2") {
      for (auto& r : cells_) r.assign(columns_, U' ');
    } else if (final_byte == 'K' && parameters.empty()) {
      for (int column = column_; column <= columns_; ++column) cells_[row_ - 1][column - 1] = U' ';
    } else {
      ADD_FAILURE() << "unexpected sequence ESC [ " << parameters << final_byte;
    }
  }

  size_t utf8(size_t i) {
    const auto lead = static_cast<uint8_t>(pending_[i]);
    const size_t length = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : 2;
    if (i + length > pending_.size()) return 0;
    char32_t c = lead & (0x3f >> (length - 1));
    for (size_t k = 1; k < length; ++k) c = (c << 6) | (pending_[i + k] & 0x3f);
    put(c);
    return length;
  }

  void put(char32_t c) {
    if (wrap_pending_) {
      wrap_pending_ = false;
      column_ = 1;
      line_feed();
    }
    cells_[row_ - 1][column_ - 1] = c;
    if (column_ < columns_) {
      ++column_;
    } else {
      wrap_pending_ = autowrap_;
    }
  }

  void line_feed() {
    if (row_ < rows_) {
      ++row_;
      return;
    }
    cells_.erase(cells_.begin());
    cells_.emplace_back(columns_, U' ');
  }

  int rows_;
  int columns_;
  std::vector<std::u32string> cells_;
  std::string pending_;
  int row_ = 1;
  int column_ = 1;
  bool autowrap_ = true;
  bool wrap_pending_ = false;
  int bells_ = 0;
};

// A model row as the terminal should show it: Unicode, cut to `columns`.
std::string expected_row(const console::Screen& screen, int row, int columns) {
  std::string text = cp437::to_utf8(screen.row_text(row).substr(0, columns));
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

bool same_modes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

termios modes_of(int fd) {
  termios modes{};
  EXPECT_EQ(tcgetattr(fd, &modes), 0);
  return modes;
}

// Asks until a key waits, for at most two seconds: bytes written to a pty's
// master reach its slave a moment later.
bool key_waiting_soon(TerminalBackend& backend) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (!backend.key_waiting()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    usleep(1000);
  }
  return true;
}

std::vector<uint8_t> take_keys(TerminalBackend& backend, size_t count) {
  std::vector<uint8_t> keys;
  while (keys.size() < count && backend.wait_for_input()) keys.push_back(backend.take_key());
  return keys;
}

// ---- Locale ----

// Sets the locale variables for its lifetime and puts the old values back.
class LocaleVariables {
 public:
  LocaleVariables(const char* lc_all, const char* lc_ctype, const char* lang) {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      saved_.push_back(value != nullptr ? std::optional<std::string>(value) : std::nullopt);
    }
    set("LC_ALL", lc_all);
    set("LC_CTYPE", lc_ctype);
    set("LANG", lang);
  }
  ~LocaleVariables() {
    for (size_t i = 0; i < std::size(kNames); ++i) {
      set(kNames[i], saved_[i] ? saved_[i]->c_str() : nullptr);
    }
  }

 private:
  static void set(const char* name, const char* value) {
    if (value == nullptr) {
      unsetenv(name);
    } else {
      setenv(name, value, 1);
    }
  }
  static constexpr const char* kNames[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  std::vector<std::optional<std::string>> saved_;
};

TEST(Terminal, Utf8FromTheLocale) {
  struct Row {
    const char* lc_all;
    const char* lc_ctype;
    const char* lang;
    bool utf8;
  };
  // The xx_XX locales are installed nowhere: their names decide.
  const Row rows[] = {
      {nullptr, nullptr, nullptr, false},
      {nullptr, nullptr, "C", false},
      {nullptr, nullptr, "C.UTF-8", true},
      {nullptr, nullptr, "xx_XX.UTF-8", true},
      {nullptr, nullptr, "xx_XX.utf8", true},
      {nullptr, nullptr, "xx_XX.ISO-8859-1", false},
      {"", "", "xx_XX.Utf-8", true},
      {nullptr, "xx_XX.UTF-8", "C", true},
      {"xx_XX.ISO-8859-1", "xx_XX.UTF-8", "xx_XX.UTF-8", false},
      {"C", nullptr, "xx_XX.UTF-8", false},
  };
  const std::string before = std::setlocale(LC_CTYPE, nullptr);
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.lc_all ? row.lc_all : "-") + " " +
                 (row.lc_ctype ? row.lc_ctype : "-") + " " + (row.lang ? row.lang : "-"));
    LocaleVariables variables(row.lc_all, row.lc_ctype, row.lang);
    EXPECT_EQ(terminal::locale_is_utf8(), row.utf8);
    EXPECT_EQ(std::setlocale(LC_CTYPE, nullptr), before);  // the process locale is left alone
  }
}

// ---- Keys ----

TEST(Terminal, KeysThroughPty) {
  struct Row {
    const char* name;
    std::string_view typed;
    std::vector<uint8_t> keys;
  };
  const Row rows[] = {
      {"up", "\x1b[A", {0, 72}},       {"f9", "\x1b[20~", {0, 67}},
      {"delete", "\x1b[3~", {0, 83}},  {"enter", "\r", {13}},
      {"del key", "\x7f", {8}},        {"esc esc", "\x1b\x1b[B", {27, 0, 80}},
      {"e acute", "\xc3\xa9", {0x82}},
  };
  Pty pty(25, 80);
  TerminalBackend backend(pty.slave(), pty.slave(), Charset::Utf8);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    pty.type(row.typed);
    EXPECT_EQ(take_keys(backend, row.keys.size()), row.keys);
    EXPECT_FALSE(backend.key_waiting());
  }
}

TEST(Terminal, LoneEscAfterAShortPause) {
  Pty pty(25, 80);
  TerminalBackend backend(pty.slave(), pty.slave(), Charset::Ascii);
  pty.type("\x1b");
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(backend.wait_for_input());
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(backend.take_key(), 27);
  EXPECT_GE(waited, std::chrono::milliseconds(terminal::kEscTimeoutMs / 2));
  EXPECT_LT(waited, std::chrono::seconds(2));
  // key_waiting decides a lone Esc too, instead of saying no for ever.
  pty.type("\x1b");
  EXPECT_TRUE(key_waiting_soon(backend));
  EXPECT_EQ(backend.take_key(), 27);
}

TEST(Terminal, KeyWaitingLeavesTheKey) {
  Pty pty(25, 80);
  TerminalBackend backend(pty.slave(), pty.slave(), Charset::Ascii);
  EXPECT_FALSE(backend.key_waiting());
  pty.type("x");
  EXPECT_TRUE(key_waiting_soon(backend));
  EXPECT_TRUE(backend.key_waiting());
  EXPECT_EQ(take_keys(backend, 1), std::vector<uint8_t>{'x'});
}

TEST(Terminal, KeysFromAPipeUntilItEnds) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const std::string_view keys = "a\x1b[A\r\x1b";
  ASSERT_EQ(write(fds[1], keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  close(fds[1]);
  {
    TerminalBackend backend(fds[0], fds[0], Charset::Ascii);
    Console console(backend);
    // At the end of the data a pending Esc is a lone Esc.
    EXPECT_EQ(take_keys(backend, 6), (std::vector<uint8_t>{'a', 0, 72, 13, 27}));
    EXPECT_FALSE(backend.wait_for_input());
    EXPECT_TRUE(backend.key_waiting());
    // The console turns the end of the input into a run-time error stop.
    EXPECT_THROW(console.read_key(), RuntimeError);
  }
  close(fds[0]);
}

// ---- Terminal modes ----

TEST(Terminal, RawModeSetAndRestoredByFinish) {
  Pty pty(25, 80);
  const termios before = modes_of(pty.slave());
  TerminalBackend backend(pty.slave(), pty.slave(), Charset::Ascii);
  const termios raw = modes_of(pty.slave());
  EXPECT_EQ(raw.c_lflag & (ECHO | ICANON), 0u);
  EXPECT_NE(raw.c_lflag & ISIG, 0u);  // Ctrl-C still ends the program
  EXPECT_EQ(raw.c_iflag & ICRNL, 0u);
  EXPECT_EQ(raw.c_cc[VMIN], 1);
  console::Screen screen;
  backend.finish(screen);
  EXPECT_TRUE(same_modes(modes_of(pty.slave()), before));
}

TEST(Terminal, RawModeRestoredByDestructor) {
  Pty pty(25, 80);
  const termios before = modes_of(pty.slave());
  {
    TerminalBackend backend(pty.slave(), pty.slave(), Charset::Ascii);
    Console console(backend);
    console.write("work");
    EXPECT_FALSE(same_modes(modes_of(pty.slave()), before));
  }
  EXPECT_TRUE(same_modes(modes_of(pty.slave()), before));
  // Autowrap and the cursor are back on too.
  const std::string out = pty.drain_until_quiet();
  EXPECT_NE(out.rfind("\x1b[?7h"), std::string::npos);
  EXPECT_GT(out.rfind("\x1b[?25h"), out.rfind("\x1b[?7l"));
}

// ---- Painting ----

// Screens to paint, one after another, each checked on the VT screen.
void write_box(Console& c) {
  c.write("\xc9\xcd\xcd\xbb title \xfa\x82");
  c.end_line();
  c.write("\xba  \xba");
}
void write_scrolling_lines(Console& c) {
  for (int i = 1; i <= 30; ++i) {
    c.write("line ");
    c.write_number(i);
    c.end_line();
  }
}
void write_long_row_then_shorten(Console& c) {
  c.go_to(1, 10);
  c.write(std::string(80, 'x'));  // fills row 10, the cursor wraps to row 11
  c.go_to(5, 10);
  c.clear_to_end_of_line();
  c.write("end");
}
void clear_and_write_at_the_bottom(Console& c) {
  c.clear_screen();
  c.write("top");
  c.go_to(70, 25);
  c.write("bottom right");  // wraps and scrolls
}
void write_with_a_bell(Console& c) {
  c.go_to(1, 1);
  c.write("ding\a");
}
// Blanks in the middle of a row whose end stays: the end stays on the terminal.
void blank_the_middle_of_a_row(Console& c) {
  c.go_to(1, 3);
  c.write("left middle-part right");
  c.key_pressed();
  c.go_to(5, 3);
  c.write(std::string(13, ' '));
}

using ScreenStep = void (*)(Console&);
constexpr ScreenStep kSteps[] = {write_box,
                                 write_scrolling_lines,
                                 write_long_row_then_shorten,
                                 clear_and_write_at_the_bottom,
                                 write_with_a_bell,
                                 blank_the_middle_of_a_row};

// The terminal shows the model rows that hold the cursor: all 25 on a tall
// terminal, on 24 rows the window slides down when the cursor is on row 25.
int first_shown_row(const console::Screen& screen, int rows) {
  if (rows >= console::kRows) return 1;
  return screen.row() == console::kRows ? 2 : 1;
}

TEST(Terminal, PaintsWhatTheModelHolds) {
  struct Size {
    int rows;
    int columns;
  };
  const Size sizes[] = {{25, 80}, {24, 80}, {30, 120}, {25, 40}};
  for (const Size& size : sizes) {
    SCOPED_TRACE(std::to_string(size.rows) + "x" + std::to_string(size.columns));
    Pty pty(size.rows, size.columns);
    TerminalBackend backend(pty.slave(), pty.slave(), Charset::Utf8);
    Console console(backend);
    VtScreen vt(size.rows, size.columns);
    for (size_t step = 0; step < std::size(kSteps); ++step) {
      SCOPED_TRACE("step " + std::to_string(step));
      kSteps[step](console);
      console.key_pressed();  // paints at once, as before every wait for a key
      vt.feed(pty.drain_until_quiet());
      const console::Screen& screen = console.screen();
      const int top = first_shown_row(screen, size.rows);
      const int shown = std::min(size.rows, console::kRows - top + 1);
      test::Rows painted;
      test::Rows model;
      for (int row = 1; row <= shown; ++row) {
        painted.push_back(vt.row(row));
        model.push_back(expected_row(screen, top + row - 1, size.columns));
      }
      EXPECT_TRUE(test::rows_are(painted, 1, model));
      EXPECT_EQ(vt.cursor_row(), screen.row() - top + 1);
      EXPECT_EQ(vt.cursor_column(), std::min(screen.column(), size.columns));
    }
    EXPECT_EQ(vt.bells(), 1);
  }
}

TEST(Terminal, AsciiStandInsWithoutUtf8) {
  Pty pty(25, 80);
  TerminalBackend backend(pty.slave(), pty.slave(), Charset::Ascii);
  Console console(backend);
  console.write("\xc9\xcd\xbb \xfa \x82");
  console.key_pressed();
  VtScreen vt(25, 80);
  vt.feed(pty.drain_until_quiet());
  EXPECT_EQ(vt.row(1), "+=+ . ?");
}

TEST(Terminal, PaintsLazily) {
  Pty pty(25, 80);
  TerminalBackend backend(pty.slave(), pty.slave(), Charset::Ascii);
  Console console(backend);
  constexpr int kShows = 100000;
  std::string out;
  for (int i = 1; i <= kShows; ++i) {
    console.go_to(10, 5);
    console.write_number(i);
    if (i % 64 == 0) out += pty.drain();  // so that too many paints fail, not block
  }
  out += pty.drain_until_quiet();
  // A paint of a changed counter is a cursor move and digits: some 15 bytes.
  EXPECT_LT(out.size(), static_cast<size_t>(kShows));
  // Waiting for a key paints the last value at once.
  console.key_pressed();
  out += pty.drain_until_quiet();
  VtScreen vt(25, 80);
  vt.feed(out);
  EXPECT_EQ(vt.row(5), "         100000");
  // Nothing new: nothing written.
  console.key_pressed();
  EXPECT_EQ(pty.drain_until_quiet(50), "");
}

TEST(Terminal, FinishLeavesTheCursorBelowTheText) {
  struct Row {
    const char* name;
    int cursor_row;    // where the program leaves its cursor
    int expected_row;  // the terminal row of the shell's prompt afterwards
  };
  // Text stands on rows 1 and 2.
  // An empty cursor row takes the prompt itself.
  const Row rows[] = {{"cursor above the text", 1, 3}, {"cursor below the text", 6, 6}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Pty pty(30, 80);
    const termios before = modes_of(pty.slave());
    TerminalBackend backend(pty.slave(), pty.slave(), Charset::Ascii);
    Console console(backend);
    console.write("one");
    console.end_line();
    console.write("two");
    console.go_to(20, row.cursor_row);
    console.finish();
    VtScreen vt(30, 80);
    const std::string out = pty.drain_until_quiet();
    vt.feed(out);
    EXPECT_EQ(vt.row(1), "one");
    EXPECT_EQ(vt.row(2), "two");
    EXPECT_EQ(vt.cursor_row(), row.expected_row);
    EXPECT_EQ(vt.cursor_column(), 1);
    EXPECT_EQ(out.find("\x1b[?1049"), std::string::npos);  // the normal screen, kept in view
    EXPECT_TRUE(same_modes(modes_of(pty.slave()), before));
  }
}

TEST(Terminal, FinishOnTheLastRowScrolls) {
  Pty pty(24, 80);
  TerminalBackend backend(pty.slave(), pty.slave(), Charset::Ascii);
  Console console(backend);
  console.go_to(1, 25);
  console.write("last");
  console.finish();
  VtScreen vt(24, 80);
  vt.feed(pty.drain_until_quiet());
  EXPECT_EQ(vt.row(23), "last");  // model row 25 on terminal row 24, scrolled up one
  EXPECT_EQ(vt.cursor_row(), 24);
  EXPECT_EQ(vt.cursor_column(), 1);
}

TEST(Terminal, ResizeRepaints) {
  Pty pty(25, 80);
  TerminalBackend backend(pty.slave(), pty.slave(), Charset::Ascii);
  Console console(backend);
  console.write("first row");
  console.go_to(1, 25);
  console.write("row 25");
  console.key_pressed();
  pty.drain_until_quiet();
  pty.resize(24, 80);
  raise(SIGWINCH);  // the kernel sends it only to a terminal's foreground job
  console.key_pressed();
  // A repaint starts with a cleared terminal, so a fresh VT screen follows it.
  VtScreen vt(24, 80);
  vt.feed(pty.drain_until_quiet());
  EXPECT_EQ(vt.row(1), "");  // model row 2
  EXPECT_EQ(vt.row(24), "row 25");
  EXPECT_EQ(vt.cursor_row(), 24);
}

// ---- Output that is not a terminal ----

std::string final_text(Charset charset, void (*program)(Console&)) {
  int in[2];
  int out[2];
  EXPECT_EQ(pipe(in), 0);
  EXPECT_EQ(pipe(out), 0);
  close(in[1]);
  {
    TerminalBackend backend(in[0], out[1], charset);
    Console console(backend);
    program(console);
    console.finish();
  }
  close(out[1]);
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = read(out[0], buffer, sizeof buffer)) > 0) text.append(buffer, n);
  close(out[0]);
  close(in[0]);
  return text;
}

TEST(Terminal, PipeOutputIsTheFinalScreenAsText) {
  const auto program = [](Console& c) {
    c.write("gone");
    c.clear_screen();
    c.write("Hello   ");
    c.end_line();
    c.end_line();
    c.write("  \xcd\xfa end\a   ");
    c.go_to(1, 10);
  };
  EXPECT_EQ(final_text(Charset::Ascii, program), "Hello\n\n  =. end\n");
  EXPECT_EQ(final_text(Charset::Utf8, program), "Hello\n\n  \xe2\x95\x90\xc2\xb7 end\n");
}

TEST(Terminal, PipeOutputOfABlankScreenIsEmpty) {
  EXPECT_EQ(final_text(Charset::Ascii, [](Console&) {}), "");
}

TEST(Terminal, ClosedOutputIsNoCrash) {
  // A pipe without a reader: EPIPE, and no SIGPIPE.
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  close(out[0]);
  {
    TerminalBackend backend(out[1], out[1], Charset::Ascii);
    Console console(backend);
    console.write("lost");
    console.finish();
  }
  close(out[1]);
  // A terminal whose other side has gone: EIO.
  Pty pty(25, 80);
  TerminalBackend backend(pty.slave(), pty.slave(), Charset::Ascii);
  Console console(backend);
  pty.close_master();
  console.write("lost");
  console.key_pressed();
  EXPECT_FALSE(backend.wait_for_input());
  console.finish();
}

// ---- Signals, in a child process that owns the terminal ----

// Runs `child` in a new process; the child reports readiness on a pipe and
// returns its exit code. The parent gets the child's pid once it is ready.
template <typename Child>
pid_t start_child(Child child) {
  int ready[2];
  EXPECT_EQ(pipe(ready), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    close(ready[0]);
    setpgid(0, 0);  // a job of its own, as a shell would make it
    _exit(child(ready[1]));
  }
  close(ready[1]);
  char byte = 0;
  EXPECT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);
  return pid;
}

// waitpid with `options`, for at most five seconds; a child that does not get
// there is killed, so that a broken backend fails the test instead of hanging it.
int wait_for_child(pid_t pid, int options = 0) {
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (waitpid(pid, &status, options | WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "child did not get there";
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    usleep(1000);
  }
  return status;
}

TEST(Terminal, FatalSignalGivesTheTerminalBack) {
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    Pty pty(25, 80);
    const termios before = modes_of(pty.slave());
    const pid_t pid = start_child([&](int ready) {
      TerminalBackend backend(pty.slave(), pty.slave(), Charset::Ascii);
      Console console(backend);
      console.write("working");
      console.key_pressed();
      if (write(ready, "x", 1) != 1) return 3;
      for (;;) pause();
    });
    kill(pid, signal_number);
    const int status = wait_for_child(pid);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), signal_number);
    EXPECT_TRUE(same_modes(modes_of(pty.slave()), before));
    VtScreen vt(25, 80);
    const std::string out = pty.drain_until_quiet();
    vt.feed(out);
    EXPECT_EQ(vt.row(1), "working");
    EXPECT_EQ(vt.cursor_row(), 2);
    EXPECT_EQ(vt.cursor_column(), 1);
    EXPECT_GT(out.rfind("\x1b[?7h"), out.rfind("\x1b[?7l"));
  }
}

TEST(Terminal, StopGivesTheTerminalBackAndContinueRepaints) {
  Pty pty(25, 80);
  const termios before = modes_of(pty.slave());
  const pid_t pid = start_child([&](int ready) {
    TerminalBackend backend(pty.slave(), pty.slave(), Charset::Ascii);
    Console console(backend);
    console.write("waiting");
    console.key_pressed();
    if (write(ready, "x", 1) != 1) return 3;
    const uint8_t key = console.read_key();
    console.finish();
    return key == 'q' ? 0 : 4;
  });
  pty.drain_until_quiet();
  kill(pid, SIGTSTP);
  int status = wait_for_child(pid, WUNTRACED);
  ASSERT_TRUE(WIFSTOPPED(status));
  EXPECT_TRUE(same_modes(modes_of(pty.slave()), before));
  pty.drain_until_quiet();

  kill(pid, SIGCONT);
  // The repaint starts with a cleared terminal and shows the screen again.
  const std::string out = pty.drain_until("waiting");
  EXPECT_NE(out.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(modes_of(pty.slave()).c_lflag & (ECHO | ICANON), 0u);

  pty.type("q");
  status = wait_for_child(pid);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(same_modes(modes_of(pty.slave()), before));
}

}  // namespace
