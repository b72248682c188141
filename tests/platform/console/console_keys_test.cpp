/*
 * Builds one console key event at a time, passes it to dos_codes and compares the returned bytes
 * with a list written by hand. The first test walks the table of pressed and released keys, the
 * second varies the repeat count. Rows share no state, since each gets a fresh KeyEvent, so they
 * can be added or reordered freely.
 */
#include "platform/console/console_keys.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace console_keys = platform::console_keys;

using Codes = std::vector<uint8_t>;

// Control key state bits as the console sets them.
constexpr uint32_t kShift = 0x10;
constexpr uint32_t kLeftCtrl = 0x08;
// The two bits give 0x09, which contains kLeftCtrl. The AltGr backslash row still expects the
// plain character, so a set Ctrl bit alone must not turn a typed character into a control code.
constexpr uint32_t kRightAltCtrl = 0x01 | 0x08;  // AltGr
// Home is listed with and without this bit and gives {0, 71} both times; Enter gives 13 either
// way.
constexpr uint32_t kEnhanced = 0x100;

struct Case {
  const char* name;
  bool key_down;
  // Decides over the character for some keys: Ctrl+Enter carries '\n' and still gives 13,
  // Ctrl+Backspace carries 0x7F and still gives 8.
  uint16_t virtual_key;
  char16_t character;
  uint32_t control_state;
  // Empty when the event gives nothing. A release does so too, except that of Alt (0x12) with a
  // character: 0xE9 gives 0x82.
  Codes codes;
};

// Virtual key codes and characters as a Windows console reports them for a
// US keyboard; the codes are those a DOS program reads.
const Case kCases[] = {
    {"enter", true, 0x0D, u'\r', 0, {13}},
    {"keypad enter", true, 0x0D, u'\r', kEnhanced, {13}},
    {"ctrl enter", true, 0x0D, u'\n', kLeftCtrl, {13}},
    {"backspace", true, 0x08, 0x08, 0, {8}},
    {"ctrl backspace", true, 0x08, 0x7F, kLeftCtrl, {8}},
    {"esc", true, 0x1B, 0x1B, 0, {27}},
    {"tab", true, 0x09, u'\t', 0, {9}},
    {"letter", true, 0x41, u'a', 0, {'a'}},
    {"shifted letter", true, 0x41, u'A', kShift, {'A'}},
    {"space", true, 0x20, u' ', 0, {' '}},
    {"ctrl a", true, 0x41, 0x01, kLeftCtrl, {1}},
    {"ctrl @", true, 0x32, 0, kLeftCtrl | kShift, {0, 3}},
    {"altgr backslash", true, 0xDB, u'\\', kRightAltCtrl, {'\\'}},
    {"keypad 7 with num lock", true, 0x67, u'7', 0, {'7'}},
    {"e acute", true, 0x45, u'\u00E9', 0, {0x82}},
    {"u umlaut", true, 0xBA, u'\u00FC', 0, {0x81}},
    {"pound sign", true, 0x33, u'\u00A3', kShift, {0x9C}},
    {"euro sign, not in the code page", true, 0x45, u'\u20AC', kRightAltCtrl, {}},
    {"arrow glyph of esc, typed", true, 0, u'\u2190', 0, {}},
    {"half of a surrogate pair", true, 0, 0xD83D, 0, {}},
    {"f1", true, 0x70, 0, 0, {0, 59}},
    {"f5", true, 0x74, 0, 0, {0, 63}},
    {"f10", true, 0x79, 0, 0, {0, 68}},
    {"f11", true, 0x7A, 0, 0, {0, 133}},
    {"f12", true, 0x7B, 0, 0, {0, 134}},
    {"shift f3", true, 0x72, 0, kShift, {0, 61}},
    {"home", true, 0x24, 0, kEnhanced, {0, 71}},
    {"up", true, 0x26, 0, kEnhanced, {0, 72}},
    {"page up", true, 0x21, 0, kEnhanced, {0, 73}},
    {"left", true, 0x25, 0, kEnhanced, {0, 75}},
    {"right", true, 0x27, 0, kEnhanced, {0, 77}},
    {"end", true, 0x23, 0, kEnhanced, {0, 79}},
    {"down", true, 0x28, 0, kEnhanced, {0, 80}},
    {"page down", true, 0x22, 0, kEnhanced, {0, 81}},
    {"insert", true, 0x2D, 0, kEnhanced, {0, 82}},
    {"delete", true, 0x2E, 0, kEnhanced, {0, 83}},
    {"keypad home without num lock", true, 0x24, 0, 0, {0, 71}},
    {"ctrl right", true, 0x27, 0, kLeftCtrl | kEnhanced, {0, 77}},
    {"shift alone", true, 0x10, 0, kShift, {}},
    {"ctrl alone", true, 0x11, 0, kLeftCtrl, {}},
    {"alt alone", true, 0x12, 0, 0x02, {}},
    {"caps lock", true, 0x14, 0, 0, {}},
    {"windows key", true, 0x5B, 0, 0, {}},
    {"letter released", false, 0x41, u'a', 0, {}},
    {"enter released", false, 0x0D, u'\r', 0, {}},
    {"f1 released", false, 0x70, 0, 0, {}},
    {"alt released", false, 0x12, 0, 0, {}},
    {"alt released after keypad 130", false, 0x12, u'\u00E9', 0, {0x82}},
};

TEST(ConsoleKeys, EventsGiveDosCodes) {
  for (const Case& c : kCases) {
    // The repeat count keeps its default, for which the rows expect the codes once.
    console_keys::KeyEvent event;
    event.key_down = c.key_down;
    event.virtual_key = c.virtual_key;
    event.character = c.character;
    event.control_state = c.control_state;
    EXPECT_EQ(console_keys::dos_codes(event), c.codes) << c.name;
  }
}

// The whole sequence repeats, not each byte: Down twice is 0, 80, 0, 80.
TEST(ConsoleKeys, RepeatCountRepeatsTheCodes) {
  const struct {
    uint16_t repeat_count;
    uint16_t virtual_key;
    char16_t character;
    Codes codes;
  } cases[] = {
      {3, 0x41, u'x', {'x', 'x', 'x'}},
      {2, 0x28, 0, {0, 80, 0, 80}},
      {0, 0x41, u'x', {'x'}},  // a count of 0 still gives the key once
  };
  for (const auto& c : cases) {
    // key_down stays at its default, which has to mean pressed, because a released letter gives no
    // codes.
    console_keys::KeyEvent event;
    event.repeat_count = c.repeat_count;
    event.virtual_key = c.virtual_key;
    event.character = c.character;
    EXPECT_EQ(console_keys::dos_codes(event), c.codes) << c.repeat_count;
  }
}

}  // namespace
