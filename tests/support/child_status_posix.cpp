/*
 * Forks, runs the body in the child and folds its wait status into one int; `_exit` keeps the
 * child from running the test program's exit handlers.
 */
#include "support/child_status.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace test {

int status_in_child(const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    int result = 128;
    try {
      result = body();
    } catch (...) {
    }
    ::_exit(result);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 256 + WTERMSIG(status);
}

}  // namespace test
