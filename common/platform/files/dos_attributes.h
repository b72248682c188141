// The attribute byte of a DOS directory entry and the search masks, shared by
// the pure name functions and the file services.
#pragma once

#include <cstdint>

namespace platform::dos_attributes {

inline constexpr uint8_t kReadOnly = 1;
inline constexpr uint8_t kHidden = 2;
inline constexpr uint8_t kSystem = 4;
inline constexpr uint8_t kVolumeLabel = 8;
inline constexpr uint8_t kDirectory = 16;
inline constexpr uint8_t kArchive = 32;

// Search masks: any entry (hidden, system and directories included), and plain
// files only (read-only files included).
inline constexpr uint8_t kAnyEntry = 63;
inline constexpr uint8_t kPlainFiles = 32;

// The DOS attribute mask rule: plain files (read-only and archive ones too)
// always pass; an entry with the hidden, system or directory bit passes only
// when the mask has each of those bits it carries.
constexpr bool mask_admits(uint8_t attributes, uint8_t mask) {
  constexpr uint8_t kSpecial = kHidden | kSystem | kDirectory;
  return (attributes & kSpecial & ~mask) == 0;
}

}  // namespace platform::dos_attributes
