// The tests' temporary directory on the memory host, which is put in use and
// emptied for each test; the directory is /tmp/vorn-test in it.
#include "platform/files/dos_attributes.h"
#include "platform/files/dosfs_host.h"
#include "platform/files/memory_host.h"
#include "support/test_support.h"

namespace test {

namespace memory_host = platform::memory_host;

namespace {

// Serves the fixture from the memory host, whose files and current directory are shared by the
// whole process, so two of these objects must not live at once.
class MemoryHostFiles final : public HostFiles {
 public:
  MemoryHostFiles() {
    // Drops what an earlier test left; the directory then has to exist before it becomes the
    // current one.
    memory_host::reset();
    memory_host::make_directory(dir_.string());
    memory_host::change_directory(dir_.string());
    platform::dosfs_host::use(&memory_host::host());
  }
  ~MemoryHostFiles() override {
    // The file service leaves the memory host before its files are dropped.
    platform::dosfs_host::use(nullptr);
    memory_host::reset();
  }
  // A copy's destructor would reset the shared host while the original still uses it.
  MemoryHostFiles(const MemoryHostFiles&) = delete;
  MemoryHostFiles& operator=(const MemoryHostFiles&) = delete;

  const std::filesystem::path& dir() const override { return dir_; }

  void make_file(const std::string& host_path, const Bytes& data, bool read_only) override {
    const std::string path = path_of(host_path);
    memory_host::make_file(path, data);
    if (read_only) memory_host::set_marks(path, platform::dos_attributes::kReadOnly);
  }

  void make_dir(const std::string& host_path) override {
    memory_host::make_directory(path_of(host_path));
  }

  bool exists(const std::string& host_path) const override {
    return memory_host::exists(path_of(host_path));
  }

  bool is_directory(const std::string& host_path) const override {
    return memory_host::is_directory(path_of(host_path));
  }

  void remove_file(const std::string& host_path) override {
    memory_host::remove(path_of(host_path));
  }

  // Refuses any link, so a test that needs one has to look at the result.
  bool make_link(const std::string&, const std::string&) override { return false; }

  void clear() override {
    for (const std::string& name : memory_host::list(dir_.string())) {
      memory_host::remove(path_of(name));
    }
  }

  Bytes read_file(const std::string& host_path) const override {
    // A file that yields no value reads as empty; exists() tells the two apart.
    return memory_host::file(path_of(host_path)).value_or(Bytes{});
  }

  std::vector<std::string> list(const std::string& host_dir) const override {
    return memory_host::list(path_of(host_dir));
  }

 private:
  std::string path_of(const std::string& host_path) const {
    // Plain joining: the fixture's default "." becomes "/tmp/vorn-test/.".
    return dir_.string() + "/" + host_path;
  }

  // Initialised before the constructor body runs, which already uses it.
  const std::filesystem::path dir_{"/tmp/vorn-test"};
};

}  // namespace

std::unique_ptr<HostFiles> memory_host_files() {
  return std::make_unique<MemoryHostFiles>();
}

}  // namespace test
