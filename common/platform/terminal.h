// The real console: keys from a terminal (or a stream of keys on a pipe), and
// the screen model painted onto the terminal with plain VT sequences.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include "platform/console.h"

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
class TerminalBackend final : public console::Backend {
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

  // What each host's terminal does (terminal_host.h); this class hands every
  // call to it.
  class Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::terminal
