/*
 * Checks the table of command line options that the decoder and the encoder share, and the
 * functions that read it. Numbers are tried against number_in() with a range, and the rows are
 * checked for each program in turn, because a rule holds within one program's command line. The
 * help text built from the rows is compared as a whole for the encoder and in part for the
 * decoder, and its line lengths are measured for both. The last test covers the wording that tells
 * a user which values are accepted.
 */
#include "frontend/options.h"

#include <optional>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace {

namespace options = frontend::options;
using options::Id;
using options::Program;

constexpr Program kPrograms[] = {Program::Decoder, Program::Encoder};

TEST(OptionTable, NumberIn) {
  struct Case {
    const char* text;
    // Both ends belong to the range: with 1 to 256, both 1 and 256 are accepted and 0 and 257 are
    // not.
    options::Range range;
    // Empty when the text is refused, whether for its form or for its size.
    std::optional<uint32_t> value;
  };
  // Only decimal digits count: signs, blanks, exponents and hex prefixes are refused. Leading
  // zeros are fine in any number, so the length of the text can't serve as the overflow check: 29
  // digits may still mean 256. Wrapped to 32 bits, 4294967297 would become 1 and 4294967296 would
  // become 0, both inside the ranges given with them.
  const Case cases[] = {
      {"1", {1, 256}, 1},
      {"256", {1, 256}, 256},
      {"0000255", {1, 256}, 255},
      {"00000000000000000000000000256", {1, 256}, 256},
      {"257", {1, 256}, std::nullopt},
      {"0", {1, 256}, std::nullopt},
      {"000", {1, 256}, std::nullopt},
      {"", {1, 256}, std::nullopt},
      {"+1", {1, 256}, std::nullopt},
      {"-1", {1, 256}, std::nullopt},
      {" 1", {1, 256}, std::nullopt},
      {"1 ", {1, 256}, std::nullopt},
      {"1e2", {1, 256}, std::nullopt},
      {"0x10", {1, 256}, std::nullopt},
      {"\xD9\xA1", {1, 256}, std::nullopt},  // an Arabic-Indic one is no decimal digit here
      {"86400", {1, 86400}, 86400},
      {"86401", {1, 86400}, std::nullopt},
      {"000060", {1, 86400}, 60},
      // Past what 32 bits hold: refused, not wrapped round into the range.
      {"4294967297", {1, 86400}, std::nullopt},
      {"4294967296", {0, 4294967295u}, std::nullopt},
      {"4294967295", {0, 4294967295u}, 4294967295u},
      {"99999999999999999999", {1, 86400}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(options::number_in(c.text, c.range), c.value) << "\"" << c.text << "\"";
  }
}

// What getopt_long and the rules need of the rows: no name or letter twice in
// a program, a value's name for an option that takes one, and every option a
// rule names on the same program's command line.
TEST(OptionTable, RowsFitTogether) {
  for (const Program program : kPrograms) {
    // Made anew for each program, so a name or letter used by both programs is no clash.
    std::set<std::string> names;
    std::set<char> letters;
    std::set<Id> ids;
    for (const options::Option& option : options::all()) {
      if (!options::of(option, program)) continue;
      EXPECT_TRUE(names.insert(std::string(option.name)).second) << option.name;
      // A zero letter marks an option with a long name only. Several rows may have it, so it stays
      // out of the set.
      if (option.letter != '\0') {
        EXPECT_TRUE(letters.insert(option.letter).second) << option.name;
      }
      EXPECT_TRUE(ids.insert(option.id).second) << option.name;
      // Compares addresses, not contents: row() must lead back to this very row, not to a copy or
      // to another row with the same id.
      EXPECT_EQ(&options::row(option.id), &option) << option.name;
      EXPECT_FALSE(option.help.empty()) << option.name;
      EXPECT_TRUE(option.help.ends_with('\n')) << option.name;
      if (!option.invalid.empty()) {
        EXPECT_FALSE(option.value.empty()) << option.name << " refuses a value it does not take";
        // Exactly one of the two must be there: wording in use, or a range with a high end above
        // 0. With both or with neither, the two sides are equal and the check fails.
        EXPECT_NE(option.use.empty(), option.range.high == 0) << option.name;
      }
      // An option needed but not offered by the same program could never be given, so the need
      // could never be met.
      if (option.needs != Id::None) {
        EXPECT_TRUE(options::of(options::row(option.needs), program)) << option.name;
      }
    }
    for (const options::Exclusion& exclusion : options::exclusions()) {
      if (!options::of(options::row(exclusion.option), program)) continue;
      for (const Id other : exclusion.others) {
        // None entries name no option and have no row to look up.
        if (other != Id::None) {
          EXPECT_TRUE(options::of(options::row(other), program));
        }
      }
    }
    // getopt_long's own answers for a refused option must stay free.
    EXPECT_EQ(letters.count('?') + letters.count(':'), 0u);
  }
}

TEST(OptionTable, HelpLines) {
  // Options without a letter are indented by six blanks, the width of "  -d, ", so the long names
  // line up. The longest label ends after 24 characters and the text starts two further on, at 26,
  // continuation lines included.
  EXPECT_EQ(options::help_lines(Program::Encoder),
            "  -d, --description=TEXT  the description line of YAPP.SND, also where line 4\n"
            "                          of VORN.CFG asks for none (default: an empty line,\n"
            "                          where it asks for one)\n"
            "      --no-description    no description line in YAPP.SND for this run\n"
            "  -b, --block-size=N      N data bytes in every packet but the last, 1 to 256\n"
            "                          (default: line 5 of VORN.CFG, else 256; LinBPQ on\n"
            "                          RF and QtTermTCP need 255, --telnet 254 at most)\n"
            "      --yappc             YappC: the file's date in the header and a checksum\n"
            "                          in every packet (default: line 6 of VORN.CFG)\n"
            "      --no-yappc          standard YAPP for this run, where line 6 of VORN.CFG\n"
            "                          says YAPPC\n"
            "      --telnet            for a Telnet BBS port (LinBPQ's): packets of at\n"
            "                          most 254 bytes that it passes, a LF after YAPP.HEA\n"
            "                          and YAPP.OUT; FILE is refused (status 65) when the\n"
            "                          port would change it (default: line 7 of VORN.CFG)\n"
            "      --force             with --telnet: make the files even when the port\n"
            "                          would change FILE or its header\n"
            "      --config=FILE       read FILE instead of VORN.CFG\n"
            "  -h, --help              show this help and exit\n"
            "  -V, --version           show the version and exit\n");
  // A label as long as the column leaves one blank before the text.
  const std::string decoder = options::help_lines(Program::Decoder);
  // The label takes 20 characters, six blanks and the 14 of --idle=SECONDS, so the text starts at
  // offset 21. The leading line end in the search pins the label to the start of a line.
  EXPECT_NE(decoder.find("\n      --idle=SECONDS with --follow: the capture ends after SECONDS "
                         "without\n                     new bytes (default 120)\n"),
            std::string::npos)
      << decoder;
  // Every line fits a terminal of 80 columns without wrapping.
  for (const Program program : kPrograms) {
    const std::string lines = options::help_lines(program);
    // Walks from line end to line end and relies on the text finishing with one, which
    // RowsFitTogether asks of each help text.
    for (size_t start = 0, end; start < lines.size(); start = end + 1) {
      end = lines.find('\n', start);
      // The line end isn't counted, so a line may have 79 characters at most.
      EXPECT_LT(end - start, 80u) << lines.substr(start, end - start);
    }
  }
}

// Covers three forms of the hint: a list of words, a range with its unit and a bare range.
TEST(OptionTable, UseOfABadValue) {
  EXPECT_EQ(options::use_of(options::row(Id::Mode)), "auto, c, s or j");
  EXPECT_EQ(options::use_of(options::row(Id::Idle)), "1 to 86400 seconds");
  EXPECT_EQ(options::use_of(options::row(Id::BlockSize)), "1 to 256");
}

}  // namespace
