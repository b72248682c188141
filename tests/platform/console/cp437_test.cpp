#include "platform/console/cp437.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

namespace {

namespace cp437 = platform::cp437;

// Known points of the published code page 437 table.
TEST(Cp437, KnownPoints) {
  struct Row {
    uint8_t byte;
    char32_t code_point;
  };
  const Row rows[] = {
      {0x41, U'A'},   {0x80, 0x00C7}, {0x81, 0x00FC}, {0x82, 0x00E9}, {0x9A, 0x00DC},
      {0xB3, 0x2502}, {0xBA, 0x2551}, {0xC4, 0x2500}, {0xC9, 0x2554}, {0xCD, 0x2550},
      {0xDB, 0x2588}, {0xE1, 0x00DF}, {0xF9, 0x2219}, {0xFA, 0x00B7}, {0xFE, 0x25A0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.byte));
    EXPECT_EQ(cp437::to_unicode(row.byte), row.code_point);
    EXPECT_EQ(cp437::from_unicode(row.code_point), row.byte);
  }
}

TEST(Cp437, CharactersOutsideTheCodePage) {
  EXPECT_EQ(cp437::from_unicode(0x20AC), std::nullopt);  // euro sign
  EXPECT_EQ(cp437::from_unicode(0x00C0), std::nullopt);  // A grave
  EXPECT_EQ(cp437::from_unicode(0x1F600), std::nullopt);
}

TEST(Cp437, AsciiStandIns) {
  EXPECT_EQ(cp437::to_ascii('x'), 'x');
  EXPECT_EQ(cp437::to_ascii(0xC4), '-');
  EXPECT_EQ(cp437::to_ascii(0xB3), '|');
  EXPECT_EQ(cp437::to_ascii(0xCD), '=');
  EXPECT_EQ(cp437::to_ascii(0xC9), '+');
  EXPECT_EQ(cp437::to_ascii(0xFA), '.');
  EXPECT_EQ(cp437::to_ascii(0x00), ' ');
}

TEST(Cp437, UpperCase) {
  struct Row {
    uint8_t lower;
    uint8_t upper;
  };
  const Row rows[] = {
      {'a', 'A'},   {'z', 'Z'},   {0x87, 0x80}, {0x81, 0x9A}, {0x82, 0x90},
      {0x84, 0x8E}, {0x86, 0x8F}, {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.lower));
    EXPECT_EQ(cp437::to_upper(row.lower), row.upper);
    EXPECT_EQ(cp437::to_upper(row.upper), row.upper);
  }
  EXPECT_EQ(cp437::to_upper('1'), '1');
  EXPECT_EQ(cp437::to_upper(0xE1), 0xE1);  // sharp s has no upper case in the code page
}

TEST(Cp437, Utf8BothWays) {
  EXPECT_EQ(cp437::to_utf8("\x82t\xcd\xfa"), "\xc3\xa9t\xe2\x95\x90\xc2\xb7");
  EXPECT_EQ(cp437::from_utf8("\xc3\xa9t\xe2\x95\x90\xc2\xb7"), std::string("\x82t\xcd\xfa"));
  EXPECT_EQ(cp437::from_utf8(""), std::string());
}

TEST(Cp437, FromUtf8RejectsWhatItCannotTranslate) {
  const char* inputs[] = {
      "\xe2\x82\xac",      // euro sign: no byte in the code page
      "\x80",              // continuation byte without a lead
      "\xc3",              // lead byte cut off
      "a\xc3x",            // lead byte without its continuation
      "\xe2\x95",          // three-byte character cut off
      "\xff",              // never a UTF-8 byte
      "\xc0\xaf",          // overlong "/": must not turn into a separator
      "\xe0\x80\xaf",      // overlong "/" in three bytes
      "\xed\xa0\x80",      // a surrogate
      "\xf4\x90\x80\x80",  // past U+10FFFF
  };
  for (const char* input : inputs) {
    SCOPED_TRACE(input);
    EXPECT_EQ(cp437::from_utf8(input), std::nullopt);
  }
}

}  // namespace
