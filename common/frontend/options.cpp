/*
 * Holds the command line options of both programs in one constant table and answers questions
 * about them from its rows: which program takes an option, how it is spelled, what --help prints
 * for it and what a usage error recommends. Rows are built at compile time, a constructor giving
 * the common fields and chained calls adding the rules. help_lines walks the table in order, so
 * the order of the rows is the order of the help. Nothing here changes after start-up, so the
 * functions can be called in any order.
 */
#include "frontend/options.h"

#include <algorithm>
#include <iterator>

#include "frontend/config.h"

namespace frontend::options {
namespace {

constexpr Program kDecoder = Program::Decoder;
constexpr Program kEncoder = Program::Encoder;
constexpr Program kBoth = Program::Both;

// A row as the table below writes it: the option, then what it adds.
struct Row : Option {
  // Fields without a parameter keep Option's defaults, and those defaults carry meaning:
  // range.high 0 says the value is no number, needs None says no other option is required.
  constexpr Row(Id id_, Program program_, char letter_, std::string_view name_,
                std::string_view value_, std::string_view help_) {
    id = id_;
    program = program_;
    letter = letter_;
    name = name_;
    value = value_;
    help = help_;
  }
  // A value among words: "invalid mode 'x': use auto, c, s or j".
  constexpr Row words(std::string_view invalid_, std::string_view use_) const {
    // The change is made in a copy that is handed back, so calls can be chained on a temporary
    // row. A result that is not used changes nothing.
    Row row = *this;
    row.invalid = invalid_;
    row.use = use_;
    return row;
  }
  // A value that is a number: "invalid idle time 'x': use 1 to 86400 seconds".
  constexpr Row number(std::string_view invalid_, Range range_, std::string_view unit_ = "") const {
    Row row = *this;
    row.invalid = invalid_;
    // range.high must be above 0, since use_of takes 0 as the sign of a value among words and
    // would then give the empty `use`.
    row.range = range_;
    row.unit = unit_;
    return row;
  }
  constexpr Row needs_operand(std::string_view without_operand_) const {
    Row row = *this;
    row.without_operand = without_operand_;
    return row;
  }
  constexpr Row needs_option(Id needs_) const {
    Row row = *this;
    row.needs = needs_;
    return row;
  }
};

// Each Row is cut down to its Option base when stored, which loses nothing because Row adds no
// fields of its own. Every help text must end with '\n': help_lines steps from one '\n' to the
// next and would never get past a last line without it.
constexpr Option kOptions[] = {
    // vornc
    Row(Id::Mode, kDecoder, 'm', "mode", "MODE",
        "auto (the default, also a): the form the capture's packets\n"
        "follow, and the join when YAPP.BRK, YAPP.ERR and the\n"
        "capture agree; c YappC, s standard YAPP, j join YAPP.BRK\n"
        "in front of a resumed YappC transfer\n")
        .words("mode", "auto, c, s or j"),
    Row(Id::All, kDecoder, 0, "all", "",
        "decode every transfer of the capture, each into its own\n"
        "file; the first that fails ends the run\n"),
    Row(Id::Follow, kDecoder, 0, "follow", "",
        "decode the capture while the terminal is still writing\n"
        "it, with the progress on standard output; Ctrl-C ends\n"
        "the capture where it stands\n"),
    Row(Id::Idle, kDecoder, 0, "idle", "SECONDS",
        "with --follow: the capture ends after SECONDS without\n"
        "new bytes (default 120)\n")
        .number("idle time", {1, kMaxIdleSeconds}, " seconds")
        .needs_option(Id::Follow),
    Row(Id::Diagnose, kDecoder, 0, "diagnose", "",
        "report the capture's form, header, packets and damage,\n"
        "writing nothing; status 0 when it decodes as it is\n"),
    Row(Id::Repair, kDecoder, 0, "repair", "",
        // The kinds come from the decoder's table of damage kinds.
        "undo the damage that can be undone exactly ({repairable})\n"
        "and keep the result only when every packet, checksum and\n"
        "the count check\n"),
    // vornt
    Row(Id::Description, kEncoder, 'd', "description", "TEXT",
        "the description line of YAPP.SND, also where line 4\n"
        "of VORN.CFG asks for none (default: an empty line,\n"
        "where it asks for one)\n")
        .needs_operand("a description"),
    Row(Id::NoDescription, kEncoder, 0, "no-description", "",
        "no description line in YAPP.SND for this run\n")
        .needs_operand("a description"),
    Row(Id::BlockSize, kEncoder, 'b', "block-size", "N",
        "N data bytes in every packet but the last, 1 to 256\n"
        "(default: line 5 of VORN.CFG, else 256; LinBPQ on\n"
        "RF and QtTermTCP need 255, --telnet 254 at most)\n")
        .number("block size", {1, config::kMaxBlockSize})
        .needs_operand("a block size"),
    Row(Id::YappC, kEncoder, 0, "yappc", "",
        "YappC: the file's date in the header and a checksum\n"
        "in every packet (default: line 6 of VORN.CFG)\n")
        .needs_operand("--yappc"),
    Row(Id::NoYappC, kEncoder, 0, "no-yappc", "",
        "standard YAPP for this run, where line 6 of VORN.CFG\n"
        "says YAPPC\n")
        .needs_operand("--no-yappc"),
    Row(Id::Telnet, kEncoder, 0, "telnet", "",
        "for a Telnet BBS port (LinBPQ's): packets of at\n"
        "most 254 bytes that it passes, a LF after YAPP.HEA\n"
        "and YAPP.OUT; FILE is refused (status 65) when the\n"
        "port would change it (default: line 7 of VORN.CFG)\n")
        .needs_operand("--telnet"),
    Row(Id::Force, kEncoder, 0, "force", "",
        "with --telnet: make the files even when the port\n"
        "would change FILE or its header\n")
        .needs_operand("--force")
        .needs_option(Id::Telnet),
    // Both
    Row(Id::Config, kBoth, 0, "config", "FILE", "read FILE instead of VORN.CFG\n"),
    Row(Id::Help, kBoth, 'h', "help", "", "show this help and exit\n"),
    Row(Id::Version, kBoth, 'V', "version", "", "show the version and exit\n"),
};

// A second option left out of the braces becomes 0, which is Id::None. Diagnose has two rows
// because its reason differs with the option it meets.
constexpr Exclusion kExclusions[] = {
    {Id::Description, {Id::NoDescription}, ""},
    {Id::YappC, {Id::NoYappC}, ""},
    {Id::Diagnose, {Id::Repair}, "writes nothing"},
    {Id::Diagnose, {Id::All, Id::Follow}, "reads one transfer of a finished capture"},
    {Id::Repair, {Id::All, Id::Follow}, "reads one transfer of a finished capture"},
};

// One line of --help: the label, padded to `column` (one blank at least),
// then the text.
void append_line(std::string& lines, std::string_view label, size_t column, std::string_view text) {
  lines += label;
  // In the decoder's help, "  -m, --mode=MODE" is 17 characters, so 4 blanks bring the text to
  // column 21. A label of 21 or more would still get one blank and push its text to the right.
  lines.append(label.size() < column ? column - label.size() : 1, ' ');
  lines += text;
}

}  // namespace

std::span<const Option> all() {
  return kOptions;
}

std::span<const Exclusion> exclusions() {
  return kExclusions;
}

bool of(const Option& option, Program program) {
  // The programs are bits: Decoder 1, Encoder 2, Both 3. A row for Both passes for either program
  // (3 & 1 and 3 & 2 are not 0), while an encoder row fails for the decoder (2 & 1 is 0).
  return (static_cast<uint8_t>(option.program) & static_cast<uint8_t>(program)) != 0;
}

const Option& row(Id id) {
  for (const Option& option : kOptions) {
    if (option.id == id) return option;
  }
  // A reference must be given back in any case; Id::None, which has no row, would get this last
  // one.
  return kOptions[std::size(kOptions) - 1];  // not reached: every Id has its row
}

std::string long_form(const Option& option) {
  return "--" + std::string(option.name);
}

std::string short_form(const Option& option) {
  // The braces make a string of two characters. With parentheses the same arguments would mean a
  // count and a character: 45 copies of the letter, 45 being the code of '-'.
  return option.letter == '\0' ? std::string() : std::string{'-', option.letter};
}

namespace {

// A row's help with `insert` in place of its mark, its words filled again
// into lines of at most kHelpWidth columns from `column` on.
std::string filled(std::string_view text, std::string_view insert, size_t column) {
  constexpr std::string_view kMark = "{repairable}";
  constexpr size_t kHelpWidth = 79;
  std::string words(text);
  // The text must hold the mark, or replace throws out_of_range. help_lines calls this for any
  // help text with a '{', so a brace in the table may only belong to the mark.
  words.replace(words.find(kMark), kMark.size(), insert);
  std::string lines;
  size_t line_length = 0;
  for (size_t at = 0; at < words.size();) {
    // The last word may have no separator after it; the search then gives npos, and min turns that
    // into the end of the text.
    const size_t end = std::min(words.find_first_of(" \n", at), words.size());
    const std::string_view word = std::string_view(words).substr(at, end - at);
    at = end + 1;
    // Two separators in a row give an empty word. Skipping it makes the old line ends count as
    // plain blanks.
    if (word.empty()) continue;
    // The 1 is the blank before the word. With column 21 and 50 characters on the line, a word of
    // 7 ends at 79 and stays, one of 8 starts a new line. A word too wide for any line is put on
    // one whole, since an empty line takes whatever comes.
    if (line_length > 0 && column + line_length + 1 + word.size() > kHelpWidth) {
      lines += '\n';
      line_length = 0;
    }
    if (line_length > 0) {
      lines += ' ';
      ++line_length;
    }
    lines += word;
    line_length += word.size();
  }
  // The closing '\n' keeps the rule of the table's texts that help_lines depends on. The
  // indentation is left to append_line.
  return lines + '\n';
}

}  // namespace

std::string help_lines(Program program, std::string_view repairable) {
  const size_t column = facts(program).help_column;
  std::string lines;
  for (const Option& option : kOptions) {
    if (!of(option, program)) continue;
    // Six blanks are as wide as "  -m, ", so the long forms line up with or without a letter.
    std::string label = option.letter == '\0' ? "      " : "  " + short_form(option) + ", ";
    label += long_form(option);
    if (!option.value.empty()) label += "=" + std::string(option.value);
    // An owned string in both cases: `text` below is a view into it, so it has to live until the
    // row's last line is appended.
    const std::string help = option.help.find('{') == std::string_view::npos
                                 ? std::string(option.help)
                                 : filled(option.help, repairable, column);
    std::string_view text = help;
    size_t end = text.find('\n');
    append_line(lines, label, column, text.substr(0, end + 1));
    // `end` is still the '\n' of the line just appended, so each step removes that line with its
    // line end before the next is looked for. The empty label turns into a full column of blanks.
    for (text.remove_prefix(end + 1); !text.empty(); text.remove_prefix(end + 1)) {
      end = text.find('\n');
      append_line(lines, "", column, text.substr(0, end + 1));
    }
  }
  return lines;
}

std::optional<uint32_t> number_in(std::string_view text, Range range) {
  if (text.empty()) return std::nullopt;
  // Checked against the range at every digit, in 64 bits, so that no count of
  // digits can overflow.
  uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    // With a high of 256, "300" goes 3, 30, 300 and is refused at the third digit. What passes is
    // at most a 32-bit number, so the next multiplication by ten fits easily.
    if (value > range.high) return std::nullopt;
  }
  // The low end can be judged only after the last digit, because a good number may start below it:
  // with a low of 10, "12" is 1 at first.
  if (value < range.low) return std::nullopt;
  return static_cast<uint32_t>(value);
}

std::string use_of(const Option& option) {
  // A high of 0 marks a value among words, whose `use` is written out in the table. For a number
  // the unit brings its own leading blank.
  if (option.range.high == 0) return std::string(option.use);
  return std::to_string(option.range.low) + " to " + std::to_string(option.range.high) +
         std::string(option.unit);
}

}  // namespace frontend::options
