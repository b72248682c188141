#include "platform/console/console_keys.h"

#include <algorithm>
#include <optional>

#include "platform/console/cp437.h"

namespace platform::console_keys {
namespace {

namespace scan = keys::scan;

struct ExtendedKey {
  uint16_t virtual_key;
  uint8_t scan_code;
};

constexpr ExtendedKey kExtendedKeys[] = {
    {vk::kHome, scan::kHome},     {vk::kUp, scan::kUp},         {vk::kPrior, scan::kPageUp},
    {vk::kLeft, scan::kLeft},     {vk::kRight, scan::kRight},   {vk::kEnd, scan::kEnd},
    {vk::kDown, scan::kDown},     {vk::kNext, scan::kPageDown}, {vk::kInsert, scan::kInsert},
    {vk::kDelete, scan::kDelete}, {vk::kF11, scan::kF11},       {vk::kF12, scan::kF12},
};

std::optional<uint8_t> extended_scan_code(uint16_t virtual_key) {
  if (virtual_key >= vk::kF1 && virtual_key < vk::kF1 + 10) {
    return static_cast<uint8_t>(scan::kF1 + (virtual_key - vk::kF1));
  }
  for (const ExtendedKey& key : kExtendedKeys) {
    if (key.virtual_key == virtual_key) return key.scan_code;
  }
  return std::nullopt;
}

bool ctrl_held(uint32_t control_state) {
  return (control_state & (state::kLeftCtrl | state::kRightCtrl)) != 0;
}

// The codes of one press, before the repeat count.
std::vector<uint8_t> codes_of_press(const KeyEvent& event) {
  switch (event.virtual_key) {
    case vk::kReturn:
      return {keys::kEnter};
    case vk::kBack:
      return {keys::kBackspace};  // Ctrl-Backspace types DEL, which is no key here
    case vk::kEscape:
      return {keys::kEsc};
  }
  if (const auto scan_code = extended_scan_code(event.virtual_key)) {
    return {keys::kExtended, *scan_code};
  }
  const char16_t c = event.character;
  if (c == 0) {
    const bool at_key = event.virtual_key == vk::kDigit2 || event.virtual_key == vk::kSpace;
    if (at_key && ctrl_held(event.control_state)) return {keys::kExtended, scan::kCtrlAt};
    return {};  // a lone modifier, a dead key, a key without a character
  }
  if (c == u'\n') return {keys::kEnter};
  // Half of a character beyond the first plane: none is in the code page.
  if (c >= 0xD800 && c <= 0xDFFF) return {};
  // Below 0x80 the byte is the character, control characters included; above,
  // the glyphs of the control codes have no byte, so a typed arrow never reads
  // as Esc.
  const auto byte = cp437::from_unicode(c);
  if (!byte) return {};
  return {*byte};
}

}  // namespace

std::vector<uint8_t> dos_codes(const KeyEvent& event) {
  KeyEvent press = event;
  if (!event.key_down) {
    // Alt+keypad digits: the console reports the character on Alt's release.
    if (event.virtual_key != vk::kMenu || event.character == 0) return {};
    press.virtual_key = 0;
  }
  const std::vector<uint8_t> once = codes_of_press(press);
  std::vector<uint8_t> codes;
  for (unsigned i = 0; i < std::max<unsigned>(event.repeat_count, 1); ++i) {
    codes.insert(codes.end(), once.begin(), once.end());
  }
  return codes;
}

}  // namespace platform::console_keys
