// The host's side of the terminal backend: terminal_posix.cpp and
// terminal_win.cpp each implement this interface, and terminal.cpp hands the
// backend's calls to it.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/terminal.h"

namespace platform::terminal {

class TerminalBackend::Impl {
 public:
  virtual ~Impl() = default;
  virtual bool wait_for_input() = 0;
  virtual bool key_waiting() = 0;
  virtual uint8_t take_key() = 0;
  virtual void show(const console::Screen& screen, bool urgent) = 0;
  virtual void finish(const console::Screen& screen) = 0;
};

// The host's terminal on the C runtime's descriptors `in_fd` and `out_fd`.
std::unique_ptr<TerminalBackend::Impl> make_terminal(int in_fd, int out_fd, Charset charset);

}  // namespace platform::terminal
