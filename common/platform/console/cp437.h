// Code page 437, the character set of the DOS screen and of DOS file names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::cp437 {

// The character a DOS screen shows for the byte; control codes show as their
// glyphs (0x01 is a smiling face), 0x00 as a blank.
char32_t to_unicode(uint8_t byte);

// The byte of code page 437 for a character, or nothing when it has none. Code
// points below 0x80 map to themselves.
std::optional<uint8_t> from_unicode(char32_t code_point);

// A printable ASCII stand-in for terminals that cannot show Unicode: box lines
// become - | = + and the middle dot a full stop.
char to_ascii(uint8_t byte);

// Upper case as code page 437 folds it: a to z, and the accented letters that
// have an upper-case form in the code page (e-acute, u-umlaut, ...).
uint8_t to_upper(uint8_t byte);

// Code page 437 text as UTF-8, byte by byte; bytes below 0x80 stay as they are.
std::string to_utf8(std::string_view text);

// UTF-8 text as code page 437, or nothing when a character has no byte in the
// code page or the UTF-8 is malformed.
std::optional<std::string> from_utf8(std::string_view text);

}  // namespace platform::cp437
