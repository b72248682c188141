/*
 * Gives tests a directory of their own, switches the current directory for a scope, and reads a
 * tree into a map. Construction throws when the file system refuses, while cleaning up passes
 * error codes and drops them.
 */
#include "support/temp_dir.h"

#include <fstream>
#include <iterator>
#include <random>

namespace fs = std::filesystem;

namespace test {

TempDir::TempDir(std::string_view prefix, const fs::path& parent) {
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (;;) {
    path_ = parent / (std::string(prefix) + std::to_string(random()));
    // False means the name is taken already, so the loop draws another number; a missing parent
    // throws instead of looping.
    if (fs::create_directory(path_)) break;
  }
  path_ = fs::canonical(path_);
}

TempDir::~TempDir() {
  clear();
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

void TempDir::clear() const {
  std::error_code ignored;
  // Read-only files and directories must be writable again to be removed.
  for (auto it = fs::recursive_directory_iterator(path_, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    // Runs before the iterator steps into a directory, so one that was closed to its owner can
    // still be entered and emptied.
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  for (const auto& entry : fs::directory_iterator(path_, ignored))
    fs::remove_all(entry.path(), ignored);
}

CurrentDirectory::CurrentDirectory(const fs::path& dir) : previous_(fs::current_path()) {
  fs::current_path(dir);
}

CurrentDirectory::~CurrentDirectory() {
  std::error_code ignored;
  fs::current_path(previous_, ignored);
}

std::map<std::string, Bytes> files_below(const fs::path& dir) {
  std::map<std::string, Bytes> found;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    found[fs::relative(entry.path(), dir).generic_string()] =
        Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return found;
}

}  // namespace test
