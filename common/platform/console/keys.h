// The key codes a DOS program reads: plain keys give their code, an extended
// key (cursor, function and editing keys) gives kExtended and then its scan
// code at the next read. Both terminal backends and the console use these.
#pragma once

#include <cstdint>

namespace platform::keys {

inline constexpr uint8_t kExtended = 0;
inline constexpr uint8_t kBackspace = 8;
inline constexpr uint8_t kEnter = 13;
inline constexpr uint8_t kEsc = 27;

// Scan codes of the extended keys (the code read after kExtended).
namespace scan {
inline constexpr uint8_t kCtrlAt = 3;  // Ctrl-@, which a terminal sends as NUL
inline constexpr uint8_t kF1 = 59;     // F1 to F10 are 59 to 68
inline constexpr uint8_t kF11 = 133;
inline constexpr uint8_t kF12 = 134;
inline constexpr uint8_t kHome = 71;
inline constexpr uint8_t kUp = 72;
inline constexpr uint8_t kPageUp = 73;
inline constexpr uint8_t kLeft = 75;
inline constexpr uint8_t kRight = 77;
inline constexpr uint8_t kEnd = 79;
inline constexpr uint8_t kDown = 80;
inline constexpr uint8_t kPageDown = 81;
inline constexpr uint8_t kInsert = 82;
inline constexpr uint8_t kDelete = 83;
}  // namespace scan

}  // namespace platform::keys
