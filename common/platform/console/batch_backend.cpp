#include "platform/console/batch_backend.h"

#include <string>

#include "platform/console/keys.h"

namespace platform::batch_backend {

BatchBackend::BatchBackend(std::function<bool(std::string_view)> out, bool utf8)
    : out_(std::move(out)), glyphs_(screen_text::glyphs(utf8)) {}

uint8_t BatchBackend::take_key() {
  return keys::kEsc;
}

void BatchBackend::finish(const console::Screen& screen) {
  if (finished_) return;
  finished_ = true;
  output_failed_ = !out_(scrolled_ + plain_lines(screen, glyphs_, std::move(carried_)));
}

namespace {

// A row's cells as the lines are written, blanks included.
std::string row_of(const console::Screen& screen, int row, const screen_text::Glyphs& glyphs) {
  std::string text;
  for (int column = 1; column <= console::kColumns; ++column) {
    const uint8_t cell = screen.cell(column, row);
    text += cell == 0 ? std::string(" ") : glyphs[cell];
  }
  return text;
}

// Ends a line: blanks at its end dropped, an empty line left out.
void end_line(std::string& text, std::string& line) {
  line.erase(line.find_last_not_of(' ') + 1);
  if (!line.empty()) text += line + "\n";
  line.clear();
}

}  // namespace

void BatchBackend::scrolling(const console::Screen& screen) {
  carried_ += row_of(screen, 1, glyphs_);
  if (!screen.continues(1)) end_line(scrolled_, carried_);
}

std::string plain_lines(const console::Screen& screen, const screen_text::Glyphs& glyphs,
                        std::string carried) {
  std::string text;
  std::string line = std::move(carried);
  for (int row = 1; row <= console::kRows; ++row) {
    line += row_of(screen, row, glyphs);
    if (row < console::kRows && screen.continues(row)) continue;
    end_line(text, line);
  }
  return text;
}

}  // namespace platform::batch_backend
