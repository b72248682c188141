// File service tests that need a POSIX host: links, FIFOs, sockets and mode
// bits, names that only POSIX file systems hold (wildcards, bytes that are no
// UTF-8, names that differ only in case), and the file-size limit in a child
// process.
#include "platform/files/dosfs.h"

#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/files/dosfs_host.h"
#include "platform/files/dosfs_test.h"
#include "support/child_status.h"

namespace {

namespace dosfs = platform::dosfs;
using platform::DosError;

namespace fs = std::filesystem;

using test::Bytes;
using test::RealHostTest;
using test::status_in_child;

TEST_F(RealHostTest, AttributesFollowLinksAndModeBits) {
  make_file("target.txt", "abc");
  make_dir("rodir");
  fs::permissions(dir() / "rodir", fs::perms::owner_write, fs::perm_options::remove);
  fs::create_symlink("target.txt", dir() / "link.txt");
  fs::create_symlink("nowhere", dir() / "broken");
  ASSERT_EQ(mkfifo("fifo", 0644), 0);
  const auto any = search("*.*", dosfs::kAnyEntry);
  EXPECT_EQ(any.names,
            (std::vector<std::string>{"BROKEN", "FIFO", "LINK.TXT", "RODIR", "TARGET.TXT"}));
  EXPECT_EQ(any.attributes, (std::vector<int>{4, 4, 32, 17, 32}));
  EXPECT_EQ(search("*.*", dosfs::kPlainFiles).names,
            (std::vector<std::string>{"LINK.TXT", "TARGET.TXT"}));
}

// A search tests its mask on what the listing tells of each entry and reads
// the rest later: what the listing tells must be what entry() gives.
TEST_F(RealHostTest, ListingTellsWhatTheEntryIs) {
  make_file("plain.txt", "abc");
  make_file("ro.txt", "ro", true);
  make_file(".hidden", "h");
  make_dir("sub");
  ASSERT_EQ(mkfifo("fifo", 0644), 0);
  fs::create_symlink("plain.txt", dir() / "link");
  namespace host = platform::dosfs_host;
  host::Listing listing;
  ASSERT_EQ(host::real_host().list_directory(dir().string(), listing), DosError::None);
  ASSERT_EQ(listing.kinds.size(), listing.names.size());
  for (size_t i = 0; i < listing.names.size(); ++i) {
    const std::string& name = listing.names[i];
    const auto entry = host::real_host().entry(host::real_host().join(dir().string(), name), name);
    ASSERT_TRUE(entry) << name;
    if (name == "link") {
      EXPECT_FALSE(listing.kinds[i]) << "a link is followed, so the listing cannot tell";
      continue;
    }
    // The file systems the tests run on report every type.
    ASSERT_TRUE(listing.kinds[i]) << name;
    EXPECT_EQ(*listing.kinds[i], entry->attributes & ~dosfs::kReadOnly) << name;
  }
}

// A hidden or system entry keeps its bytes whatever name reaches it: its
// exact name, another case, or its short alias.
TEST_F(RealHostTest, HiddenAndSystemEntriesAreNeverReplacedOrErased) {
  make_file(".profile", "keep");
  make_file("target.txt", "target");
  fs::create_symlink("nowhere", dir() / "broken");
  fs::create_symlink("/dev/null", dir() / "device");
  ASSERT_EQ(mkfifo("fifo", 0644), 0);
  for (const char* name : {"PROFIL~1", "profil~1", "BROKEN", "Device", "FIFO"}) {
    dosfs::File file;
    EXPECT_EQ(dosfs::try_create(name, file), DosError::AccessDenied) << name;
    EXPECT_EQ(stop_of([&] { dosfs::erase(name); }).exit_code, 5) << name;
    EXPECT_EQ(stop_of([&] { dosfs::rename("target.txt", name); }).exit_code, 5) << name;
  }
  EXPECT_EQ(read_file(".profile"), test::bytes_of("keep"));
  EXPECT_EQ(fs::read_symlink(dir() / "broken"), "nowhere");
  EXPECT_FALSE(exists("nowhere"));
  EXPECT_EQ(fs::read_symlink(dir() / "device"), "/dev/null");
  EXPECT_TRUE(fs::is_fifo(dir() / "fifo"));
  EXPECT_EQ(read_file("target.txt"), test::bytes_of("target"));
}

// Only plain files open as files; a device, a FIFO or a socket would hang a
// read or never end.
TEST_F(RealHostTest, DevicesFifosAndSocketsAreNotFiles) {
  ASSERT_EQ(mkfifo("fifo", 0644), 0);
  fs::create_symlink("/dev/zero", dir() / "zero");
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = (dir() / "sock").string();
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  for (const char* name : {"FIFO", "ZERO", "SOCK"}) {
    dosfs::File file;
    EXPECT_EQ(dosfs::try_open_read(name, file), DosError::AccessDenied) << name;
    EXPECT_EQ(dosfs::try_open_text(name, file), DosError::AccessDenied) << name;
    EXPECT_FALSE(file.is_open()) << name;
  }
  ::close(sock);
}

// Only the last component is a pattern: directories on the way, the current
// one included, are names, whatever characters they hold.
TEST_F(RealHostTest, WildcardCharactersInDirectoriesAreNames) {
  make_dir("dir?x*/sub");
  make_file("dir?x*/sub/A.TXT", "a");
  EXPECT_EQ(read_all("dir?x*\\sub\\a.txt"), "a");
  EXPECT_EQ(search("DIR?X*\\SUB\\*.*", dosfs::kPlainFiles).names,
            std::vector<std::string>{"A.TXT"});
  dosfs::change_directory("dir?x*");
  EXPECT_EQ(dosfs::current_directory(), dos_dir() + "\\dir?x*");
  dosfs::change_directory(dosfs::current_directory());
  EXPECT_EQ(read_all("SUB\\A.TXT"), "a");
}

TEST_F(RealHostTest, CurrentDirectoryUsesTheAliasOfAnUntranslatableName) {
  make_dir("\xFF\xFE");
  dosfs::change_directory("__~1");
  EXPECT_EQ(dosfs::current_directory(), dos_dir() + "\\__~1");
  EXPECT_EQ(fs::current_path(), dir() / "\xFF\xFE");
}

TEST_F(RealHostTest, LongNamesAppearUnderAliases) {
  make_file("Report 2024.txt", "long");
  make_file("report-2024.doc", "doc");
  make_file("TEST.TXT", "upper");
  make_file("test.txt", "lower");
  const auto listing = search("*.*", dosfs::kPlainFiles);
  EXPECT_EQ(listing.names,
            (std::vector<std::string>{"REPORT~1.DOC", "REPORT~1.TXT", "TEST.TXT", "TEST~1.TXT"}));
  EXPECT_EQ(read_all("report~1.txt"), "long");
  EXPECT_EQ(read_all("Test.Txt"), "upper");
  EXPECT_EQ(read_all("TEST~1.TXT"), "lower");
  // A typed long name finds its entry, under the alias.
  dosfs::Search s;
  ASSERT_EQ(s.first_match("REPORT 2024.TXT", dosfs::kAnyEntry), DosError::None);
  EXPECT_EQ(s.record().name, "REPORT~1.TXT");
  EXPECT_EQ(s.record().size, 4u);
}

TEST_F(RealHostTest, FullDiskGivesAShortCount) {
  // A file-size limit in a child process stands in for a full disk.
  const int status = status_in_child([] {
    const rlimit limit{1000, 1000};
    setrlimit(RLIMIT_FSIZE, &limit);
    int status = 0;
    dosfs::File file = dosfs::create("BIG.DAT");
    const Bytes data(1500, 'x');
    if (file.write_block(data) != 1000) status |= 1;
    if (file.write_block({data.data(), 10}) != 0) status |= 2;
    file.close();
    return status;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(fs::file_size(dir() / "BIG.DAT"), 1000u);
}

// The file service is the one owner of SIGXFSZ: a terminal that comes and
// goes around the first file created leaves it ignored, so a write past the
// file-size limit still comes back short instead of ending the program.
TEST_F(RealHostTest, FileSizeLimitStaysAShortCountAfterTheTerminalIsGone) {
  const std::string command = std::string(FILE_SIZE_SIGNAL_PROBE) + " PROBE.DAT > probe.out 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(test::text_of(read_file("probe.out")), "1000\n");
  EXPECT_EQ(fs::file_size(dir() / "PROBE.DAT"), 1000u);
}

// A name under its exact host spelling is found by looking at that entry
// alone: with no descriptor left, the directory cannot be listed, so an alias
// finds nothing, but the exact name is still compared, erased and renamed.
// A signal that ends the program writes out the gathered writes, and whole
// ones only: bytes reserved and not committed stay out of the file, as a
// packet still being built in a program's own buffer would.
TEST_F(RealHostTest, ASignalWritesOutWhatWasCommittedAndNothingReserved) {
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    const int status = status_in_child([&] {
      dosfs::File out = dosfs::create("OUT.BIN");
      out.gather([](uint64_t, DosError) {});
      (void)out.write_block(Bytes(1000, 'a'));
      for (uint8_t& byte : out.reserve(300)) byte = 'b';
      (void)out.commit(300);
      for (uint8_t& byte : out.reserve(500)) byte = 'c';
      raise(signal_number);
      return 0;
    });
    EXPECT_EQ(status, 256 + signal_number);
    Bytes want(1000, 'a');
    want.resize(1300, 'b');
    EXPECT_EQ(read_file("OUT.BIN"), want);
  }
}

TEST_F(RealHostTest, ExactNamesNeedNoListingOfTheDirectory) {
  const std::string long_name = "Monthly report of the radio club.txt";
  make_file(long_name, "report");
  make_file("Second long name.txt", "second");
  const int status = status_in_child([&] {
    // UndefinedBehaviorSanitizer checks the object of a host call the first
    // time through a pipe, which it could not open below the limit.
    (void)platform::dosfs_host::current().reaches_entry(".");
    // The lowest free descriptor becomes the limit, so no new one can open.
    const int lowest = ::dup(0);
    ::close(lowest);
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = static_cast<rlim_t>(lowest);
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return 64;
    int status = 0;
    if (!dosfs::same_file(long_name, long_name)) status |= 1;
    if (dosfs::same_file("MONTHL~1.TXT", long_name)) status |= 2;
    dosfs::erase("Second long name.txt");
    dosfs::rename(long_name, "RENAMED.TXT");
    return status;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(list(), std::vector<std::string>{"RENAMED.TXT"});
}

// Runs a program with the fault library preloaded and `environment` set;
// gives its status as status_in_child does.
int run_preloaded(const std::vector<std::string>& arguments,
                  const std::vector<std::pair<std::string, std::string>>& environment) {
  return status_in_child([&] {
    setenv("LD_PRELOAD", FAIL_CALL_LIBRARY, 1);
    setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 1);
    for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    return 127;
  });
}

// The move by copy, forced on one file system by the fault library (which
// takes SUB for another one), meets a failure at each of its host calls in
// turn, an I/O error and then a full disk. A rename moves the file or leaves
// it as it was with nothing under the new name; a replace leaves the old file
// or the new bytes under the new name, and the new bytes under one name at
// least; no temporary file is ever left.
TEST_F(RealHostTest, MoveByCopySurvivesAFailureAtEachHostCall) {
  const Bytes data = test::sample_data(300000);  // more than one block of the copy
  const Bytes old = test::bytes_of("old");
  const std::string count_file = (dir() / "calls").string();
  for (const std::string operation : {"rename", "replace"}) {
    const auto prepare = [&] {
      clear_dir();
      make_file("A.DAT", data);
      make_dir("SUB");
      if (operation == "replace") make_file("SUB/B.DAT", old);
    };
    const auto run = [&](long fail_at, int error) {
      return run_preloaded({DOSFS_MOVE_PROBE, operation, "A.DAT", "SUB\\B.DAT"},
                           {{"VORN_FAIL_OTHER_FS", (dir() / "SUB").string()},
                            {"VORN_FAIL_AT", std::to_string(fail_at)},
                            {"VORN_FAIL_ERRNO", std::to_string(error)},
                            {"VORN_FAIL_COUNT", count_file}});
    };
    prepare();
    ASSERT_EQ(run(0, 0), 0) << operation;
    EXPECT_EQ(list(), (std::vector<std::string>{"SUB", "calls"})) << operation;
    EXPECT_EQ(read_file("SUB/B.DAT"), data) << operation;
    const long calls = std::stol(test::text_of(read_file("calls")));
    // The host's rename, reads, writes, the flush, closes, the copy's rename
    // and the erase.
    ASSERT_GE(calls, 9) << operation;
    for (const int error : {EIO, ENOSPC}) {
      for (long at = 1; at <= calls; ++at) {
        SCOPED_TRACE(operation + ", call " + std::to_string(at) + " fails with " +
                     std::to_string(error));
        prepare();
        const int status = run(at, error);
        EXPECT_EQ(list("SUB").size(), 1u - (operation == "rename" && status != 0));
        if (status == 0) {
          EXPECT_FALSE(exists("A.DAT"));
          EXPECT_EQ(read_file("SUB/B.DAT"), data);
          continue;
        }
        EXPECT_EQ(status, error == EIO ? 152 : 101);
        EXPECT_EQ(read_file("A.DAT"), data);
        if (operation == "replace") {
          const Bytes left = read_file("SUB/B.DAT");
          EXPECT_TRUE(left == old || left == data);
        }
      }
    }
  }
}

// A directory on another file system than the test's directory: /dev/shm
// when it is one, else a tmpfs mounted for the test (which needs root).
class OtherFileSystemTest : public RealHostTest {
 protected:
  void SetUp() override {
    struct stat here;
    struct stat shm;
    ASSERT_EQ(::stat(dir().c_str(), &here), 0);
    if (::stat("/dev/shm", &shm) == 0 && S_ISDIR(shm.st_mode) && shm.st_dev != here.st_dev) {
      other_ = fs::path("/dev/shm") / ("vorn-other-" + dir().filename().string());
      fs::create_directory(other_);
      owned_ = other_;
      return;
    }
    other_ = mount_tmpfs("other", "size=8m");
    if (other_.empty()) GTEST_SKIP() << "no other file system to move files to";
  }
  void TearDown() override {
    for (const fs::path& mounted : mounted_) ::umount(mounted.c_str());
    if (!owned_.empty()) fs::remove_all(owned_);
  }

  // A tmpfs at dir()/name, or empty when none can be mounted.
  fs::path mount_tmpfs(const std::string& name, const char* options) {
    if (::geteuid() != 0) return {};
    const fs::path path = dir() / name;
    fs::create_directory(path);
    if (::mount("tmpfs", path.c_str(), "tmpfs", 0, options) != 0) return {};
    mounted_.push_back(path);
    return path;
  }

  static std::string dos_name_of(const fs::path& path) {
    std::string name = test::dos_path(path);
    for (char& c : name) c = c == '/' ? '\\' : c;
    return name;
  }
  static std::vector<std::string> names_in(const fs::path& path) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  static Bytes bytes_in(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }

  fs::path other_;
  fs::path owned_;  // made in /dev/shm, removed at the end
  std::vector<fs::path> mounted_;
};

// On Linux all of C: is one drive: a rename to another file system moves the
// file, and so does a replace, there and back.
TEST_F(OtherFileSystemTest, RenameAndReplaceMoveTheFileByCopy) {
  const Bytes data = test::sample_data(300000);
  make_file("A.DAT", data);
  dosfs::rename("a.dat", dos_name_of(other_) + "\\moved.dat");
  EXPECT_EQ(list(), std::vector<std::string>{});
  EXPECT_EQ(names_in(other_), std::vector<std::string>{"MOVED.DAT"});
  EXPECT_EQ(bytes_in(other_ / "MOVED.DAT"), data);

  make_dir("SUB");
  make_file("SUB/Yapp.Brk", "old");
  dosfs::replace(dos_name_of(other_) + "\\MOVED.DAT", "SUB\\YAPP.BRK");
  EXPECT_EQ(names_in(other_), std::vector<std::string>{});
  EXPECT_EQ(list("SUB"), std::vector<std::string>{"Yapp.Brk"});
  EXPECT_EQ(read_file("SUB/Yapp.Brk"), data);

  dosfs::replace("SUB\\YAPP.BRK", dos_name_of(other_) + "\\YAPP.BRK");
  EXPECT_EQ(list("SUB"), std::vector<std::string>{});
  EXPECT_EQ(names_in(other_), std::vector<std::string>{"YAPP.BRK"});
  EXPECT_EQ(bytes_in(other_ / "YAPP.BRK"), data);
}

// A move onto a disk too small for the file stops with WriteFault and
// leaves every file as it was, without a temporary file.
TEST_F(OtherFileSystemTest, AMoveOntoAFullDiskLeavesEveryFileAsItWas) {
  const fs::path small = mount_tmpfs("small", "size=64k");
  if (small.empty()) GTEST_SKIP() << "mounting a tmpfs needs root";
  const Bytes data = test::sample_data(200000);
  make_file("BIG.DAT", data);
  make_file("small/YAPP.BRK", "old");
  const std::string target = dos_name_of(small) + "\\BIG.DAT";
  const Stop end = stop_of([&] { dosfs::rename("BIG.DAT", target); });
  EXPECT_EQ(end.exit_code, 101);
  EXPECT_EQ(end.last_words, "Runtime error 101 at rename BIG.DAT to " + target + ".");
  EXPECT_EQ(dosfs::try_replace("BIG.DAT", dos_name_of(small) + "\\YAPP.BRK"), DosError::WriteFault);
  EXPECT_EQ(read_file("BIG.DAT"), data);
  EXPECT_EQ(names_in(small), std::vector<std::string>{"YAPP.BRK"});
  EXPECT_EQ(read_file("small/YAPP.BRK"), test::bytes_of("old"));
}

}  // namespace
