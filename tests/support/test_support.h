// Shared test helpers on GoogleTest: a fixture in a temporary working
// directory with small file helpers, a scripted console, and the programs'
// command lines run in-process. The packet builders and the temporary
// directory come from the test kit below it (support/packets.h,
// support/temp_dir.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "frontend/command_line.h"
#include "platform/console.h"
#include "support/packets.h"
#include "support/scripted_backend.h"
#include "support/temp_dir.h"

namespace test {

// A host path as DOS names it: on a POSIX host drive C is the root, so
// "/tmp/x" is "C:/tmp/x"; a Windows path keeps its drive.
std::string dos_path(const std::filesystem::path& host_path);

// Makes a fresh temporary directory the current directory for the test's
// lifetime; the previous current directory comes back and the directory is
// removed afterwards. The directory is on the file system of the host the
// test binary is built for: the host's own (temp_dir_host.cpp), or the memory
// host (temp_dir_memory.cpp) for a binary with the property VORN_MEMORY_HOST,
// which begins each test empty.
class TempDirTest : public ::testing::Test {
 protected:
  TempDirTest();
  ~TempDirTest() override;

  const std::filesystem::path& dir() const { return dir_; }
  // Host paths are relative to dir(), in UTF-8.
  void make_file(const std::string& host_path, const Bytes& data, bool read_only = false);
  void make_file(const std::string& host_path, std::string_view text, bool read_only = false);
  void make_dir(const std::string& host_path);
  bool exists(const std::string& host_path) const;
  bool is_directory(const std::string& host_path) const;
  void remove_file(const std::string& host_path);
  // A symbolic link (on Windows a reparse point) leading to `target`
  // (relative to the link's directory); false where the host or the user
  // cannot make one, as on the memory host.
  bool make_link(const std::string& target, const std::string& link);
  // Removes everything in the directory, read-only files included.
  void clear_dir();
  Bytes read_file(const std::string& host_path) const;
  // Host names in a directory (relative to dir()), sorted.
  std::vector<std::string> list(const std::string& host_dir = ".") const;

 private:
  std::filesystem::path dir_;
  // On the host's own file system: the directory, and it as the current
  // directory (which goes first); neither on the memory host.
  std::unique_ptr<TempDir> temp_;
  std::unique_ptr<CurrentDirectory> current_;
};

// A console on a scripted backend; the screen is read back as 25 rows.
struct ScriptedConsole {
  test::ScriptedBackend keys;
  platform::console::Console console{keys};

  // Row `row` (1 to 25) without trailing blanks.
  std::string row(int row) const;
  // The lowest row that holds text, or "" for a blank screen.
  std::string last_row() const;
  // The first row that reads `text`, or 0.
  int find_row(std::string_view text) const;
  // All 25 rows without trailing blanks, joined by "\n" (for failure messages).
  std::string dump() const;
};

// A whole program run in-process from its first screen, on a scripted console
// and real files in a temporary directory.
class ProgramRunTest : public TempDirTest {
 protected:
  using Program = int (*)(platform::console::Console&);
  int run_program_with_keys(Program program, std::string_view keys);
  std::unique_ptr<ScriptedConsole> screen;
};

// A program's command line run in-process: its exit code and what it wrote
// (all of it, also when `output_fails` has every write to standard output
// report a failure, as a full disk or a closed pipe would).
struct CommandLineResult {
  int exit_code = -1;
  std::string out;
  std::string err;
  bool interactive = false;  // the command line asked for the full-screen run
};
using CommandLine = int (*)(int, char**, const frontend::command_line::Streams&,
                            const std::function<int(std::string_view)>&);
CommandLineResult run_command_line(CommandLine command_line, const std::vector<std::string>& args,
                                   bool output_fails = false);

}  // namespace test
