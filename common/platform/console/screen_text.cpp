/*
 * Turns the screen model's bytes into terminal or stream text through a table of 256 ready-made
 * strings. The caller picks a table with glyphs() and passes it back in for each row. as_text()
 * builds the whole screen by appending row after row to one string, trimming each row only back to
 * its own start.
 */
#include "platform/console/screen_text.h"

#include <cstring>

#include "platform/console/cp437.h"
#include "platform/console/utf8.h"

namespace platform::screen_text {

namespace {

Glyphs make_glyphs(bool utf8) {
  Glyphs table;
  for (unsigned byte = 0; byte < table.size(); ++byte) {
    if (utf8) {
      utf8::append(table[byte], cp437::to_unicode(static_cast<uint8_t>(byte)));
    } else {
      table[byte].assign(1, cp437::to_ascii(static_cast<uint8_t>(byte)));
    }
  }
  return table;
}

}  // namespace

// Each table is a function-local static, so only the charset asked for is built and the reference
// stays good until exit.
const Glyphs& glyphs(bool utf8) {
  if (utf8) {
    static const Glyphs table = make_glyphs(true);
    return table;
  }
  static const Glyphs table = make_glyphs(false);
  return table;
}

// Searches from the bottom up, so the first hit is the answer; NUL cells count as blank.
int last_nonblank_row(const console::Screen& screen) {
  for (int row = console::kRows; row >= 1; --row) {
    for (int column = 1; column <= console::kColumns; ++column) {
      const uint8_t byte = screen.cell(column, row);
      if (byte != ' ' && byte != 0) return row;
    }
  }
  return 0;
}

void append_row(std::string& text, const console::Screen& screen, int row, const Glyphs& glyphs,
                bool nul_as_blank, bool trailing_blanks) {
  // Rows count from 1, so row 0 would wrap to a huge index.
  const auto& cells = screen.cells()[static_cast<size_t>(row - 1)];
  const std::string& nul = nul_as_blank ? glyphs[' '] : glyphs[0];
  const auto glyph_of = [&](uint8_t cell) -> const std::string& {
    return cell == 0 ? nul : glyphs[cell];
  };
  size_t cells_taken = cells.size();
  if (!trailing_blanks) {
    while (cells_taken > 0) {
      const std::string& glyph = glyph_of(cells[cells_taken - 1]);
      // Tests the glyph, not the cell byte, so a NUL shown as a blank is trimmed too.
      if (glyph.size() != 1 || glyph[0] != ' ') break;
      --cells_taken;
    }
  }
  // The row's length first, so that its bytes go in with one growth.
  size_t length = 0;
  for (size_t i = 0; i < cells_taken; ++i) length += glyph_of(cells[i]).size();
  const size_t start = text.size();
  text.resize(start + length);
  char* out = text.data() + start;
  for (size_t i = 0; i < cells_taken; ++i) {
    const std::string& glyph = glyph_of(cells[i]);
    // Most glyphs are one byte: no call for them.
    if (glyph.size() == 1) {
      *out++ = glyph[0];
    } else {
      std::memcpy(out, glyph.data(), glyph.size());
      out += glyph.size();
    }
  }
}

void drop_trailing_blanks(std::string& text, size_t from) {
  size_t end = text.size();
  while (end > from && text[end - 1] == ' ') --end;
  text.resize(end);
}

std::string as_text(const console::Screen& screen, const Glyphs& glyphs) {
  std::string text;
  text.reserve(static_cast<size_t>(console::kRows) * (console::kColumns + 1));
  size_t text_length = 0;  // up to the end of the last row that is not empty
  for (int row = 1; row <= console::kRows; ++row) {
    const size_t start = text.size();
    append_row(text, screen, row, glyphs, false, false);
    drop_trailing_blanks(text, start);
    // The extra 1 is the newline added next. With "AB" in row 1 and "C" in row 3, text_length goes
    // 3, 3, 6, and the final resize keeps "AB\n\nC\n".
    if (text.size() != start) text_length = text.size() + 1;
    text += '\n';
  }
  text.resize(text_length);
  return text;
}

}  // namespace platform::screen_text
