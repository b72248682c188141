/*
 * Pins how one UTF-8 character is decoded from the front of a string, and how code points are
 * appended as UTF-8 bytes.
 */
#include "platform/console/utf8.h"

#include <string>

#include <gtest/gtest.h>

namespace {

namespace utf8 = platform::utf8;
using Status = utf8::Decoded::Status;

TEST(Utf8, DecodesOneCharacterAndRefusesWhatIsNone) {
  struct Case {
    const char* name;
    std::string text;
    Status status;
    char32_t code_point;
    size_t length;
  };
  // Length is set on failure too. E0 80 AF has a complete three-byte shape, so it counts 3 and is
  // Invalid. E2 94 Z stops before the Z, giving 2 and Broken, while the same two bytes at the end
  // of the text are Incomplete.
  const Case cases[] = {
      {"ascii", "A/", Status::Ok, 'A', 1},
      {"two bytes", "\xC3\xA9x", Status::Ok, 0xE9, 2},
      {"three bytes", "\xE2\x94\x80", Status::Ok, 0x2500, 3},
      {"four bytes", "\xF0\x9F\x98\x80", Status::Ok, 0x1F600, 4},
      {"overlong slash", "\xC0\xAF", Status::Broken, 0, 1},
      {"overlong three", "\xE0\x80\xAF", Status::Invalid, 0, 3},
      {"surrogate", "\xED\xA0\x80", Status::Invalid, 0, 3},
      {"past U+10FFFF", "\xF4\x90\x80\x80", Status::Invalid, 0, 4},
      {"lead F5", "\xF5\x80\x80\x80", Status::Broken, 0, 1},
      {"continuation alone", "\x80", Status::Broken, 0, 1},
      {"cut by another byte", "\xE2\x94Z", Status::Broken, 0, 2},
      {"ends inside", "\xE2\x94", Status::Incomplete, 0, 2},
  };
  for (const Case& c : cases) {
    const utf8::Decoded d = utf8::decode(c.text);
    EXPECT_EQ(d.status, c.status) << c.name;
    EXPECT_EQ(d.code_point, c.code_point) << c.name;
    EXPECT_EQ(d.length, c.length) << c.name;
  }
}

TEST(Utf8, AppendWritesTheShortestForm) {
  std::string out;
  for (char32_t c : {U'A', U'\u00E9', U'\u2500', U'\U0001F600'}) utf8::append(out, c);
  EXPECT_EQ(out, "A\xC3\xA9\xE2\x94\x80\xF0\x9F\x98\x80");
}

}  // namespace
