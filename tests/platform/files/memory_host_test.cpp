// The memory host's shapes of other hosts, and the file service on them:
// another file system, Windows folding; and the read-only, hidden and system
// marks and devices that a test sets on its entries.
#include "platform/files/memory_host.h"

#include <string>
#include <vector>

#include "platform/files/dosfs.h"
#include "platform/files/dosfs_test.h"

namespace {

namespace dosfs = platform::dosfs;
namespace memory_host = platform::memory_host;
using platform::DosError;

using test::Bytes;
using test::MemoryHostTest;

// A rename out of another file system is the move by copy; the host's own
// rename is tried first and refused.
TEST_F(MemoryHostTest, ARenameToAnotherFileSystemMovesByCopy) {
  const Bytes data = test::sample_data(300000);
  make_file("A.DAT", data);
  make_dir("OTHER");
  make_file("OTHER/OLD.DAT", "old");
  memory_host::Shape shape;
  shape.other_file_system = dir().string() + "/OTHER";
  memory_host::set_shape(shape);
  dosfs::rename("A.DAT", "OTHER\\B.DAT");
  dosfs::replace("OTHER\\B.DAT", "OTHER\\OLD.DAT");
  EXPECT_EQ(list(), std::vector<std::string>{"OTHER"});
  EXPECT_EQ(list("OTHER"), std::vector<std::string>{"OLD.DAT"});
  EXPECT_EQ(read_file("OTHER/OLD.DAT"), data);
  // The move: the refused rename, then the copy's own; the replace inside.
  EXPECT_EQ(failing_host().calls_of(test::kRename), 3u);
  EXPECT_GE(failing_host().calls_of(test::kWrite), 2u);
}

// With Windows folding, a name that the host takes for an entry the DOS
// rules do not see (code page 437 has no upper case of σ and á) is refused;
// without it, the same name is a new file.
TEST_F(MemoryHostTest, NamesTheFoldingHostTakesForAnotherEntryAreRefused) {
  const struct {
    const char* host;  // UTF-8
    const char* dos;   // code page 437
  } cases[] = {{"\xCE\xA3.TXT", "\xE5.TXT"}, {"\xC3\x81.TXT", "\xA0.txt"}};
  for (const bool fold : {true, false}) {
    SCOPED_TRACE(fold ? "folding" : "not folding");
    clear_dir();
    make_file("A.TXT", "a");
    for (const auto& c : cases) make_file(c.host, "keep");
    memory_host::Shape shape;
    shape.fold_case = fold;
    memory_host::set_shape(shape);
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

// The file service tells why it refuses a name where the name does not tell
// it: a device, or the existing entry a folding host takes the name for
// (σ, 0xE5, for Σ, 0xE4); nothing for a name it takes or refuses otherwise.
TEST_F(MemoryHostTest, WhyANameIsNotCreatable) {
  make_file("\xCE\xA3.TXT", "keep");
  make_file("RO.TXT", "r");
  memory_host::set_marks(dir().string() + "/RO.TXT", dosfs::kReadOnly);
  memory_host::make_device(dir().string() + "/COM");
  memory_host::Shape shape;
  shape.fold_case = true;
  memory_host::set_shape(shape);
  using Reason = dosfs::CreateRefusal::Reason;
  const auto device = dosfs::why_not_creatable("com");
  ASSERT_TRUE(device);
  EXPECT_EQ(device->reason, Reason::Device);
  EXPECT_TRUE(dosfs::is_device("COM"));
  const auto folded = dosfs::why_not_creatable("\xE5.TXT");
  ASSERT_TRUE(folded);
  EXPECT_EQ(folded->reason, Reason::TakenForExisting);
  EXPECT_EQ(folded->existing, "\xE4.TXT");
  for (const char* name : {"NEW.TXT", "RO.TXT", "\xE4.TXT", "NODIR\\A.TXT", "A.TXT."}) {
    EXPECT_FALSE(dosfs::why_not_creatable(name)) << name;
    EXPECT_FALSE(dosfs::is_device(name)) << name;
  }
  memory_host::set_shape({});
  EXPECT_FALSE(dosfs::why_not_creatable("\xE5.TXT"));
}

// The marks show as DOS attributes and carry the DOS rights; a device is a
// system entry that opens as no file.
TEST_F(MemoryHostTest, MarksAndDevicesAreWhatDosSees) {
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
