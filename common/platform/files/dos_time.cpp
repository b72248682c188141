/*
 * Packs local date and time fields into two 16-bit DOS words and unpacks them again. Packing
 * limits only the year, while unpacking checks month, day and clock, and the 32-bit form is
 * accepted only when it unpacks.
 */
#include "platform/files/dos_time.h"

#include <algorithm>

namespace platform::dos_time {

namespace {

bool is_leap(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int days_in(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap(year) ? 29 : kDays[month - 1];
}

}  // namespace

DosDateTime from_fields(Fields f) {
  if (f.year < 1980) return {};
  if (f.year > 2107) f = {2107, 12, 31, 23, 59, 58};
  const auto date = static_cast<uint16_t>(((f.year - 1980) << 9) | (f.month << 5) | f.day);
  const auto time = static_cast<uint16_t>((f.hour << 11) | (f.minute << 5) | (f.second / 2));
  return {date, time};
}

std::optional<Fields> to_fields(DosDateTime t) {
  Fields f;
  f.year = 1980 + (t.date >> 9);
  f.month = (t.date >> 5) & 0x0F;
  f.day = t.date & 0x1F;
  f.hour = t.time >> 11;
  f.minute = (t.time >> 5) & 0x3F;
  f.second = (t.time & 0x1F) * 2;
  // The month is tested first because days_in uses month - 1 as a table index.
  if (f.month < 1 || f.month > 12 || f.day < 1 || f.day > days_in(f.year, f.month)) {
    return std::nullopt;
  }
  // Five bits hold up to 31, which doubles to 62, so stored values 30 and 31 are refused.
  if (f.hour > 23 || f.minute > 59 || f.second > 59) return std::nullopt;
  return f;
}

std::optional<DosDateTime> from_packed(uint32_t packed) {
  const DosDateTime t{static_cast<uint16_t>(packed >> 16), static_cast<uint16_t>(packed & 0xFFFF)};
  if (!to_fields(t)) return std::nullopt;
  return t;
}

}  // namespace platform::dos_time
