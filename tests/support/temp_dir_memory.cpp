// The temporary directory of the tests on the memory host: the host is
// emptied for each test, and the directory is /tmp/vorn-test in it.
#include "platform/dos_attributes.h"
#include "platform/memory_host.h"
#include "support/test_support.h"

namespace test {

namespace memory_host = platform::memory_host;

namespace {

constexpr const char* kDirectory = "/tmp/vorn-test";

std::string path_of(const std::filesystem::path& dir, const std::string& host_path) {
  return dir.string() + "/" + host_path;
}

}  // namespace

TempDirTest::TempDirTest() : dir_(kDirectory) {
  memory_host::reset();
  memory_host::make_directory(kDirectory);
  memory_host::change_directory(kDirectory);
}

TempDirTest::~TempDirTest() {
  memory_host::reset();
}

void TempDirTest::clear_dir() {
  for (const std::string& name : memory_host::list(kDirectory)) {
    memory_host::remove(path_of(dir_, name));
  }
}

void TempDirTest::make_file(const std::string& host_path, const Bytes& data, bool read_only) {
  const std::string path = path_of(dir_, host_path);
  memory_host::make_file(path, data);
  if (read_only) memory_host::set_marks(path, platform::dos_attributes::kReadOnly);
}

void TempDirTest::make_dir(const std::string& host_path) {
  memory_host::make_directory(path_of(dir_, host_path));
}

bool TempDirTest::exists(const std::string& host_path) const {
  return memory_host::exists(path_of(dir_, host_path));
}

bool TempDirTest::is_directory(const std::string& host_path) const {
  return memory_host::is_directory(path_of(dir_, host_path));
}

void TempDirTest::remove_file(const std::string& host_path) {
  memory_host::remove(path_of(dir_, host_path));
}

bool TempDirTest::make_link(const std::string&, const std::string&) {
  return false;
}

Bytes TempDirTest::read_file(const std::string& host_path) const {
  return memory_host::file(path_of(dir_, host_path)).value_or(Bytes{});
}

std::vector<std::string> TempDirTest::list(const std::string& host_dir) const {
  return memory_host::list(path_of(dir_, host_dir));
}

}  // namespace test
