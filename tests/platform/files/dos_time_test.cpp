// DOS times: the 16-bit date and time, their fields, and a file's time read
// and given through the file service.
#include "platform/files/dos_time.h"

#include <gtest/gtest.h>

#include "platform/files/dosfs.h"
#include "support/test_support.h"

namespace {

namespace dos_time = platform::dos_time;
namespace dosfs = platform::dosfs;
using dos_time::DosDateTime;
using dos_time::Fields;
using platform::DosError;

TEST(DosTime, FieldsAndTheirBits) {
  struct Case {
    Fields fields;
    uint32_t packed;
  };
  // Worked by hand: 2026-12-25 10:34:22 is year 46 (0b0101110), month 12,
  // day 25: 0x5D99; 10:34:22 is 10 << 11 | 34 << 5 | 11 = 0x544B.
  const Case cases[] = {
      {{2026, 12, 25, 10, 34, 22}, 0x5D99544B},
      {{1980, 1, 1, 0, 0, 0}, 0x00210000},
      {{2107, 12, 31, 23, 59, 58}, 0xFF9FBF7D},
      {{2000, 2, 29, 12, 0, 0}, 0x285D6000},
  };
  for (const Case& c : cases) {
    const DosDateTime t = dos_time::from_fields(c.fields);
    EXPECT_EQ(t.packed(), c.packed) << std::hex << c.packed;
    const auto back = dos_time::to_fields(t);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->year, c.fields.year);
    EXPECT_EQ(back->day, c.fields.day);
    EXPECT_EQ(back->second, c.fields.second);
    EXPECT_EQ(dos_time::from_packed(c.packed), t);
  }
}

TEST(DosTime, OutOfRange) {
  // Before 1980 is 1980-01-01 00:00; an odd second the one before.
  EXPECT_EQ(dos_time::from_fields({1979, 12, 31, 23, 59, 59}).packed(), 0x00210000u);
  EXPECT_EQ(dos_time::from_fields({1970, 1, 1, 0, 0, 0}).packed(), 0x00210000u);
  EXPECT_EQ(dos_time::from_fields({2001, 1, 1, 0, 0, 59}).time, 29);
  // Bits that name no real time.
  for (const uint32_t packed :
       {0x00000000u, 0x002E0000u /* month 1 day 14, ok */ ^ 0x002E0000u, 0x01A10000u /* month 13 */,
        0x00200000u /* month 1, day 0 */, 0x285E0000u /* 2000-02-30 */, 0x0021C000u /* hour 24 */,
        0x00210780u /* minute 60 */, 0x0021001Eu /* second 60 */}) {
    EXPECT_FALSE(dos_time::from_packed(packed)) << std::hex << packed;
  }
  EXPECT_TRUE(dos_time::from_packed(0x285D0000u));   // 2000-02-29, a leap day
  EXPECT_FALSE(dos_time::from_packed(0x2E5D0000u));  // 2003-02-29
}

class FileTimesTest : public test::TempDirTest {};

TEST_F(FileTimesTest, GivenAndReadBack) {
  make_file("Report.Txt", "x");
  make_file("RO.TXT", "y", true);
  const DosDateTime t = dos_time::from_fields({2019, 7, 4, 13, 45, 30});
  for (const char* name : {"REPORT.TXT", "ro.txt"}) {
    ASSERT_EQ(dosfs::try_set_modification_time(name, t), DosError::None) << name;
    EXPECT_EQ(dosfs::modification_time(name), t) << name;
  }
  EXPECT_EQ(read_file("RO.TXT"), test::bytes_of("y"));
  EXPECT_EQ(dosfs::try_set_modification_time("NONE.TXT", t), DosError::FileNotFound);
  EXPECT_FALSE(dosfs::modification_time("NONE.TXT"));
  make_dir("SUB");
  EXPECT_EQ(dosfs::try_set_modification_time("SUB", t), DosError::AccessDenied);
}

// A time read back is the time given, in either season: both ways use the
// offset in force at the file's date, never today's. Meaningful in a zone
// with daylight-saving time (the Windows test run runs it under
// TZ=Europe/Berlin, where the two dates lie an hour apart from UTC).
TEST_F(FileTimesTest, ReadBackInEitherSeason) {
  make_file("A.TXT", "x");
  for (const Fields fields : {Fields{2021, 6, 15, 13, 45, 30}, Fields{2021, 1, 15, 13, 45, 30},
                              Fields{2021, 10, 31, 1, 30, 0}, Fields{2021, 3, 28, 12, 0, 0}}) {
    const DosDateTime t = dos_time::from_fields(fields);
    ASSERT_EQ(dosfs::try_set_modification_time("A.TXT", t), DosError::None);
    EXPECT_EQ(dosfs::modification_time("A.TXT"), t)
        << fields.year << '-' << fields.month << '-' << fields.day << ' ' << fields.hour;
  }
}

}  // namespace
