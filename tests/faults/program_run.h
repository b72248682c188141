// Runs a built program as a user would: standard input a terminal (a pty, in
// its own modes), standard output a pipe that receives the final screen as
// text, in a directory of its own, optionally with the fault-injection
// library preloaded. Tells how the run ended, what the screen showed and
// whether the terminal's modes came back as they were.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace faults {

struct Injection {
  long fail_at = 0;  // 0: count only
  int error = 0;     // errno of the failing call
  int signal_number = 0;
  std::string kinds;      // empty: every kind
  std::string name;       // empty: every file
  long long offset = -1;  // >= 0: the writes that would store this byte of `name` fail
  long read_cap = 0;      // > 0: reads of `name` bring at most this many bytes
};

struct RunResult {
  bool exited = false;  // false: ended by a signal
  int exit_code = -1;
  int signal_number = 0;
  std::string screen;          // standard output: the final screen as text
  std::string standard_error;  // what the program wrote there
  bool terminal_restored = false;
  long calls_counted = -1;  // host calls the injection library counted, -1 unknown
};

struct Program {
  std::filesystem::path binary;
  std::vector<std::string> arguments;
  std::string keys;  // typed at the terminal before it starts
  std::vector<std::pair<std::string, std::string>> environment;  // added or replaced
  long long file_size_limit = -1;  // >= 0: RLIMIT_FSIZE of the run, in bytes
};

// Runs `program` in `directory`, with `injection` when `library` is not empty.
// Gives up (and kills the program) after 20 seconds.
RunResult run(const Program& program, const std::filesystem::path& directory,
              const std::filesystem::path& library = {}, const Injection& injection = {});

}  // namespace faults
