// File service tests of what only a real host has: symbolic links (reparse
// points on Windows), which the memory host does not hold.
#include <filesystem>
#include <functional>
#include <string>

#include "platform/files/dosfs.h"
#include "platform/files/dosfs_host.h"
#include "platform/files/dosfs_test.h"

namespace {

namespace dosfs = platform::dosfs;
using platform::DosError;

namespace fs = std::filesystem;
using test::RealHostTest;

// Creating or replacing never writes through a link, and erasing never
// erases one: such an entry is refused as the other entries that are not
// plain files are. Reading through it stays as it is.
TEST_F(RealHostTest, NothingIsWrittenOrErasedThroughALink) {
  make_dir("SUB");
  make_file("SUB/victim.txt", "victim");
  make_file("A.TXT", "a");
  const fs::path target = fs::path("SUB") / "victim.txt";
  if (!make_link(target.string(), "R5.TXT")) GTEST_SKIP() << "no symbolic links here";
  const std::pair<const char*, std::function<int()>> operations[] = {
      {"create",
       [] {
         dosfs::File file;
         return static_cast<int>(dosfs::try_create("r5.txt", file));
       }},
      {"erase", [] { return stop_of([] { dosfs::erase("R5.TXT"); }).exit_code; }},
      {"rename onto", [] { return stop_of([] { dosfs::rename("A.TXT", "R5.TXT"); }).exit_code; }},
      {"replace", [] { return static_cast<int>(dosfs::try_replace("A.TXT", "R5.TXT")); }},
  };
  for (const auto& [what, operation] : operations) EXPECT_EQ(operation(), 5) << what;
  EXPECT_EQ(read_file("SUB/victim.txt"), test::bytes_of("victim"));
  EXPECT_EQ(fs::read_symlink(dir() / "R5.TXT"), target);
  EXPECT_EQ(read_file("A.TXT"), test::bytes_of("a"));
  EXPECT_EQ(read_all("R5.TXT"), "victim");
}

// The host's create itself never follows a link, so that a link made after
// the DOS layer looked at the name carries nothing either.
TEST_F(RealHostTest, TheHostCreatesNothingThroughALink) {
  namespace host = platform::dosfs_host;
  make_file("victim.txt", "victim");
  if (!make_link("victim.txt", "link") || !make_link("missing.txt", "dangling")) {
    GTEST_SKIP() << "no symbolic links here";
  }
  for (const host::Open mode : {host::Open::Create, host::Open::CreateNew}) {
    for (const char* name : {"link", "dangling"}) {
      host::Handle handle = host::kNoHandle;
      uint8_t attributes = 0;
      EXPECT_EQ(host::real_host().open(host::real_host().join(dir().string(), name), mode, handle,
                                       attributes),
                DosError::AccessDenied)
          << name;
      EXPECT_EQ(handle, host::kNoHandle) << name;
    }
  }
  EXPECT_EQ(read_file("victim.txt"), test::bytes_of("victim"));
  EXPECT_FALSE(exists("missing.txt"));
}

// A file opened through a link is reached through the link, as long as the
// link leads to it.
TEST_F(RealHostTest, AFileOpenedThroughALinkIsReachedThroughIt) {
  make_file("target.in", "log");
  if (!make_link("target.in", "LINK.IN")) GTEST_SKIP() << "no symbolic links here";
  dosfs::File log = dosfs::open_read("LINK.IN");
  EXPECT_TRUE(log.is_reached_by("LINK.IN"));
  EXPECT_TRUE(log.is_reached_by("TARGET.IN"));
  dosfs::rename("TARGET.IN", "TARGET.OLD");
  make_file("target.in", "new");
  EXPECT_FALSE(log.is_reached_by("LINK.IN"));
  EXPECT_TRUE(log.is_reached_by("TARGET.OLD"));
}

}  // namespace
