/*
 * Sets up a pseudo-terminal and two pipes, forks, and turns what the child leaves behind into a
 * RunResult. The order matters: terminal modes are saved and keys typed before the fork, both
 * pipes are drained before the wait, and the modes are compared once the child has been reaped.
 * The child's environment is built in the parent and carries the injection settings as variables,
 * while the call count comes back through a temporary file named there.
 */
#include "program_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>

namespace fs = std::filesystem;

namespace faults {
namespace {

constexpr auto kDeadline = std::chrono::seconds(20);

// Sole owner of a descriptor: copying is deleted so that no two objects close the same number.
// After reset() the value is -1, so the destructor does nothing more.
struct Fd {
  int fd = -1;
  explicit Fd(int f = -1) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  void reset() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

// Compares field by field, leaving out line speeds and any padding in termios.
bool same_modes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

fs::path count_file_path() {
  // Only a name is made here. The random number and the process id keep concurrent runs apart.
  std::random_device seed;
  return fs::temp_directory_path() /
         ("vorn-calls-" + std::to_string(seed()) + "-" + std::to_string(::getpid()));
}

std::vector<std::string> child_environment(const Program& program, const fs::path& library,
                                           const Injection& injection, const fs::path& count) {
  std::vector<std::pair<std::string, std::string>> set = {{"LC_ALL", "C.UTF-8"},
                                                          {"LANG", "C.UTF-8"}};
  // Without a library the whole injection is ignored, since these variables are its only way to
  // the child.
  if (!library.empty()) {
    set.emplace_back("LD_PRELOAD", library.string());
    std::string asan = "verify_asan_link_order=0";
    // Options already present are kept and ours goes last: "a=1" becomes
    // "a=1:verify_asan_link_order=0". The check is turned off because a preloaded library comes
    // ahead of the sanitizer's runtime.
    if (const char* old = std::getenv("ASAN_OPTIONS")) asan = std::string(old) + ":" + asan;
    set.emplace_back("ASAN_OPTIONS", asan);
    set.emplace_back("VORN_FAIL_AT", std::to_string(injection.fail_at));
    set.emplace_back("VORN_FAIL_ERRNO", std::to_string(injection.error));
    set.emplace_back("VORN_FAIL_SIGNAL", std::to_string(injection.signal_number));
    set.emplace_back("VORN_FAIL_COUNT", count.string());
    if (!injection.kinds.empty()) set.emplace_back("VORN_FAIL_KINDS", injection.kinds);
    if (!injection.name.empty()) set.emplace_back("VORN_FAIL_NAME", injection.name);
    if (injection.offset >= 0)
      set.emplace_back("VORN_FAIL_OFFSET", std::to_string(injection.offset));
    if (injection.read_cap > 0)
      set.emplace_back("VORN_FAIL_READ_CAP", std::to_string(injection.read_cap));
  }
  for (const auto& entry : program.environment) set.push_back(entry);
  std::vector<std::string> out;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string key = entry.substr(0, entry.find('='));
    bool replaced = key.rfind("VORN_", 0) == 0;  // nothing of an outer run leaks in
    // An inherited entry is dropped when its key is set here, so an outer LANG gives way to
    // C.UTF-8 instead of appearing twice.
    for (const auto& [k, v] : set) replaced = replaced || k == key;
    if (!replaced) out.push_back(entry);
  }
  for (const auto& [k, v] : set) out.push_back(k + "=" + v);
  return out;
}

[[noreturn]] void exec_child(const Program& program, const fs::path& directory, int terminal,
                             int out, int err, std::vector<std::string> environment) {
  ::setsid();
  ::dup2(terminal, 0);
  ::dup2(out, 1);
  ::dup2(err, 2);
  // The three dup2 copies stay open across exec; higher numbers, such as the pty master, are
  // closed so the program does not inherit them.
  for (int fd = 3; fd < 1024; ++fd) ::close(fd);
  // Exit code 126 means the directory could not be entered, 127 below that exec failed.
  if (::chdir(directory.c_str()) != 0) ::_exit(126);
  if (program.file_size_limit >= 0) {
    const rlimit limit{static_cast<rlim_t>(program.file_size_limit),
                       static_cast<rlim_t>(program.file_size_limit)};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  std::vector<std::string> args = {program.binary.string()};
  args.insert(args.end(), program.arguments.begin(), program.arguments.end());
  std::vector<char*> argv;
  // argv points into the strings of args, so args must not change from here on.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  ::execve(args[0].c_str(), argv.data(), envp.data());
  ::_exit(127);
}

// Reads both outputs and drains the terminal's echo until the outputs end.
bool collect(int out, int err, int master, std::string& screen, std::string& error_text) {
  // One deadline for the whole run: steady output does not extend it.
  const auto deadline = std::chrono::steady_clock::now() + kDeadline;
  bool out_open = true;
  bool err_open = true;
  while (out_open || err_open) {
    // poll skips negative descriptors and reports no events for them, so a finished pipe drops out
    // while the other is still read.
    pollfd fds[3] = {
        {out_open ? out : -1, POLLIN, 0}, {err_open ? err : -1, POLLIN, 0}, {master, POLLIN, 0}};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    if (::poll(fds, 3, static_cast<int>(left.count())) < 0 && errno != EINTR) return false;
    char buffer[4096];
    // Any event leads to a read, not just POLLIN: a closed pipe may report only POLLHUP, and the
    // read returning 0 is what ends it.
    if (fds[0].revents != 0) {
      const ssize_t n = ::read(out, buffer, sizeof buffer);
      if (n > 0) screen.append(buffer, static_cast<size_t>(n));
      out_open = n > 0 || (n < 0 && errno == EINTR);
    }
    if (fds[1].revents != 0) {
      const ssize_t n = ::read(err, buffer, sizeof buffer);
      if (n > 0) error_text.append(buffer, static_cast<size_t>(n));
      err_open = n > 0 || (n < 0 && errno == EINTR);
    }
    // Echoed text is thrown away, but must be read lest the terminal's buffer fill up. The master
    // does not keep the loop going.
    if ((fds[2].revents & POLLIN) != 0) (void)::read(master, buffer, sizeof buffer);
  }
  return true;
}

}  // namespace

RunResult run(const Program& program, const fs::path& directory, const fs::path& library,
              const Injection& injection) {
  RunResult result;
  Fd master(::posix_openpt(O_RDWR | O_NOCTTY));
  if (master.fd < 0 || ::grantpt(master.fd) != 0 || ::unlockpt(master.fd) != 0) return result;
  Fd terminal(::open(::ptsname(master.fd), O_RDWR | O_NOCTTY));
  termios before{};
  if (terminal.fd < 0 || ::tcgetattr(terminal.fd, &before) != 0) return result;
  // Typed ahead: the keys wait in the terminal until the program reads them.
  if (!program.keys.empty() && ::write(master.fd, program.keys.data(), program.keys.size()) !=
                                   static_cast<ssize_t>(program.keys.size())) {
    // Failures during setup return the defaults: exited false, exit code -1, signal 0.
    return result;
  }
  int out[2];
  int err[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return result;
  if (::pipe2(err, O_CLOEXEC) != 0) {
    ::close(out[0]);
    ::close(out[1]);
    return result;
  }
  Fd out_read(out[0]), out_write(out[1]), err_read(err[0]), err_write(err[1]);
  const fs::path count = count_file_path();
  std::vector<std::string> environment = child_environment(program, library, injection, count);

  const pid_t child = ::fork();
  if (child < 0) return result;
  if (child == 0) exec_child(program, directory, terminal.fd, out[1], err[1], environment);
  out_write.reset();
  err_write.reset();
  // End of file arrives only when no write end is left open, hence the two resets before this
  // call.
  if (!collect(out_read.fd, err_read.fd, master.fd, result.screen, result.standard_error)) {
    ::kill(child, SIGKILL);
    result.standard_error += "\n[killed after the deadline]";
  }
  int status = 0;
  // Reached after a kill too, so the child is reaped and a SIGKILL shows up in signal_number.
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  result.exited = WIFEXITED(status);
  result.exit_code = result.exited ? WEXITSTATUS(status) : -1;
  result.signal_number = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  termios after{};
  result.terminal_restored = ::tcgetattr(terminal.fd, &after) == 0 && same_modes(before, after);
  // If the file cannot be opened, calls_counted stays -1.
  if (std::ifstream in(count); in) in >> result.calls_counted;
  std::error_code ignored;
  fs::remove(count, ignored);
  return result;
}

}  // namespace faults
