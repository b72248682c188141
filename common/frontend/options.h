// The options of both programs, one row each: what an option is called, what
// value it takes, its lines in --help, the usage error of a bad value and the
// rules it keeps (an operand it needs, an option it needs, options it cannot
// go with; the exclusions are rows of their own). command_line builds
// getopt_long's tables, the --help lines and the usage errors from these
// rows; the completion and the man pages are checked against them
// (tests/doc/options.sh). A new option is an Id and a row here, and its
// handling in the program's command_line.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace frontend::options {

enum class Program : uint8_t { Decoder = 1, Encoder = 2, Both = 3 };

// What the option parser gives for an option: its letter when it has one,
// else a number above every character.
enum class Id : int {
  None = 0,
  Help = 'h',
  Version = 'V',
  Mode = 'm',
  Description = 'd',
  BlockSize = 'b',
  Config = 256,
  All,
  Follow,
  Idle,
  Diagnose,
  Repair,
  NoDescription,
  YappC,
  NoYappC,
  Telnet,
  Force,
};

// The range of a value written as a number (high 0: the value is no number).
struct Range {
  uint32_t low = 0;
  uint32_t high = 0;
};

inline constexpr uint32_t kMaxIdleSeconds = 86400;

struct Option {
  Id id = Id::None;
  Program program = Program::Both;
  char letter = '\0';      // the short form, or none
  std::string_view name;   // the long form, without "--"
  std::string_view value;  // the value's name in --help ("MODE"); empty: the option takes none
  std::string_view help;   // its --help text, the lines of it ended with '\n'
  // A bad value: "invalid block size '0': use 1 to 256". A number's `use` is
  // made from its range and `unit`.
  std::string_view invalid;  // "block size"
  std::string_view use;      // "auto, c, s or j"
  Range range;
  std::string_view unit;  // " seconds"
  // Given without an operand: "a block size needs a FILE to send".
  std::string_view without_operand;
  // Given without this option: "option '--idle' needs --follow".
  Id needs = Id::None;
};

// Options that cannot go together: `option` with any of `others` is the
// usage error "--diagnose writes nothing: it takes no --repair", or with no
// reason "--description and --no-description exclude each other".
struct Exclusion {
  Id option = Id::None;
  Id others[2] = {Id::None, Id::None};
  std::string_view reason;
};

// What a program's option lines and rules say of the program itself.
struct ProgramFacts {
  std::string_view name;     // "vornc"
  size_t help_column = 0;    // where the options' help text starts in --help
  std::string_view operand;  // "a FILE to send", as an option's need for one says it
};

constexpr ProgramFacts facts(Program program) {
  if (program == Program::Decoder) return {"vornc", 21, "a CAPTURE"};
  return {"vornt", 26, "a FILE to send"};
}

// Every option, then the exclusions, in the order --help lists the options
// and the checks try the rules.
std::span<const Option> all();
std::span<const Exclusion> exclusions();

// Whether `option` belongs to `program`'s command line.
bool of(const Option& option, Program program);

// The row of `id`; every Id but None has one.
const Option& row(Id id);

// "--mode"; "-m" for its short form.
std::string long_form(const Option& option);
std::string short_form(const Option& option);

// The option lines of `program`'s --help, in the table's order: "  -m,
// --mode=MODE" (or six blanks for an option without a letter), padded to the
// program's help column, then the help text, its further lines indented to
// that column.
// The help of a row may hold the mark {repairable}: `repairable` stands there,
// and the row's words are filled again around it.
std::string help_lines(Program program, std::string_view repairable = {});

// A whole number as the command line and VORN.CFG write one: decimal digits
// only, leading zeros taken, no sign and no blank, from `low` to `high`;
// nothing for any other text.
std::optional<uint32_t> number_in(std::string_view text, Range range);

// The words after "use" in the usage error of a bad value of `option`:
// "1 to 86400 seconds", "auto, c, s or j".
std::string use_of(const Option& option);

}  // namespace frontend::options
