#include "platform/console/screen_text.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/console/batch_backend.h"
#include "platform/console/console.h"

namespace {

namespace console = platform::console;
namespace screen_text = platform::screen_text;

void put_text(console::Screen& screen, const std::string& text) {
  for (const char c : text) screen.put(static_cast<uint8_t>(c));
}

// Row 1 "Hi" and a box line, row 2 empty, row 3 "x", a blank and the
// no-break space; the rest blank.
console::Screen glyph_screen() {
  console::Screen screen;
  put_text(screen, "Hi\xC4");
  screen.set_cell(1, 3, 'x');
  screen.set_cell(3, 3, 0xFF);
  return screen;
}

TEST(ScreenText, WritesRowsAsLinesWithoutTrailingBlanksOrEmptyRows) {
  struct Case {
    const char* name;
    bool utf8;
    std::string expected;
  };
  const Case cases[] = {
      // U+2500 and U+00A0; the no-break space is no blank to drop.
      {"UTF-8", true, "Hi\xE2\x94\x80\n\nx \xC2\xA0\n"},
      // The stand-ins: '-' for the box line, a blank for the no-break space.
      {"ASCII", false, "Hi-\n\nx\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(screen_text::as_text(glyph_screen(), screen_text::glyphs(c.utf8)), c.expected);
  }
  EXPECT_EQ(screen_text::as_text(console::Screen(), screen_text::glyphs(true)), "");
  // Each table is the same one at every call.
  EXPECT_EQ(&screen_text::glyphs(true), &screen_text::glyphs(true));
  EXPECT_NE(&screen_text::glyphs(true), &screen_text::glyphs(false));
}

TEST(ScreenText, PlainLinesJoinWrappedRowsKeepingTheirInnerBlanks) {
  console::Screen screen;
  // 78 a, two blanks at the end of row 1, and b wrapped into row 2.
  put_text(screen, std::string(78, 'a') + "  b");
  screen.new_line();
  // c, a blank, a NUL cell, a blank, d: the NUL written as a blank.
  put_text(screen, "c   d");
  screen.set_cell(3, 3, 0);
  screen.new_line();
  // e and blanks to the end of row 4, wrapped into a blank in row 5: the
  // line ends at e.
  put_text(screen, "e" + std::string(80, ' '));
  const std::string expected = std::string(78, 'a') + "  b\nc   d\ne\n";
  const auto& glyphs = screen_text::glyphs(false);
  EXPECT_EQ(platform::batch_backend::plain_lines(screen, glyphs), expected);
  // The start of the first line carried from rows that scrolled off.
  EXPECT_EQ(platform::batch_backend::plain_lines(screen, glyphs, "zz "), "zz " + expected);
}

}  // namespace
