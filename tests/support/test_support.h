// Shared test helpers on GoogleTest: a fixture in a temporary working
// directory with small file helpers, a scripted console, and the programs'
// command lines run in-process. The packet builders and the temporary
// directory come from the test kit below it (support/packets.h,
// support/temp_dir.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "frontend/command_line.h"
#include "platform/console/console.h"
#include "support/packets.h"
#include "support/scripted_backend.h"
#include "support/temp_dir.h"

namespace test {

// A host path as DOS names it: on a POSIX host drive C is the root, so
// "/tmp/x" is "C:/tmp/x"; a Windows path keeps its drive.
std::string dos_path(const std::filesystem::path& host_path);

// The host a test's files lie on: the one the program is built for, or the
// memory host.
enum class HostKind { Real, Memory };
// "Real" or "Memory", as a test run on each is named.
std::string name_of(HostKind host);
void PrintTo(HostKind host, std::ostream* out);
// The host of a fixture that names none: the memory host in a test binary
// with the property VORN_MEMORY_HOST (default_host_memory.cpp), else the real
// host (default_host_real.cpp).
HostKind default_host();

// The temporary directory on one host, and the files below it, as the
// fixture makes and reads them without the file service: on the host's own
// file system (temp_dir_host.cpp), or on the memory host (temp_dir_memory.cpp)
// emptied for each test. Making one puts its host in use; the real host is in
// use again when it goes. Host paths are relative to dir(), in UTF-8.
class HostFiles {
 public:
  virtual ~HostFiles() = default;
  virtual const std::filesystem::path& dir() const = 0;
  virtual void make_file(const std::string& host_path, const Bytes& data, bool read_only) = 0;
  virtual void make_dir(const std::string& host_path) = 0;
  virtual bool exists(const std::string& host_path) const = 0;
  virtual bool is_directory(const std::string& host_path) const = 0;
  virtual void remove_file(const std::string& host_path) = 0;
  virtual bool make_link(const std::string& target, const std::string& link) = 0;
  virtual void clear() = 0;
  virtual Bytes read_file(const std::string& host_path) const = 0;
  virtual std::vector<std::string> list(const std::string& host_dir) const = 0;
};
std::unique_ptr<HostFiles> real_host_files();
std::unique_ptr<HostFiles> memory_host_files();

// Makes a fresh temporary directory on a host the current directory for the
// test's lifetime; the previous current directory comes back and the
// directory is removed afterwards.
class TempDirTest : public ::testing::Test {
 protected:
  TempDirTest() : TempDirTest(default_host()) {}
  explicit TempDirTest(HostKind host);
  ~TempDirTest() override;

  HostKind host() const { return host_; }
  const std::filesystem::path& dir() const { return files_->dir(); }
  // Host paths are relative to dir(), in UTF-8.
  void make_file(const std::string& host_path, const Bytes& data, bool read_only = false) {
    files_->make_file(host_path, data, read_only);
  }
  void make_file(const std::string& host_path, std::string_view text, bool read_only = false);
  void make_dir(const std::string& host_path) { files_->make_dir(host_path); }
  bool exists(const std::string& host_path) const { return files_->exists(host_path); }
  bool is_directory(const std::string& host_path) const { return files_->is_directory(host_path); }
  void remove_file(const std::string& host_path) { files_->remove_file(host_path); }
  // A symbolic link (on Windows a reparse point) leading to `target`
  // (relative to the link's directory); false where the host or the user
  // cannot make one, as on the memory host.
  bool make_link(const std::string& target, const std::string& link) {
    return files_->make_link(target, link);
  }
  // Removes everything in the directory, read-only files included.
  void clear_dir() { files_->clear(); }
  Bytes read_file(const std::string& host_path) const { return files_->read_file(host_path); }
  // Host names in a directory (relative to dir()), sorted.
  std::vector<std::string> list(const std::string& host_dir = ".") const {
    return files_->list(host_dir);
  }

 private:
  HostKind host_;
  std::unique_ptr<HostFiles> files_;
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
