// The screen model as text: how each code page 437 byte is written to a
// terminal or a text stream, and the whole screen as lines for an output that
// is not a terminal. Pure; both terminal twins use it.
#pragma once

#include <array>
#include <string>

#include "platform/console/console.h"

namespace platform::screen_text {

// The bytes written for each cell byte: UTF-8 of its Unicode character, or a
// printable ASCII stand-in (box lines as - | = +, the middle dot as .).
using Glyphs = std::array<std::string, 256>;
Glyphs glyphs(bool utf8);

// The lowest row holding anything but blanks, or 0 for a blank screen.
int last_nonblank_row(const console::Screen& screen);

// A line a row, trailing blanks and trailing empty rows left out; every line
// ends with "\n", and a blank screen gives nothing.
std::string as_text(const console::Screen& screen, const Glyphs& glyphs);

}  // namespace platform::screen_text
