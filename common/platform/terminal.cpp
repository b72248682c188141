/*
 * make_terminal builds the host's Impl from the descriptors and charset, and the backend owns it
 * until destruction.
 */
#include "platform/terminal.h"

#include "platform/terminal_host.h"

namespace platform::terminal {

TerminalBackend::TerminalBackend(int in_fd, int out_fd, Charset charset)
    : impl_(make_terminal(in_fd, out_fd, charset)) {}

// Defaulted here, not in the header, because unique_ptr can delete Impl only where its full
// definition is known.
TerminalBackend::~TerminalBackend() = default;

bool TerminalBackend::wait_for_input() {
  return impl_->wait_for_input();
}

bool TerminalBackend::key_waiting() {
  return impl_->key_waiting();
}

uint8_t TerminalBackend::take_key() {
  return impl_->take_key();
}

void TerminalBackend::show(const console::Screen& screen, bool urgent) {
  impl_->show(screen, urgent);
}

void TerminalBackend::finish(const console::Screen& screen) {
  impl_->finish(screen);
}

}  // namespace platform::terminal
