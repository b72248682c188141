// The tests' temporary directory on the host's own file system, the test
// kit's (support/temp_dir.h), with the real host in use.
#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/files/dosfs_host.h"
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

class RealHostFiles final : public HostFiles {
 public:
  RealHostFiles() : current_(temp_.path()) { platform::dosfs_host::use(nullptr); }

  const fs::path& dir() const override { return temp_.path(); }

  void make_file(const std::string& host_path, const Bytes& data, bool read_only) override {
    const fs::path path = dir() / utf8_path(host_path);
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(data.data()),
                static_cast<std::streamsize>(data.size()));
      ASSERT_TRUE(out.good()) << "cannot write " << path;
    }
    if (read_only) {
      fs::permissions(path,
                      fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                      fs::perm_options::remove);
    }
  }

  void make_dir(const std::string& host_path) override {
    fs::create_directories(dir() / utf8_path(host_path));
  }

  bool exists(const std::string& host_path) const override {
    return fs::exists(fs::symlink_status(dir() / utf8_path(host_path)));
  }

  bool is_directory(const std::string& host_path) const override {
    return fs::is_directory(fs::symlink_status(dir() / utf8_path(host_path)));
  }

  void remove_file(const std::string& host_path) override {
    fs::remove(dir() / utf8_path(host_path));
  }

  bool make_link(const std::string& target, const std::string& link) override {
    std::error_code error;
    fs::create_symlink(utf8_path(target), dir() / utf8_path(link), error);
    return !error;
  }

  void clear() override { temp_.clear(); }

  Bytes read_file(const std::string& host_path) const override {
    std::ifstream in(dir() / utf8_path(host_path), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  std::vector<std::string> list(const std::string& host_dir) const override {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir() / utf8_path(host_dir))) {
      names.push_back(utf8_of(entry.path().filename()));
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  // The directory, and it as the current directory, which goes first.
  TempDir temp_;
  CurrentDirectory current_;
};

}  // namespace

std::unique_ptr<HostFiles> real_host_files() {
  return std::make_unique<RealHostFiles>();
}

}  // namespace test
