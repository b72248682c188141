// A file's time as DOS keeps it: the date in 16 bits (year since 1980 in bits
// 15 to 9, month 8 to 5, day 4 to 0) and the time in 16 bits (hours 15 to 11,
// minutes 10 to 5, seconds halved 4 to 0), in local time.
#pragma once

#include <cstdint>
#include <optional>

namespace platform::dos_time {

struct DosDateTime {
  uint16_t date = (0 << 9) | (1 << 5) | 1;  // 1980-01-01
  uint16_t time = 0;

  // The 32 bits as a YAPP header carries them: the date high, the time low.
  uint32_t packed() const { return (static_cast<uint32_t>(date) << 16) | time; }
  friend bool operator==(const DosDateTime&, const DosDateTime&) = default;
};

struct Fields {
  int year = 1980;  // 1980 to 2107
  int month = 1;    // 1 to 12
  int day = 1;      // 1 to the month's last
  int hour = 0;
  int minute = 0;
  int second = 0;  // even: DOS keeps seconds halved
};

// The DOS form of a local time; a time before 1980 gives 1980-01-01 00:00,
// one after 2107 the last DOS time, an odd second the one before.
DosDateTime from_fields(Fields fields);

// The fields of a DOS time, or nothing when they name no real time (month 0
// or 13, day 0 or beyond the month, hour 24, minute 60, second 60).
std::optional<Fields> to_fields(DosDateTime time);

// The DOS time of a YAPP header's 32 bits, when they name a real time.
std::optional<DosDateTime> from_packed(uint32_t packed);

}  // namespace platform::dos_time
