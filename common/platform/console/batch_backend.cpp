#include "platform/console/batch_backend.h"

#include <string>

#include "platform/console/keys.h"

namespace platform::batch_backend {

namespace {

// Ends a line: blanks at its end dropped, an empty line left out.
void end_line(std::string& text, std::string& line) {
  screen_text::drop_trailing_blanks(line, 0);
  if (!line.empty()) {
    text += line;
    text += '\n';
  }
  line.clear();
}

// plain_lines onto the end of `text`; `line` holds the carried start and is
// left empty.
void append_plain_lines(std::string& text, const console::Screen& screen,
                        const screen_text::Glyphs& glyphs, std::string& line) {
  for (int row = 1; row <= console::kRows; ++row) {
    const bool goes_on = row < console::kRows && screen.continues(row);
    // The blanks at the end of a line's last row are dropped with it.
    screen_text::append_row(line, screen, row, glyphs, true, goes_on);
    if (!goes_on) end_line(text, line);
  }
}

}  // namespace

BatchBackend::BatchBackend(std::function<bool(std::string_view)> out, bool utf8)
    : out_(std::move(out)), glyphs_(&screen_text::glyphs(utf8)) {}

uint8_t BatchBackend::take_key() {
  return keys::kEsc;
}

void BatchBackend::finish(const console::Screen& screen) {
  if (finished_) return;
  finished_ = true;
  // The scrolled lines, then the screen's, written at once.
  append_plain_lines(scrolled_, screen, *glyphs_, carried_);
  output_failed_ = !out_(scrolled_);
}

void BatchBackend::scrolling(const console::Screen& screen) {
  screen_text::append_row(carried_, screen, 1, *glyphs_, true, screen.continues(1));
  if (!screen.continues(1)) end_line(scrolled_, carried_);
}

std::string plain_lines(const console::Screen& screen, const screen_text::Glyphs& glyphs,
                        std::string carried) {
  std::string text;
  append_plain_lines(text, screen, glyphs, carried);
  return text;
}

}  // namespace platform::batch_backend
