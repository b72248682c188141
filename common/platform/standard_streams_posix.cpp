/*
 * Sends text straight to the process's descriptors with write(2), looping because one call may
 * take only part of it.
 */
#include <unistd.h>

#include <cerrno>

#include "platform/standard_streams.h"

namespace platform::standard_streams {
namespace {

void write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    // Zero also ends the loop, since retrying without progress could spin forever.
    if (n <= 0) return;
    text.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace

void write_output(std::string_view text) {
  write_all(STDOUT_FILENO, text);
}

void write_error(std::string_view text) {
  write_all(STDERR_FILENO, text);
}

}  // namespace platform::standard_streams
