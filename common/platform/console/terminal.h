// The real console: keys from the terminal or console window (or a stream of
// keys from a pipe or a file), and the screen model painted onto it. The
// backend is the same on every host, over the host's few terminal calls
// (terminal_host.h).
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <string>

#include "platform/console/console.h"

namespace platform::terminal {

// How screen cells and typed characters beyond ASCII are encoded.
enum class Charset : uint8_t {
  FromLocale,  // UTF-8 when the locale says so, else ASCII
  Utf8,        // code page 437 shown as Unicode; typed UTF-8 read as code page 437
  Ascii,       // ASCII stand-ins for the code page's graphics; bytes typed pass as they are
};

// True when the user's locale (LC_ALL, LC_CTYPE, LANG) has the UTF-8 codeset,
// or the host has no other (the Windows console). The process locale is left
// as it was.
bool locale_is_utf8();

// A lone Esc is told from the start of a key's sequence by this pause.
inline constexpr int kEscTimeoutMs = 100;
// Output during work is painted at most this often; waiting for a key paints
// at once.
inline constexpr std::chrono::milliseconds kPaintInterval{33};
// Output during work comes once a packet: the clock that tells whether a paint
// is due is read at one show of this many.
inline constexpr unsigned kShowsPerClockRead = 256;

// One backend owns the terminal at a time. When the input is a terminal it is
// in raw mode (no echo, keys one by one, Ctrl-C still ends the program) until
// finish() or destruction; keys typed before are kept. finish(), the
// destructor, a fatal signal and exit each give the terminal back, the
// destructor without finish() as a fatal signal does; a terminal that changes
// its size, or comes back after a stop, is painted afresh. What giving back
// leaves on the screen is the host's (terminal_posix.cpp, terminal_win.cpp).
//
// When the output is a terminal the screen is painted lazily at its top-left
// on the normal screen, only the cells that changed; a terminal of fewer than
// 25 rows shows the rows that hold the cursor. Otherwise nothing is written
// until finish(), which writes the last screen as text. A failed output drops
// the output and never ends the program.
class TerminalBackend final : public console::Backend {
 public:
  explicit TerminalBackend(int in_fd = 0, int out_fd = 1, Charset charset = Charset::FromLocale);
  ~TerminalBackend() override;
  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;

  bool wait_for_input() override;
  // Right after an Esc typed on a terminal this waits up to kEscTimeoutMs, to
  // tell a lone Esc from the start of a key's sequence (a console that gives
  // whole key events needs no wait).
  bool key_waiting() override;
  // Esc when called without a key waiting and none comes.
  uint8_t take_key() override;
  void show(const console::Screen& screen, bool urgent) override;
  // During work the clock is read at one show in kShowsPerClockRead; an
  // output that is no terminal is looked at only by finish().
  unsigned shows_to_pass_by() const override;
  void finish(const console::Screen& screen) override;

  // True when the output is not a terminal and the last screen could not
  // all be written there: a run that goes through has lost what it showed.
  bool output_failed() const { return output_failed_; }

 private:
  using Row = std::array<uint8_t, console::kColumns>;

  // Input.
  void decode_pending(bool input_may_continue);
  bool read_input(int timeout_ms);

  // Output.
  void repaint_afresh();
  void paint(const console::Screen& screen, int anchor_row);

  bool utf8_;
  bool input_pauses_ = false;  // the rest of a key's sequence may come a moment later
  bool out_is_terminal_ = false;
  bool input_ended_ = false;
  bool finished_ = false;
  bool output_failed_ = false;
  std::string pending_;  // bytes read and not yet decoded
  std::deque<uint8_t> keys_;

  const console::Screen* screen_ = nullptr;  // the last screen shown, for repaints
  bool needs_clear_ = true;
  bool painted_ = false;
  uint64_t painted_version_ = 0;
  unsigned bells_rung_ = 0;
  std::chrono::steady_clock::time_point next_paint_{};
  std::array<Row, console::kRows> shown_{};  // what the view's rows show
};

}  // namespace platform::terminal
