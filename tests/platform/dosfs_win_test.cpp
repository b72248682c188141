// File service tests that need a Windows host: attributes the file system
// keeps, the file system's own short names, a device where a file is
// expected, and drive letters.
#include "platform/dosfs.h"

#include <windows.h>

#include <cctype>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/dosfs_test.h"

namespace {

namespace dosfs = platform::dosfs;
using platform::DosError;

namespace fs = std::filesystem;
using test::DosFsTest;

void set_attributes(const fs::path& path, DWORD attributes) {
  ASSERT_TRUE(::SetFileAttributesW(path.c_str(), attributes)) << path;
}

char drive_letter_of(const fs::path& path) {
  return static_cast<char>(std::toupper(path.string().front()));
}

// A drive letter the host has (or has not), other than `but`.
std::optional<char> drive_letter(bool present, char but) {
  const DWORD drives = ::GetLogicalDrives();
  for (char letter = 'D'; letter <= 'Z'; ++letter) {
    const bool has = (drives & (1u << (letter - 'A'))) != 0;
    if (letter == but || has != present) continue;
    const std::wstring root = {static_cast<wchar_t>(letter), L':', L'\\'};
    if (!present || ::GetDriveTypeW(root.c_str()) == DRIVE_FIXED) return letter;
  }
  return std::nullopt;
}

TEST_F(DosFsTest, AttributesComeFromTheFileSystem) {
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
TEST_F(DosFsTest, HiddenAndSystemFilesOfTheHostAreNeverReplacedOrErased) {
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
TEST_F(DosFsTest, ShortNamesOfTheFileSystemNameNothing) {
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

TEST_F(DosFsTest, DeviceIsNoFile) {
  dosfs::File file;
  EXPECT_EQ(dosfs::try_create("NUL", file), DosError::AccessDenied);
  EXPECT_NE(dosfs::try_open_read("NUL", file), DosError::None);
  EXPECT_FALSE(file.is_open());
  EXPECT_EQ(list(), std::vector<std::string>{});
}

TEST_F(DosFsTest, DriveLetters) {
  const char here = drive_letter_of(dir());
  EXPECT_EQ(dosfs::current_directory().front(), here);
  if (const auto missing = drive_letter(false, here)) {
    const std::string drive = {*missing, ':'};
    EXPECT_EQ(dosfs::try_change_directory(drive), DosError::PathNotFound) << drive;
    dosfs::Search s;
    EXPECT_EQ(s.first_match(drive + "\\*.*", dosfs::kAnyEntry), DosError::PathNotFound) << drive;
  }
  make_file("A.TXT", "a");
  const auto other = drive_letter(true, here);
  if (!other) GTEST_SKIP() << "no other fixed drive to move a file to";
  // Moving a file to another drive fails, even where both drives lie on one
  // volume (Wine's C: and Z:).
  const std::string target = std::string{*other, ':', '\\'} + "A.TXT";
  EXPECT_EQ(stop_of([&] { dosfs::rename("A.TXT", target); }).exit_code, 17) << target;
  EXPECT_EQ(read_file("A.TXT"), test::bytes_of("a"));
}

}  // namespace
