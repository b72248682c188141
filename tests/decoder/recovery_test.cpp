#include "decoder/recovery.h"

#include <gtest/gtest.h>

namespace {

TEST(Recovery, BackupName) {
  const std::pair<const char*, const char*> cases[] = {
      {"YAPP.IN", "YAPP.BAK"},
      {"C:\\RADIO\\YAPP.IN", "C:\\RADIO\\YAPP.BAK"},
      {"CAPTURE", "CAPTURE.BAK"},
      {"NAME.", "NAME.BAK"},
      {"a.b.c", "a.BAK"},
      // A dot in a directory name does not move the backup elsewhere.
      {"C:\\HAM.RAD\\YAPP.IN", "C:\\HAM.RAD\\YAPP.BAK"},
      {"..\\CAPTURE", "..\\CAPTURE.BAK"},
      {"./x/CAP", "./x/CAP.BAK"},
      {"D:CAP.TXT", "D:CAP.BAK"},
  };
  for (const auto& [capture, backup] : cases)
    EXPECT_EQ(decoder::backup_name(capture), backup) << capture;
}

}  // namespace
