// File service tests that need a Windows host: attributes the file system
// keeps, the file system's own short names, names the host folds or keeps for
// devices, a device where a file is expected, a file held open by another,
// drive letters and moves between them.
#include "platform/files/dosfs.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/dosfs_test.h"

namespace {

namespace dosfs = platform::dosfs;
using platform::DosError;

namespace fs = std::filesystem;
using test::RealHostTest;

void set_attributes(const fs::path& path, DWORD attributes) {
  ASSERT_TRUE(::SetFileAttributesW(path.c_str(), attributes)) << path;
}

char drive_letter_of(const fs::path& path) {
  return static_cast<char>(std::toupper(path.string().front()));
}

// A drive letter the host does not have.
std::optional<char> missing_drive_letter() {
  const DWORD drives = ::GetLogicalDrives();
  for (char letter = 'D'; letter <= 'Z'; ++letter) {
    if ((drives & (1u << (letter - 'A'))) == 0) return letter;
  }
  return std::nullopt;
}

TEST_F(RealHostTest, AttributesComeFromTheFileSystem) {
  const struct {
    const char* name;
    DWORD host;
  } files[] = {
      {"PLAIN.TXT", FILE_ATTRIBUTE_NORMAL},
      {"RO.TXT", FILE_ATTRIBUTE_READONLY},
      {"HID.TXT", FILE_ATTRIBUTE_HIDDEN},
      {"SYS.TXT", FILE_ATTRIBUTE_SYSTEM},
      {"HIDRO.TXT", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY},
  };
  for (const auto& file : files) {
    make_file(file.name, "12345");
    set_attributes(dir() / file.name, file.host);
  }
  const auto any = search("*.*", dosfs::kAnyEntry);
  EXPECT_EQ(any.names,
            (std::vector<std::string>{"HID.TXT", "HIDRO.TXT", "PLAIN.TXT", "RO.TXT", "SYS.TXT"}));
  EXPECT_EQ(any.attributes, (std::vector<int>{34, 35, 32, 33, 36}));
  EXPECT_EQ(search("*.*", dosfs::kPlainFiles).names,
            (std::vector<std::string>{"PLAIN.TXT", "RO.TXT"}));
  dosfs::Search s;
  ASSERT_EQ(s.first_match("sys.txt", dosfs::kAnyEntry), DosError::None);
  EXPECT_EQ(s.record().size, 5u);
}

// The DOS rights hold whatever the host would allow: Wine lets a hidden or
// system file be replaced.
TEST_F(RealHostTest, HiddenAndSystemFilesOfTheHostAreNeverReplacedOrErased) {
  make_file("A.TXT", "a");
  make_file("HID.TXT", "keep");
  make_file("SYS.TXT", "keep");
  set_attributes(dir() / "HID.TXT", FILE_ATTRIBUTE_HIDDEN);
  set_attributes(dir() / "SYS.TXT", FILE_ATTRIBUTE_SYSTEM);
  for (const char* name : {"HID.TXT", "hid.txt", "SYS.TXT"}) {
    dosfs::File file;
    EXPECT_EQ(dosfs::try_create(name, file), DosError::AccessDenied) << name;
    EXPECT_EQ(stop_of([&] { dosfs::erase(name); }).exit_code, 5) << name;
    EXPECT_EQ(stop_of([&] { dosfs::rename("A.TXT", name); }).exit_code, 5) << name;
  }
  EXPECT_EQ(read_file("HID.TXT"), test::bytes_of("keep"));
  EXPECT_EQ(read_file("SYS.TXT"), test::bytes_of("keep"));
  EXPECT_EQ(read_file("A.TXT"), test::bytes_of("a"));
}

// The file system's own short name of a long name (Wine's REPO~XHH.TXT) is no
// name here: the entry shows and opens under its own alias only, as on POSIX.
TEST_F(RealHostTest, ShortNamesOfTheFileSystemNameNothing) {
  make_file("Report 2024.txt", "long");
  wchar_t short_path[MAX_PATH];
  const fs::path long_path = dir() / "Report 2024.txt";
  if (::GetShortPathNameW(long_path.c_str(), short_path, MAX_PATH) == 0) {
    GTEST_SKIP() << "this file system gives no short names";
  }
  const std::string host_short = fs::path(short_path).filename().string();
  if (host_short == "Report 2024.txt" || host_short == "REPORT~1.TXT") {
    GTEST_SKIP() << "the file system's short name is " << host_short;
  }
  dosfs::Search s;
  EXPECT_EQ(s.first_match(host_short, dosfs::kAnyEntry), DosError::FileNotFound) << host_short;
  dosfs::File file;
  EXPECT_EQ(dosfs::try_open_read(host_short, file), DosError::FileNotFound) << host_short;
  EXPECT_EQ(dosfs::try_create(host_short, file), DosError::AccessDenied) << host_short;
  EXPECT_EQ(search("*.*", dosfs::kAnyEntry).names, std::vector<std::string>{"REPORT~1.TXT"});
  EXPECT_EQ(read_all("report~1.txt"), "long");
}

TEST_F(RealHostTest, DeviceIsNoFile) {
  dosfs::File file;
  EXPECT_EQ(dosfs::try_create("NUL", file), DosError::AccessDenied);
  EXPECT_NE(dosfs::try_open_read("NUL", file), DosError::None);
  EXPECT_FALSE(file.is_open());
  EXPECT_EQ(list(), std::vector<std::string>{});
}

TEST_F(RealHostTest, DriveLetters) {
  const char here = drive_letter_of(dir());
  EXPECT_EQ(dosfs::current_directory().front(), here);
  if (const auto missing = missing_drive_letter()) {
    const std::string drive = {*missing, ':'};
    EXPECT_EQ(dosfs::try_change_directory(drive), DosError::PathNotFound) << drive;
    dosfs::Search s;
    EXPECT_EQ(s.first_match(drive + "\\*.*", dosfs::kAnyEntry), DosError::PathNotFound) << drive;
  }
}

// A host path as DOS names it, in UTF-8.
std::string dos_name_of(const fs::path& path) {
  const std::u8string name = path.u8string();
  return std::string(name.begin(), name.end());
}

std::vector<std::string> names_in(const fs::path& path) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(path))
    names.push_back(dos_name_of(entry.path().filename()));
  std::sort(names.begin(), names.end());
  return names;
}

test::Bytes bytes_in(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return test::Bytes(std::istreambuf_iterator<char>(in), {});
}

// Moves between drives and between file systems of one drive, as the test run
// maps them under Wine (wine_drives.sh): drive V:, and C:\vorn-shm on another
// file system than the rest of drive C. A rename and a replace move the file
// whether the host moves it itself or the file service copies it.
TEST_F(RealHostTest, RenameAndReplaceMoveFilesBetweenDrivesAndFileSystems) {
  const test::Bytes data = test::sample_data(300000);
  int places = 0;
  for (const fs::path& root : {fs::path(L"V:\\"), fs::path(L"C:\\vorn-shm")}) {
    SCOPED_TRACE(root.string());
    std::error_code error;
    if (!fs::is_directory(root, error)) continue;
    ++places;
    const fs::path there = root / dir().filename();
    ASSERT_TRUE(fs::create_directory(there));
    const std::string dos_there = dos_name_of(there);
    make_file("A.DAT", data);
    dosfs::rename("a.dat", dos_there + "\\moved.dat");
    EXPECT_EQ(list(), std::vector<std::string>{});
    EXPECT_EQ(names_in(there), std::vector<std::string>{"MOVED.DAT"});
    EXPECT_EQ(bytes_in(there / "MOVED.DAT"), data);

    make_file("Yapp.Brk", "old");
    dosfs::replace(dos_there + "\\MOVED.DAT", "YAPP.BRK");
    EXPECT_EQ(names_in(there), std::vector<std::string>{});
    EXPECT_EQ(list(), std::vector<std::string>{"Yapp.Brk"});
    EXPECT_EQ(read_file("Yapp.Brk"), data);

    dosfs::replace("YAPP.BRK", dos_there + "\\YAPP.BRK");
    EXPECT_EQ(list(), std::vector<std::string>{});
    EXPECT_EQ(names_in(there), std::vector<std::string>{"YAPP.BRK"});
    EXPECT_EQ(bytes_in(there / "YAPP.BRK"), data);
    fs::remove_all(there);
  }
  if (places == 0) GTEST_SKIP() << "no second drive or file system mapped";
}

// Windows folds case by Unicode rules, code page 437 does not: σ (0xE5) and
// á (0xA0) have no upper case there, yet Windows takes "σ.TXT" for "Σ.TXT"
// and "á.TXT" for "Á.TXT". A name that the host takes for an entry the DOS
// rules do not see is refused, whatever that entry's attributes.
TEST_F(RealHostTest, NamesTheHostFoldsOntoAnotherEntryAreRefused) {
  const struct {
    const char* host;  // UTF-8
    const char* dos;   // code page 437
    DWORD attributes;
  } cases[] = {
      {"\xCE\xA3.TXT", "\xE5.TXT", FILE_ATTRIBUTE_NORMAL},
      {"\xC3\x81.TXT", "\xA0.txt", FILE_ATTRIBUTE_NORMAL},
      {"\xCE\xA3RO.TXT", "\xE5RO.TXT", FILE_ATTRIBUTE_READONLY},
      {"\xCE\xA3H.TXT", "\xE5h.txt", FILE_ATTRIBUTE_HIDDEN},
  };
  make_file("A.TXT", "a");
  for (const auto& c : cases) {
    make_file(c.host, "keep");
    set_attributes(dir() / fs::u8path(c.host), c.attributes);
  }
  const std::vector<std::string> before = list();
  for (const auto& c : cases) {
    dosfs::File file;
    EXPECT_EQ(dosfs::try_create(c.dos, file), DosError::AccessDenied) << c.host;
    EXPECT_EQ(stop_of([&] { dosfs::rename("A.TXT", c.dos); }).exit_code, 5) << c.host;
    EXPECT_EQ(dosfs::try_replace("A.TXT", c.dos), DosError::AccessDenied) << c.host;
  }
  EXPECT_EQ(list(), before);
  for (const auto& c : cases) {
    set_attributes(dir() / fs::u8path(c.host), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(read_file(c.host), test::bytes_of("keep")) << c.host;
  }
  EXPECT_EQ(read_file("A.TXT"), test::bytes_of("a"));
}

// Names Windows keeps for devices, the superscript digits of code page 437
// (0xFD is ²) among them, are never created or given.
TEST_F(RealHostTest, DeviceNamesAreNeverCreatedOrGiven) {
  make_file("A.TXT", "a");
  for (const char* name :
       {"COM\xFD", "com\xFD.txt", "LPT\xFD", "COM1", "lpt9.txt", "NUL", "Con .txt", "AUX.DAT"}) {
    dosfs::File file;
    EXPECT_EQ(dosfs::try_create(name, file), DosError::AccessDenied) << name;
    EXPECT_FALSE(file.is_open()) << name;
    EXPECT_EQ(stop_of([&] { dosfs::rename("A.TXT", name); }).exit_code, 5) << name;
    EXPECT_EQ(dosfs::try_replace("A.TXT", name), DosError::AccessDenied) << name;
  }
  EXPECT_EQ(list(), std::vector<std::string>{"A.TXT"});
  EXPECT_EQ(read_file("A.TXT"), test::bytes_of("a"));
}

// Another process holds the old file open with delete sharing, so that an
// erase would only mark it for deletion and the name would stay taken. A
// replace gives the name in one step, or fails and keeps both files: never
// neither.
TEST_F(RealHostTest, ReplacingAFileHeldOpenKeepsOneOfThemUnderTheName) {
  make_file("YAPP.BRK", "old");
  make_file("NEW.DAT", "new");
  const HANDLE held = ::CreateFileW((dir() / "YAPP.BRK").c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const DosError replaced = dosfs::try_replace("NEW.DAT", "YAPP.BRK");
  ::CloseHandle(held);
  if (replaced == DosError::None) {
    EXPECT_EQ(list(), std::vector<std::string>{"YAPP.BRK"});
    EXPECT_EQ(read_file("YAPP.BRK"), test::bytes_of("new"));
  } else {
    EXPECT_EQ(replaced, DosError::AccessDenied);
    EXPECT_EQ(list(), (std::vector<std::string>{"NEW.DAT", "YAPP.BRK"}));
    EXPECT_EQ(read_file("YAPP.BRK"), test::bytes_of("old"));
    EXPECT_EQ(read_file("NEW.DAT"), test::bytes_of("new"));
  }
}

// A file erased while the file service holds it open (as --follow holds its
// capture): the delete sharing lets the erase through, and the name, which
// Windows keeps until the last handle closes, no longer reaches it.
TEST_F(RealHostTest, AFileErasedWhileOpenIsReachedNoMoreThoughTheNameStays) {
  if (::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr) {
    GTEST_SKIP() << "Wine keeps an erased open file under its name, openable, until it closes";
  }
  make_file("LOG.IN", "old");
  dosfs::File log = dosfs::open_read("LOG.IN");
  EXPECT_TRUE(::DeleteFileW((dir() / "LOG.IN").c_str()));
  EXPECT_FALSE(log.is_reached_by("LOG.IN"));
  uint8_t buffer[8] = {};
  EXPECT_EQ(log.read_block(buffer), 3u);
}

}  // namespace
