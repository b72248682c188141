// A function run in a child process, for what must not touch the test's own
// process: resource limits, signals, an exec. POSIX only; no GoogleTest.
#pragma once

#include <functional>

namespace test {

// Runs `body` in a child process and gives its result as the child's exit
// status: what `body` returns (0 to 255), 128 for an exception, 256 + the
// signal number for a child ended by a signal, -1 when there is no child.
// A body that execs a program gives that program's status.
int status_in_child(const std::function<int()>& body);

}  // namespace test
