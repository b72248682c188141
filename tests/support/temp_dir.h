// A temporary directory, the current directory for a while, and the files
// found below a directory. No GoogleTest.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "support/packets.h"

namespace test {

// A fresh directory in `parent` (the system's temporary directory unless
// given), named `prefix` and a random number; it goes, with all it holds,
// when the object goes.
class TempDir {
 public:
  explicit TempDir(std::string_view prefix = "vorn-test-",
                   const std::filesystem::path& parent = std::filesystem::temp_directory_path());
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  // Without symbolic links, as the current directory reads.
  const std::filesystem::path& path() const { return path_; }
  // Removes everything inside, read-only files and directories included.
  void clear() const;

 private:
  std::filesystem::path path_;
};

// Makes `dir` the current directory; the one before comes back when the
// object goes.
class CurrentDirectory {
 public:
  explicit CurrentDirectory(const std::filesystem::path& dir);
  CurrentDirectory(const CurrentDirectory&) = delete;
  CurrentDirectory& operator=(const CurrentDirectory&) = delete;
  ~CurrentDirectory();

 private:
  std::filesystem::path previous_;
};

// Every regular file below `dir`, by its path relative to `dir` with "/"
// between the parts, and its bytes.
std::map<std::string, Bytes> files_below(const std::filesystem::path& dir);

}  // namespace test
