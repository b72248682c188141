/*
 * Compares screen rows with expected text and, on a mismatch, returns a failure that lists the
 * compared rows with the differing ones marked. The rows_are overloads narrow down to one routine:
 * those given a scripted console take its screen, those given a screen check the row numbers
 * before reading any text, and compare() judges the collected lines. Trailing blanks never count
 * as a difference. The banners are ready-made expected rows, which above() can stack on others.
 */
#include "support/screen_rows.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>

#include "support/test_support.h"

namespace test {

namespace console = platform::console;

namespace {

// For an empty or all-blank text find_last_not_of returns npos, and adding 1 wraps to 0, so the
// whole text is erased. Only spaces are trimmed; other control bytes stay and are compared.
std::string without_trailing_blanks(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// A row quoted, with every byte outside printable ASCII as \xNN, so that box
// characters and stray control bytes read the same on any terminal.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    // Where char is signed, a box byte such as 0xCD would be negative and widen to FFFFFFCD in the
    // format; the cast keeps it at two digits, which hex has just room for with the backslash, the
    // x and the NUL.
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

// Padded to five columns so that the texts line up; the "+" line in compare() puts five blanks in
// the same place.
std::string row_number(int row) {
  char number[16];
  std::snprintf(number, sizeof number, "%5d", row);
  return number;
}

// The count must not be negative: the cast would turn it into an enormous length.
std::string times(int count, char c) {
  return std::string(static_cast<size_t>(count), c);
}

// The box, `inside` wide between its sides: 213 top left, `inside` times 205,
// 187; 179, `lead` blanks, 4 times 250 (the middle dot), the title, 12 blanks,
// 4 times 250, `trail` blanks, 186; 192 bottom left, `inside` times 196, 189.
Rows banner(int inside, int lead, const std::string& title, int trail) {
  // The sides meet the corners only if lead + 4 + title length + 12 + 4 + trail equals `inside`;
  // nothing here checks it.
  const std::string dots = times(4, '\xFA');
  return {
      "\xD5" + times(inside, '\xCD') + "\xBB",
      "\xB3" + times(lead, ' ') + dots + title + times(12, ' ') + dots + times(trail, ' ') + "\xBA",
      "\xC0" + times(inside, '\xC4') + "\xBD",
  };
}

// One compared row: its number and its text on either side, if it has one.
struct Line {
  int number;
  std::optional<std::string> shown;
  std::optional<std::string> expected;
};

// The listing of `lines`, or success when every row is the same on both sides.
::testing::AssertionResult compare(const std::vector<Line>& lines, const std::string& which) {
  bool same = true;
  std::string listing;
  for (const Line& line : lines) {
    const std::string number = row_number(line.number);
    const std::optional<std::string> shown =
        line.shown ? std::optional(without_trailing_blanks(*line.shown)) : std::nullopt;
    const std::optional<std::string> expected =
        line.expected ? std::optional(without_trailing_blanks(*line.expected)) : std::nullopt;
    // Both sides must have the row: a blank row and a missing one differ, although both would show
    // no text.
    if (shown && expected && *shown == *expected) {
      listing += number + "   " + quoted(*shown) + "\n";
      continue;
    }
    same = false;
    listing += number + " - " + (expected ? quoted(*expected) : "(no row)") + "\n";
    listing += std::string(5, ' ') + " + " + (shown ? quoted(*shown) : "(no row)") + "\n";
  }
  if (same) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << which << " differ where marked (- expected, + shown):\n"
                                       << listing;
}

}  // namespace

::testing::AssertionResult rows_are(const Rows& shown, int first_row, const Rows& expected) {
  // The longer side sets the count, so surplus or missing rows appear as "(no row)" and fail the
  // comparison instead of being ignored.
  const size_t count = std::max(shown.size(), expected.size());
  std::vector<Line> lines;
  for (size_t i = 0; i < count; ++i) {
    Line line{first_row + static_cast<int>(i), std::nullopt, std::nullopt};
    if (i < shown.size()) line.shown = shown[i];
    if (i < expected.size()) line.expected = expected[i];
    lines.push_back(std::move(line));
  }
  return compare(lines, "rows " + std::to_string(first_row) + " to " +
                            std::to_string(first_row + static_cast<int>(count) - 1));
}

::testing::AssertionResult rows_are(const console::Screen& screen, int first_row,
                                    const Rows& expected) {
  // The last row is inclusive: 3 expected rows from row 5 end at row 7. Only as many rows as
  // expected are read, so whatever stands below them on the screen is not compared.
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

::testing::AssertionResult rows_are(const console::Screen& screen, const NumberedRows& expected) {
  // Rows are compared in the order given and need not be adjacent. The first number outside the
  // screen ends the check with a failure, before row_text is asked for it.
  std::vector<Line> lines;
  std::string numbers;
  for (const NumberedRow& row : expected) {
    if (row.number < 1 || row.number > console::kRows) {
      return ::testing::AssertionFailure()
             << "row " << row.number << " lies outside the screen's rows 1 to " << console::kRows;
    }
    lines.push_back({row.number, screen.row_text(row.number), row.text});
    numbers += (numbers.empty() ? "" : ", ") + std::to_string(row.number);
  }
  return compare(lines, "rows " + numbers);
}

::testing::AssertionResult rows_are(const ScriptedConsole& screen, const NumberedRows& expected) {
  return rows_are(screen.console.screen(), expected);
}

// `top` is taken by value, so the caller's rows, such as a shared banner, stay unchanged.
Rows above(Rows top, const Rows& below) {
  top.insert(top.end(), below.begin(), below.end());
  return top;
}

// Built on first use and then shared by reference. The 12-character title makes the widths agree:
// 6 + 4 + 12 + 12 + 4 + 5 = 43.
const Rows& decoder_banner() {
  static const Rows rows = banner(43, 6, " VornC V 1.3", 5);
  return rows;
}

// The title has 13 characters here: 4 + 4 + 13 + 12 + 4 + 4 = 41. Changing its length means
// adjusting the blanks or the width.
const Rows& encoder_banner() {
  static const Rows rows = banner(41, 4, "  VORNT V 2.1", 4);
  return rows;
}

}  // namespace test
