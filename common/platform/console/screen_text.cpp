#include "platform/console/screen_text.h"

#include "platform/console/cp437.h"
#include "platform/console/utf8.h"

namespace platform::screen_text {

Glyphs glyphs(bool utf8) {
  Glyphs table;
  for (unsigned byte = 0; byte < table.size(); ++byte) {
    if (utf8) {
      utf8::append(table[byte], cp437::to_unicode(static_cast<uint8_t>(byte)));
    } else {
      table[byte] = std::string(1, cp437::to_ascii(static_cast<uint8_t>(byte)));
    }
  }
  return table;
}

int last_nonblank_row(const console::Screen& screen) {
  for (int row = console::kRows; row >= 1; --row) {
    for (int column = 1; column <= console::kColumns; ++column) {
      const uint8_t byte = screen.cell(column, row);
      if (byte != ' ' && byte != 0) return row;
    }
  }
  return 0;
}

std::string as_text(const console::Screen& screen, const Glyphs& glyphs) {
  std::string text;
  size_t text_length = 0;  // up to the end of the last row that is not empty
  for (int row = 1; row <= console::kRows; ++row) {
    std::string line;
    for (int column = 1; column <= console::kColumns; ++column) {
      line += glyphs[screen.cell(column, row)];
    }
    line.erase(line.find_last_not_of(' ') + 1);
    text += line;
    if (!line.empty()) text_length = text.size() + 1;
    text += '\n';
  }
  text.resize(text_length);
  return text;
}

}  // namespace platform::screen_text
