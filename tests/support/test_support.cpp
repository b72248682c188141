/*
 * Backs the fixtures: picks the host for a test's files, reads the scripted screen back as trimmed
 * rows, and runs programs and command lines inside the test process. Row searches and the dump go
 * through row(), so they agree on what a blank row is.
 */
#include "support/test_support.h"

#include <algorithm>
#include <ostream>

namespace fs = std::filesystem;

namespace test {

namespace console = platform::console;

std::string dos_path(const fs::path& host_path) {
  return host_path.has_root_name() ? host_path.string() : "C:" + host_path.string();
}

std::string name_of(HostKind host) {
  return host == HostKind::Real ? "Real" : "Memory";
}

// GoogleTest finds this by argument-dependent lookup and prints the name in place of a number.
void PrintTo(HostKind host, std::ostream* out) {
  *out << name_of(host);
}

TempDirTest::TempDirTest(HostKind host)
    : host_(host), files_(host == HostKind::Real ? real_host_files() : memory_host_files()) {}

TempDirTest::~TempDirTest() = default;

void TempDirTest::make_file(const std::string& host_path, std::string_view text, bool read_only) {
  make_file(host_path, bytes_of(text), read_only);
}

std::string ScriptedConsole::row(int row) const {
  std::string text = console.screen().row_text(row);
  // On a blank row the search gives npos, and npos + 1 wraps to 0, so the whole text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string ScriptedConsole::last_row() const {
  for (int r = console::kRows; r > 0; --r) {
    if (!row(r).empty()) return row(r);
  }
  return "";
}

int ScriptedConsole::find_row(std::string_view text) const {
  for (int r = 1; r <= console::kRows; ++r) {
    if (row(r) == text) return r;
  }
  return 0;
}

int ProgramRunTest::run_program_with_keys(Program program, std::string_view keys) {
  // A new console for each run, so unread keys do not carry over; it stays afterwards for the test
  // to read.
  screen = std::make_unique<ScriptedConsole>();
  screen->keys.type(keys);
  return program(screen->console);
}

std::string ScriptedConsole::dump() const {
  std::string all;
  for (int r = 1; r <= console::kRows; ++r) {
    all += row(r);
    all += '\n';
  }
  return all;
}

CommandLineResult run_command_line(CommandLine command_line, const std::vector<std::string>& args,
                                   bool output_fails) {
  // argv wants writable characters, so the words are copied; the copy must not grow once pointers
  // into it are taken.
  std::vector<std::string> words = args;
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  // Ends the array as main's argv ends, and is not counted in the argument count.
  argv.push_back(nullptr);
  CommandLineResult result;
  const frontend::command_line::Streams streams{[&](std::string_view text) {
                                                  result.out += text;
                                                  // The text is kept before failure is reported, and
                                                  // an empty write succeeds even when output fails.
                                                  return text.empty() || !output_fails;
                                                },
                                                [&](std::string_view text) {
                                                  result.err += text;
                                                  return true;
                                                }};
  result.exit_code =
      command_line(static_cast<int>(words.size()), argv.data(), streams, [&](std::string_view) {
        // Stands in for the full-screen run: notes the request and reports exit code 0.
        result.interactive = true;
        return 0;
      });
  return result;
}

}  // namespace test
