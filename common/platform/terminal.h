// The real console: keys from a terminal (or a stream of keys on a pipe), and
// the screen model painted onto the terminal with plain VT sequences.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <string>

#include "platform/console.h"
#include "platform/key_decoder.h"

namespace platform::terminal {

// How screen cells and typed characters beyond ASCII are encoded.
enum class Charset : uint8_t {
  FromLocale,  // UTF-8 when the locale says so, else ASCII
  Utf8,        // code page 437 shown as Unicode; typed UTF-8 read as code page 437
  Ascii,       // ASCII stand-ins for the code page's graphics; bytes typed pass as they are
};

// True when the user's locale (LC_ALL, LC_CTYPE, LANG) has the UTF-8 codeset.
// The process locale is left as it was.
bool locale_is_utf8();

// A lone Esc is told from the start of a key's sequence by this pause.
inline constexpr int kEscTimeoutMs = 100;
// Output during work is painted at most this often; waiting for a key paints
// at once.
inline constexpr std::chrono::milliseconds kPaintInterval{33};

// One backend owns the terminal at a time. When `in_fd` is a terminal it is put
// in raw mode (no echo, keys one by one, Ctrl-C still interrupts) until finish()
// or destruction, and on every fatal signal the terminal is given back before
// the signal's default action; Ctrl-Z gives it back while stopped, and resuming
// or resizing repaints. SIGPIPE is ignored while the backend lives, so a closed
// output shows as a failed write. Keys typed before raw mode are kept.
//
// When `out_fd` is a terminal the screen is painted lazily at its top-left on
// the normal screen; otherwise nothing is written until finish(), which writes
// the last screen as text. Write errors on the output drop the output.
class TerminalBackend : public console::Backend {
 public:
  explicit TerminalBackend(int in_fd = 0, int out_fd = 1, Charset charset = Charset::FromLocale);
  ~TerminalBackend() override;
  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;

  bool wait_for_input() override;
  // Right after an Esc on a terminal this waits up to kEscTimeoutMs, to tell a
  // lone Esc from the start of a key's sequence.
  bool key_waiting() override;
  // Esc when called without a key waiting and none comes.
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
  void write_text_screen(const console::Screen& screen);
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

  std::array<std::string, 256> glyphs_;      // how each cell byte is written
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
  int cursor_column_ = 0;
};

}  // namespace platform::terminal
