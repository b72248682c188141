// Key events of the Win32 console turned into the key codes a DOS program
// reads. Pure: terminal_win.cpp hands over the fields of each
// KEY_EVENT_RECORD, and the tests run it on any host.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/console/keys.h"

namespace platform::console_keys {

// The fields of a KEY_EVENT_RECORD.
struct KeyEvent {
  bool key_down = true;
  uint16_t repeat_count = 1;
  uint16_t virtual_key = 0;    // wVirtualKeyCode
  char16_t character = 0;      // uChar.UnicodeChar, 0 for none
  uint32_t control_state = 0;  // dwControlKeyState
};

// The Win32 virtual key codes and control key state bits this mapping reads,
// as numbers, so that no host header is needed.
namespace vk {
inline constexpr uint16_t kBack = 0x08;
inline constexpr uint16_t kReturn = 0x0D;
inline constexpr uint16_t kShift = 0x10;
inline constexpr uint16_t kControl = 0x11;
inline constexpr uint16_t kMenu = 0x12;  // Alt
inline constexpr uint16_t kEscape = 0x1B;
inline constexpr uint16_t kSpace = 0x20;
inline constexpr uint16_t kPrior = 0x21;  // Page Up
inline constexpr uint16_t kNext = 0x22;   // Page Down
inline constexpr uint16_t kEnd = 0x23;
inline constexpr uint16_t kHome = 0x24;
inline constexpr uint16_t kLeft = 0x25;
inline constexpr uint16_t kUp = 0x26;
inline constexpr uint16_t kRight = 0x27;
inline constexpr uint16_t kDown = 0x28;
inline constexpr uint16_t kInsert = 0x2D;
inline constexpr uint16_t kDelete = 0x2E;
inline constexpr uint16_t kDigit2 = 0x32;
inline constexpr uint16_t kF1 = 0x70;  // F1 to F10 are 0x70 to 0x79
inline constexpr uint16_t kF11 = 0x7A;
inline constexpr uint16_t kF12 = 0x7B;
}  // namespace vk

namespace state {
inline constexpr uint32_t kRightAlt = 0x0001;
inline constexpr uint32_t kLeftAlt = 0x0002;
inline constexpr uint32_t kRightCtrl = 0x0004;
inline constexpr uint32_t kLeftCtrl = 0x0008;
inline constexpr uint32_t kShift = 0x0010;
inline constexpr uint32_t kEnhanced = 0x0100;  // the grey cursor block, not the keypad
}  // namespace state

// The key codes one event gives, in reading order, repeated `repeat_count`
// times:
// - Enter 13, Backspace 8 (with or without Ctrl), Esc 27;
// - cursor, editing and function keys, with any modifier, 0 and the DOS scan
//   code (F1 59 ... F10 68, F11 133, F12 134, Home 71, Up 72, PgUp 73, Left 75,
//   Right 77, End 79, Down 80, PgDn 81, Ins 82, Del 83); Ctrl-@ 0 and 3;
// - a character: its code page 437 byte (control characters such as Ctrl-A
//   as they are, LF as 13), nothing when the code page has no byte for it;
// - nothing for a key release, a lone modifier or any other key. The one
//   release that counts is Alt's after a code typed on the keypad, which
//   carries the character composed.
std::vector<uint8_t> dos_codes(const KeyEvent& event);

}  // namespace platform::console_keys
