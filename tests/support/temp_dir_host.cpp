// The temporary directory of the tests on the host's own file system: the
// test kit's (support/temp_dir.h).
#include <algorithm>
#include <fstream>
#include <iterator>

#include "support/test_support.h"

namespace fs = std::filesystem;

namespace test {

namespace {

// A host name in UTF-8 as a path; on Windows a narrow path would be taken in
// the ANSI code page.
fs::path utf8_path(const std::string& utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8_of(const fs::path& path) {
  const std::u8string name = path.u8string();
  return std::string(name.begin(), name.end());
}

}  // namespace

TempDirTest::TempDirTest()
    : temp_(std::make_unique<TempDir>()),
      current_(std::make_unique<CurrentDirectory>(temp_->path())) {
  dir_ = temp_->path();
}

TempDirTest::~TempDirTest() = default;

void TempDirTest::clear_dir() {
  temp_->clear();
}

void TempDirTest::make_file(const std::string& host_path, const Bytes& data, bool read_only) {
  const fs::path path = dir_ / utf8_path(host_path);
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()),
              static_cast<std::streamsize>(data.size()));
    ASSERT_TRUE(out.good()) << "cannot write " << path;
  }
  if (read_only) {
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  }
}

void TempDirTest::make_dir(const std::string& host_path) {
  fs::create_directories(dir_ / utf8_path(host_path));
}

bool TempDirTest::exists(const std::string& host_path) const {
  return fs::exists(fs::symlink_status(dir_ / utf8_path(host_path)));
}

bool TempDirTest::is_directory(const std::string& host_path) const {
  return fs::is_directory(fs::symlink_status(dir_ / utf8_path(host_path)));
}

void TempDirTest::remove_file(const std::string& host_path) {
  fs::remove(dir_ / utf8_path(host_path));
}

bool TempDirTest::make_link(const std::string& target, const std::string& link) {
  std::error_code error;
  fs::create_symlink(utf8_path(target), dir_ / utf8_path(link), error);
  return !error;
}

Bytes TempDirTest::read_file(const std::string& host_path) const {
  std::ifstream in(dir_ / utf8_path(host_path), std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> TempDirTest::list(const std::string& host_dir) const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir_ / utf8_path(host_dir))) {
    names.push_back(utf8_of(entry.path().filename()));
  }
  std::sort(names.begin(), names.end());
  return names;
}
}  // namespace test
