#include "support/screen_rows.h"

#include <algorithm>
#include <cstdio>

#include "support/test_support.h"

namespace test {

namespace console = platform::console;

namespace {

std::string without_trailing_blanks(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// A row quoted, with every byte outside printable ASCII as \xNN, so that box
// characters and stray control bytes read the same on any terminal.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      out += c;
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      out += hex;
    }
  }
  return out + "\"";
}

std::string row_number(int row) {
  char number[16];
  std::snprintf(number, sizeof number, "%5d", row);
  return number;
}

std::string times(int count, char c) {
  return std::string(static_cast<size_t>(count), c);
}

// The box, `inside` wide between its sides: 213 top left, `inside` times 205,
// 187; 179, `lead` blanks, 4 times 250 (the middle dot), the title, 12 blanks,
// 4 times 250, `trail` blanks, 186; 192 bottom left, `inside` times 196, 189.
Rows banner(int inside, int lead, const std::string& title, int trail) {
  const std::string dots = times(4, '\xFA');
  return {
      "\xD5" + times(inside, '\xCD') + "\xBB",
      "\xB3" + times(lead, ' ') + dots + title + times(12, ' ') + dots + times(trail, ' ') + "\xBA",
      "\xC0" + times(inside, '\xC4') + "\xBD",
  };
}

}  // namespace

::testing::AssertionResult rows_are(const Rows& shown, int first_row, const Rows& expected) {
  const size_t count = std::max(shown.size(), expected.size());
  bool same = true;
  std::string listing;
  for (size_t i = 0; i < count; ++i) {
    const std::string number = row_number(first_row + static_cast<int>(i));
    const bool has_shown = i < shown.size();
    const bool has_expected = i < expected.size();
    const std::string shown_row = has_shown ? without_trailing_blanks(shown[i]) : "";
    const std::string expected_row = has_expected ? without_trailing_blanks(expected[i]) : "";
    if (has_shown && has_expected && shown_row == expected_row) {
      listing += number + "   " + quoted(shown_row) + "\n";
      continue;
    }
    same = false;
    listing += number + " - " + (has_expected ? quoted(expected_row) : "(no row)") + "\n";
    listing += std::string(5, ' ') + " + " + (has_shown ? quoted(shown_row) : "(no row)") + "\n";
  }
  if (same) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "rows " << first_row << " to " << first_row + static_cast<int>(count) - 1
         << " differ where marked (- expected, + shown):\n"
         << listing;
}

::testing::AssertionResult rows_are(const console::Screen& screen, int first_row,
                                    const Rows& expected) {
  const int last_row = first_row + static_cast<int>(expected.size()) - 1;
  if (first_row < 1 || last_row > console::kRows) {
    return ::testing::AssertionFailure()
           << "rows " << first_row << " to " << last_row << " lie outside the screen's rows 1 to "
           << console::kRows;
  }
  Rows shown;
  for (int row = first_row; row <= last_row; ++row) shown.push_back(screen.row_text(row));
  return rows_are(shown, first_row, expected);
}

::testing::AssertionResult rows_are(const ScriptedConsole& screen, int first_row,
                                    const Rows& expected) {
  return rows_are(screen.console.screen(), first_row, expected);
}

Rows above(Rows top, const Rows& below) {
  top.insert(top.end(), below.begin(), below.end());
  return top;
}

const Rows& decoder_banner() {
  static const Rows rows = banner(43, 6, " VornC V 1.3", 5);
  return rows;
}

const Rows& encoder_banner() {
  static const Rows rows = banner(41, 4, "  VORNT V 2.1", 4);
  return rows;
}

}  // namespace test
