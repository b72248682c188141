// A screen compared with the rows it should show in one check, which prints
// the whole difference; and the banners that top every selection pass.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/console/console.h"

namespace test {

struct ScriptedConsole;

// Screen rows, the first one first.
using Rows = std::vector<std::string>;

// Whether rows `first_row`, `first_row` + 1, ... of the screen read `expected`,
// one string a row. Trailing blanks count on neither side, as a written blank
// and an untouched cell look alike. On a difference the message lists every
// compared row by its number, and each row that differs twice: "-" the row
// expected, "+" the row shown; bytes outside printable ASCII show as \xNN.
// Rows beyond the 25 of the screen are a failure too.
//
//   EXPECT_TRUE(test::rows_are(sc, 9, {"File to process [or?]: NOPE", "", "File ..."}));
::testing::AssertionResult rows_are(const platform::console::Screen& screen, int first_row,
                                    const Rows& expected);
::testing::AssertionResult rows_are(const ScriptedConsole& screen, int first_row,
                                    const Rows& expected);
// The same for rows read from another screen (a terminal's): `shown[0]` is row
// `first_row`; a row missing from either side differs.
::testing::AssertionResult rows_are(const Rows& shown, int first_row, const Rows& expected);

// Rows chosen by their number, each with the text it should read, for a
// screen checked at some of its rows: the same check and message for those
// rows, in the order given.
//
//   EXPECT_TRUE(test::rows_are(sc, {{21, "256 byte blocks      : 4/4"}, {24, "OK !"}}));
struct NumberedRow {
  int number;
  std::string text;
};
using NumberedRows = std::vector<NumberedRow>;
::testing::AssertionResult rows_are(const platform::console::Screen& screen,
                                    const NumberedRows& expected);
::testing::AssertionResult rows_are(const ScriptedConsole& screen, const NumberedRows& expected);

// The rows of `top`, then those of `below`: a screen told in parts, as
// rows_are(sc, 1, above(decoder_banner(), {"", ...})).
Rows above(Rows top, const Rows& below);

// The three banner rows of each program, byte for byte in code page 437, as
// the banner is drawn at the top of every selection pass.
const Rows& decoder_banner();
const Rows& encoder_banner();

}  // namespace test
