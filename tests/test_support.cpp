/*
 * Gives tests a scratch directory to work in and plain text of what a scripted console shows. The
 * fixture makes a fresh directory, moves the whole process into it, and on destruction moves back
 * and removes it. The file helpers resolve their paths against that directory, so tests can use
 * short relative names.
 */
#include "test_support.h"

#include <fstream>
#include <iterator>
#include <random>

namespace fs = std::filesystem;

namespace test {

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

std::string text_of(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

TempDirTest::TempDirTest() : previous_(fs::current_path()) {
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (;;) {
    dir_ = fs::temp_directory_path() / ("vorn-test-" + std::to_string(random()));
    // False means the name is already taken, so the loop draws another number; other failures
    // throw.
    if (fs::create_directory(dir_)) break;
  }
  // Resolves symlinks in the temp path, so that dir_ compares equal to paths the system reports.
  dir_ = fs::canonical(dir_);
  fs::current_path(dir_);
}

TempDirTest::~TempDirTest() {
  // Leave first, since some platforms refuse to remove the current directory.
  fs::current_path(previous_);
  std::error_code ignored;
  // Read-only files and directories must be writable again to be removed.
  for (auto it = fs::recursive_directory_iterator(dir_, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::remove_all(dir_, ignored);
}

void TempDirTest::make_file(const std::string& host_path, const Bytes& data, bool read_only) {
  const fs::path path = dir_ / host_path;
  {
    // The inner block closes the stream before the permissions change.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    ASSERT_TRUE(out.good()) << "cannot write " << path;
  }
  if (read_only) {
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  }
}

void TempDirTest::make_file(const std::string& host_path, std::string_view text, bool read_only) {
  make_file(host_path, bytes_of(text), read_only);
}

void TempDirTest::make_dir(const std::string& host_path) {
  fs::create_directories(dir_ / host_path);
}

bool TempDirTest::exists(const std::string& host_path) const {
  // Looks at the link itself, so a dangling symlink still counts as existing.
  return fs::exists(fs::symlink_status(dir_ / host_path));
}

Bytes TempDirTest::read_file(const std::string& host_path) const {
  std::ifstream in(dir_ / host_path, std::ios::binary);
  // A file that cannot be opened reads as empty.
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> TempDirTest::list(const std::string& host_dir) const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir_ / host_dir)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory order is unspecified; sorting makes the result comparable.
  std::sort(names.begin(), names.end());
  return names;
}

std::string ScriptedConsole::row(int row) const {
  std::string text = console.screen().row_text(row);
  // On a blank row the search gives npos, npos + 1 wraps to 0, and the whole text goes.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string ScriptedConsole::dump() const {
  std::string all;
  for (int r = 1; r <= console::kRows; ++r) {
    all += row(r);
    all += '\n';
  }
  return all;
}

}  // namespace test
