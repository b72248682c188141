// Runs one command and reports its wall time and the peak resident memory of
// the process, as the kernel counted it for the child (wait4).
//
//   bench_run RESULT_FILE COMMAND [ARGUMENT...]
//
// Standard input, output and error pass to the command as they are. One line
// goes to RESULT_FILE: seconds (wall clock), peak resident KiB, exit status
// (128 + signal number when a signal ended the command). Linked statically by
// run.sh, so that the pages of this runner that the child holds until its exec
// add as little as possible to the child's peak.
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

double now_seconds() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

int exit_status(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 255;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_run RESULT_FILE COMMAND [ARGUMENT...]\n");
    return 2;
  }
  const double start = now_seconds();
  const pid_t child = fork();
  if (child < 0) {
    std::perror("bench_run: fork");
    return 2;
  }
  if (child == 0) {
    execvp(argv[2], argv + 2);
    std::fprintf(stderr, "bench_run: %s: %s\n", argv[2], std::strerror(errno));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  while (wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      std::perror("bench_run: wait4");
      return 2;
    }
  }
  const double seconds = now_seconds() - start;
  FILE* result = std::fopen(argv[1], "w");
  if (result == nullptr) {
    std::perror(argv[1]);
    return 2;
  }
  std::fprintf(result, "%.6f %ld %d\n", seconds, usage.ru_maxrss, exit_status(status));
  return std::fclose(result) == 0 ? 0 : 2;
}
