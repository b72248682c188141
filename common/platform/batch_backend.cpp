/*
 * Ignores the screen while the program runs and turns its final state into plain text once, when
 * finish is first called.
 */
#include "platform/batch_backend.h"

#include <string>

#include "platform/keys.h"

namespace platform::batch_backend {

BatchBackend::BatchBackend(std::function<bool(std::string_view)> out, bool utf8)
    : out_(std::move(out)), glyphs_(screen_text::glyphs(utf8)) {}

uint8_t BatchBackend::take_key() {
  return keys::kEsc;
}

void BatchBackend::finish(const console::Screen& screen) {
  if (finished_) return;
  finished_ = true;
  output_failed_ = !out_(plain_lines(screen, glyphs_));
}

std::string plain_lines(const console::Screen& screen, const screen_text::Glyphs& glyphs) {
  std::string text;
  std::string line;
  for (int row = 1; row <= console::kRows; ++row) {
    for (int column = 1; column <= console::kColumns; ++column) {
      const uint8_t cell = screen.cell(column, row);
      line += cell == 0 ? std::string(" ") : glyphs[cell];
    }
    // A wrapped row leaves the line open, so its trailing blanks survive; the last row has to
    // close it.
    if (row < console::kRows && screen.continues(row)) continue;
    // For a blank line the search gives npos, and npos + 1 is 0, so everything is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    if (!line.empty()) text += line + "\n";
    line.clear();
  }
  return text;
}

}  // namespace platform::batch_backend
