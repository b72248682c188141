// File service tests at paths beyond MAX_PATH (260 characters) on a Windows
// host: the service gives the wide calls absolute paths in the \\?\ form,
// which Windows takes at any length also where its long-path policy is off,
// and shows paths without it. (Wine takes long paths in either form.)
#include <windows.h>

#include <string>
#include <vector>

#include "platform/files/dosfs.h"
#include "platform/files/dosfs_test.h"

namespace {

namespace dosfs = platform::dosfs;
using platform::DosError;
using test::RealHostTest;

const std::wstring kLongPrefix = L"\\\\?\\";

class LongPathTest : public RealHostTest {
 protected:
  // Directories of 100-character names, one in the other below the temporary
  // directory, made and removed with the host's own calls in the long form,
  // deep enough for a file in the last one to have a path of 400 characters
  // or more. `dos` names the last one through the short aliases that a
  // search shows.
  void SetUp() override {
    host_ = dir().wstring();
    dos_ = dos_dir();
    for (wchar_t letter = L'a'; host_.size() + std::size("\\REPORT.TXT") <= 400; ++letter) {
      host_ += L'\\' + std::wstring(100, letter);
      ASSERT_TRUE(::CreateDirectoryW((kLongPrefix + host_).c_str(), nullptr)) << ::GetLastError();
      made_.push_back(host_);
      const auto found = search(dos_ + "\\*.*", dosfs::kAnyEntry);
      ASSERT_EQ(found.names.size(), 1u) << dos_;
      dos_ += '\\' + found.names.front();
    }
  }

  void TearDown() override {
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
      ::RemoveDirectoryW((kLongPrefix + *it).c_str());
    }
  }

  static bool host_has(const std::wstring& path) {
    return ::GetFileAttributesW((kLongPrefix + path).c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  std::wstring host_;  // the last directory, without the \\?\ prefix
  std::string dos_;
  std::vector<std::wstring> made_;
};

TEST_F(LongPathTest, FileIsMadeListedRenamedAndErased) {
  const std::wstring host_file = host_ + L"\\REPORT.TXT";
  ASSERT_GE(host_file.size(), 400u);
  const std::string report = dos_ + "\\REPORT.TXT";
  const std::string renamed = dos_ + "\\RENAMED.TXT";

  dosfs::File file = dosfs::create(report);
  file.write_text("73 de BBS");
  file.end_line();
  file.close();
  ASSERT_TRUE(host_has(host_file));

  const auto listed = search(dos_ + "\\*.*", dosfs::kAnyEntry);
  EXPECT_EQ(listed.names, std::vector<std::string>{"REPORT.TXT"});
  dosfs::Search s;
  ASSERT_EQ(s.first_match(report, dosfs::kAnyEntry), DosError::None);
  EXPECT_EQ(s.record().size, 11u);  // the text and CR LF

  dosfs::rename(report, renamed);
  EXPECT_FALSE(host_has(host_file));
  EXPECT_TRUE(host_has(host_ + L"\\RENAMED.TXT"));
  EXPECT_EQ(read_all(renamed), "73 de BBS\r\n");

  dosfs::erase(renamed);
  EXPECT_FALSE(host_has(host_ + L"\\RENAMED.TXT"));
  EXPECT_EQ(search(dos_ + "\\*.*", dosfs::kAnyEntry).names, std::vector<std::string>{});
}

}  // namespace
