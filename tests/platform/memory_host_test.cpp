// The memory host's switches, and the file service under the faults they
// make: a full disk, a failing call, another file system, Windows folding,
// the read-only, hidden and system marks, devices.
#include "platform/memory_host.h"

#include <functional>
#include <string>
#include <vector>

#include "platform/dosfs.h"
#include "platform/dosfs_test.h"

namespace {

namespace dosfs = platform::dosfs;
namespace memory_host = platform::memory_host;
using platform::DosError;

using test::Bytes;
using test::DosFsTest;

memory_host::Faults disk_of(uint64_t free_bytes) {
  memory_host::Faults faults;
  faults.free_bytes = free_bytes;
  return faults;
}

memory_host::Faults failing(uint64_t at, unsigned kinds, bool sticky = false) {
  memory_host::Faults faults;
  faults.fail_at = at;
  faults.kinds = kinds;
  faults.sticky = sticky;
  return faults;
}

TEST_F(DosFsTest, AFullDiskTakesWhatFitsAndGivesItBackWhenErased) {
  memory_host::set_faults(disk_of(250));
  dosfs::File out = dosfs::create("FULL.BIN");
  const Bytes block(100, 7);
  EXPECT_EQ(out.write_block(block), 100u);
  EXPECT_EQ(out.write_block(block), 100u);
  EXPECT_EQ(out.write_block(block), 50u);
  EXPECT_EQ(out.write_block(block), 0u);
  out.close();
  EXPECT_EQ(read_file("FULL.BIN"), Bytes(250, 7));
  dosfs::erase("FULL.BIN");
  dosfs::File again = dosfs::create("AGAIN.BIN");
  EXPECT_EQ(again.write_block(Bytes(300, 1)), 250u);
}

// The call chosen fails with the error chosen, and the stop names the
// operation that made it; calls of other kinds are not counted.
TEST_F(DosFsTest, TheFailingCallStopsItsOperation) {
  const struct {
    unsigned kind;
    std::function<void()> operation;
    std::string last_words;
  } cases[] = {
      {memory_host::kRead,
       [] {
         Bytes one(1);
         dosfs::open_read("A.TXT").read_block(one);
       },
       "Runtime error 152 at read A.TXT."},
      {memory_host::kWrite, [] { (void)dosfs::create("B.TXT").write_block(Bytes(1)); },
       "Runtime error 152 at write B.TXT."},
      {memory_host::kClose, [] { dosfs::open_read("A.TXT").close(); },
       "Runtime error 152 at close A.TXT."},
      {memory_host::kRename, [] { dosfs::rename("A.TXT", "C.TXT"); },
       "Runtime error 152 at rename A.TXT to C.TXT."},
      {memory_host::kErase, [] { dosfs::erase("A.TXT"); }, "Runtime error 152 at erase A.TXT."},
      {memory_host::kOpen, [] { dosfs::open_read("A.TXT"); }, "Runtime error 152 at open A.TXT."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.last_words);
    clear_dir();
    make_file("A.TXT", "a");
    memory_host::set_faults(failing(1, c.kind));
    EXPECT_EQ(stop_of(c.operation).last_words, c.last_words);
    EXPECT_EQ(memory_host::counted_calls(), 1u);
    EXPECT_EQ(read_file("A.TXT"), test::bytes_of("a"));
  }
  memory_host::set_faults(failing(2, memory_host::kWrite, true));
  dosfs::File out = dosfs::create("D.TXT");
  EXPECT_EQ(out.write_block(Bytes(1)), 1u);
  EXPECT_EQ(stop_of([&] { out.write_block(Bytes(1)); }).exit_code, 152);
  EXPECT_EQ(stop_of([&] { out.write_block(Bytes(1)); }).exit_code, 152) << "sticky";
}

// A rename out of another file system is the move by copy; the host's own
// rename is tried first and refused.
TEST_F(DosFsTest, ARenameToAnotherFileSystemMovesByCopy) {
  const Bytes data = test::sample_data(300000);
  make_file("A.DAT", data);
  make_dir("OTHER");
  make_file("OTHER/OLD.DAT", "old");
  memory_host::Faults faults;
  faults.other_file_system = dir().string() + "/OTHER";
  memory_host::set_faults(faults);
  dosfs::rename("A.DAT", "OTHER\\B.DAT");
  dosfs::replace("OTHER\\B.DAT", "OTHER\\OLD.DAT");
  EXPECT_EQ(list(), std::vector<std::string>{"OTHER"});
  EXPECT_EQ(list("OTHER"), std::vector<std::string>{"OLD.DAT"});
  EXPECT_EQ(read_file("OTHER/OLD.DAT"), data);
  // The move: the refused rename, then the copy's own; the replace inside.
  EXPECT_EQ(memory_host::calls_of(memory_host::kRename), 3u);
  EXPECT_GE(memory_host::calls_of(memory_host::kWrite), 2u);
}

// With Windows folding, a name that the host takes for an entry the DOS
// rules do not see (code page 437 has no upper case of σ and á) is refused;
// without it, the same name is a new file.
TEST_F(DosFsTest, NamesTheFoldingHostTakesForAnotherEntryAreRefused) {
  const struct {
    const char* host;  // UTF-8
    const char* dos;   // code page 437
  } cases[] = {{"\xCE\xA3.TXT", "\xE5.TXT"}, {"\xC3\x81.TXT", "\xA0.txt"}};
  for (const bool fold : {true, false}) {
    SCOPED_TRACE(fold ? "folding" : "not folding");
    clear_dir();
    make_file("A.TXT", "a");
    for (const auto& c : cases) make_file(c.host, "keep");
    memory_host::Faults faults;
    faults.fold_case = fold;
    memory_host::set_faults(faults);
    for (const auto& c : cases) {
      dosfs::File file;
      EXPECT_EQ(dosfs::try_create(c.dos, file), fold ? DosError::AccessDenied : DosError::None)
          << c.host;
      EXPECT_EQ(dosfs::try_replace("A.TXT", c.dos), fold ? DosError::AccessDenied : DosError::None)
          << c.host;
      if (!fold) break;
    }
    for (const auto& c : cases) EXPECT_EQ(read_file(c.host), test::bytes_of("keep")) << c.host;
  }
}

// The marks show as DOS attributes and carry the DOS rights; a device is a
// system entry that opens as no file.
TEST_F(DosFsTest, MarksAndDevicesAreWhatDosSees) {
  make_file("RO.TXT", "r");
  make_file("HID.TXT", "h");
  make_file("SYS.TXT", "s");
  memory_host::set_marks(dir().string() + "/RO.TXT", dosfs::kReadOnly);
  memory_host::set_marks(dir().string() + "/HID.TXT", dosfs::kHidden);
  memory_host::set_marks(dir().string() + "/SYS.TXT", dosfs::kSystem);
  memory_host::make_device(dir().string() + "/COM");
  const Listing any = search("*.*", dosfs::kAnyEntry);
  EXPECT_EQ(any.names, (std::vector<std::string>{"COM", "HID.TXT", "RO.TXT", "SYS.TXT"}));
  EXPECT_EQ(any.attributes, (std::vector<int>{dosfs::kSystem, dosfs::kArchive | dosfs::kHidden,
                                              dosfs::kArchive | dosfs::kReadOnly,
                                              dosfs::kArchive | dosfs::kSystem}));
  EXPECT_EQ(search("*.*", dosfs::kPlainFiles).names, std::vector<std::string>{"RO.TXT"});
  for (const char* name : {"RO.TXT", "HID.TXT", "SYS.TXT", "COM"}) {
    dosfs::File file;
    EXPECT_EQ(dosfs::try_create(name, file), DosError::AccessDenied) << name;
    EXPECT_EQ(stop_of([&] { dosfs::erase(name); }).exit_code, 5) << name;
  }
  dosfs::File device;
  EXPECT_EQ(dosfs::try_open_text("COM", device), DosError::AccessDenied);
  dosfs::File read_only;
  ASSERT_EQ(dosfs::try_open_text("RO.TXT", read_only), DosError::None);
  EXPECT_EQ(read_only.read_line(), "r");
}

}  // namespace
