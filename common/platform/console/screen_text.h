// The screen model as text: how each code page 437 byte is written to a
// terminal or a text stream, and the whole screen as lines for an output that
// is not a terminal. Pure; both terminal twins use it.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "platform/console/console.h"

namespace platform::screen_text {

// The bytes written for each cell byte: UTF-8 of its Unicode character, or a
// printable ASCII stand-in (box lines as - | = +, the middle dot as .).
// Each table is made once, on its first use.
using Glyphs = std::array<std::string, 256>;
const Glyphs& glyphs(bool utf8);

// The lowest row holding anything but blanks, or 0 for a blank screen.
int last_nonblank_row(const console::Screen& screen);

// Appends the glyphs of row `row`'s 80 cells: a NUL cell as a blank when
// `nul_as_blank`, else as its own glyph; the blanks at the row's end only
// when `trailing_blanks` (a line that goes on in the next row keeps them).
void append_row(std::string& text, const console::Screen& screen, int row, const Glyphs& glyphs,
                bool nul_as_blank, bool trailing_blanks);

// Drops the blanks at the end of `text`, none before position `from`.
void drop_trailing_blanks(std::string& text, size_t from);

// A line a row, trailing blanks and trailing empty rows left out; every line
// ends with "\n", and a blank screen gives nothing.
std::string as_text(const console::Screen& screen, const Glyphs& glyphs);

}  // namespace platform::screen_text
