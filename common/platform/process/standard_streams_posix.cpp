#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/process/standard_streams.h"

namespace platform::standard_streams {
namespace {

bool write_all(int fd, std::string_view text) {
  // A pipe whose reader has gone is a failed write (EPIPE), told like any
  // other, not a signal that ends the program without a word.
  static const bool pipe_signal_ignored = ::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
  (void)pipe_signal_ignored;
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

bool write_output(std::string_view text) {
  return write_all(STDOUT_FILENO, text);
}

bool write_error(std::string_view text) {
  return write_all(STDERR_FILENO, text);
}

bool output_is_terminal() {
  return isatty(STDOUT_FILENO) == 1;
}

}  // namespace platform::standard_streams
