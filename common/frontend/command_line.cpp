/*
 * Turns an argument vector into options, values and error messages, and runs a batch job through
 * to its exit code. Parser builds the tables for getopt_long from the options table; next() yields
 * one option at a time and records it, common_option() acts on help, version, the configuration
 * file and refused options, and the check functions judge the record, which is whole only once
 * next() has returned nothing. Where a function returns an optional int, a value is the exit code
 * to end with and nothing means go on. getopt keeps its position in globals of the process, so two
 * Parsers cannot take turns.
 */
#include "frontend/command_line.h"

#include <getopt.h>

#include <string>

#include "frontend/release.h"
#include "platform/console/batch_backend.h"
#include "platform/console/console.h"
#include "platform/console/cp437.h"
#include "platform/console/screen_text.h"
#include "platform/console/terminal.h"
#include "platform/console/utf8.h"
#include "platform/files/dosfs.h"
#include "platform/process/process_arguments.h"
#include "platform/process/standard_streams.h"

namespace frontend::command_line {

using run_end::Outcome;

Streams standard_streams() {
  return {platform::standard_streams::write_output, platform::standard_streams::write_error,
          platform::standard_streams::output_is_terminal()};
}

int exit_code_of(Outcome outcome) {
  switch (outcome) {
    case Outcome::Done:
      return kDone;
    case Outcome::Broken:
      return kBroken;
    case Outcome::NoInput:
      return kNoInput;
    case Outcome::BadInput:
      return kBadInput;
    case Outcome::CannotCreate:
      return kCannotCreate;
    case Outcome::IoError:
      return kIoError;
  }
  // Reached only by a value that is none of the enumerators. The switch has no default, so a
  // compiler can warn when a new Outcome lacks its case.
  return kIoError;
}

// The pointers lead into the strings of text_, so text_ must be complete before the first is taken
// and must not grow or change afterwards. The closing null pointer ends the list as in main's
// argv; Parser::refusal() stops its walk there.
Arguments::Arguments(int argc, char** argv) : text_(platform::process_arguments::utf8(argc, argv)) {
  for (std::string& argument : text_) pointers_.push_back(argument.data());
  pointers_.push_back(nullptr);
}

std::optional<std::string> dos_text(std::string_view argument) {
  return platform::cp437::from_utf8(argument);
}

// Makes typed text fit for a message: each control character and each byte that does not decode
// becomes one '?'. An ESC between a and b gives "a?b", so a terminal never obeys what was typed.
std::string printable(std::string_view argument) {
  std::string shown;
  while (!argument.empty()) {
    const platform::utf8::Decoded c = platform::utf8::decode(argument);
    // At least one byte is dropped each round; a decoded length of 0 would otherwise keep the loop
    // from ending.
    const size_t length = c.length > 0 ? c.length : 1;
    // The C0 controls, DEL and the C1 controls 0x80 to 0x9F, which some terminals obey as well.
    const bool control = c.code_point < 0x20 || (c.code_point >= 0x7F && c.code_point < 0xA0);
    if (c.status == platform::utf8::Decoded::Status::Ok && !control) {
      shown += argument.substr(0, length);
    } else {
      shown += '?';
    }
    argument.remove_prefix(length);
  }
  return shown;
}

namespace {

// GNU's form: the program, its package and the release; then the version the
// program's banner shows, the copyright, the license and where the source is.
std::string version_text(std::string_view program, std::string_view banner_version) {
  std::string text(program);
  text += " (";
  text += release::kPackage;
  text += ") ";
  text += release::kVersion;
  text += "\nBanner version: ";
  text += banner_version;
  text += '\n';
  text += release::kCopyright;
  text += '\n';
  text += release::kLicense;
  text += "\nSource: ";
  text += release::kSource;
  text += '\n';
  return text;
}

}  // namespace

int output_error(const Streams& streams, std::string_view program) {
  streams.err(std::string(program) + ": write error on standard output\n");
  return kIoError;
}

// A failed output changes only a run that otherwise went well: kDone becomes kIoError with a
// message, while kNoInput, say, stays as it is and nothing more is written.
int interactive_exit_code(const Streams& streams, std::string_view program, int exit_code,
                          bool output_failed) {
  if (!output_failed || exit_code != kDone) return exit_code;
  return output_error(streams, program);
}

// Only a file named by the user must open; without a name no open is even tried. The name is held
// in code page 437, so it goes back to UTF-8 before printable() reads it.
std::optional<int> check_config_file(const Streams& streams, std::string_view program,
                                     const ConfigFile& config_file) {
  platform::dosfs::File file;
  if (!config_file.named || !failed(platform::dosfs::try_open_text(config_file.name, file))) {
    return std::nullopt;
  }
  streams.err(std::string(program) + ": " + printable(platform::cp437::to_utf8(config_file.name)) +
              ": cannot open the configuration file\n");
  return kNoInput;
}

std::string quoted(std::string_view argument) {
  // Appended, not a chain of +: GCC 12 at -O3 warns falsely on the chain.
  std::string text = "'";
  text += printable(argument);
  text += '\'';
  return text;
}

std::string no_dos_name(std::string_view argument) {
  return quoted(argument) + " cannot be named in code page 437";
}

Parser::Parser(options::Program program, const About& about, int argc, char** argv,
               const Streams& streams)
    : program_(program),
      name_(options::facts(program).name),
      about_(about),
      argc_(argc),
      argv_(argv),
      streams_(streams),
      short_options_(":") {
  for (const options::Option& option : options::all()) {
    if (!options::of(option, program)) continue;
    // An option whose row names no value takes none. The same answer serves the short and the long
    // form, so the two cannot differ.
    const int has_arg = option.value.empty() ? no_argument : required_argument;
    if (option.letter != '\0') {
      short_options_ += option.letter;
      if (has_arg == required_argument) short_options_ += ':';
    }
    // getopt_long returns this last field for a long option but the letter itself for a short one,
    // and next() casts either to an Id. An option with a letter therefore needs an Id equal to
    // that letter. The name must end in a null byte, since getopt reads it as a C string.
    long_options_.push_back({option.name.data(), has_arg, nullptr, static_cast<int>(option.id)});
  }
  // getopt_long finds the end of the table by this row of zeros.
  long_options_.push_back({nullptr, 0, nullptr, 0});
  // A fresh parse, also when a process parses twice, and no messages of
  // getopt's own.
  optind = 0;
  opterr = 0;
}

Parser::~Parser() = default;

std::optional<Taken> Parser::next() {
  // Where refusal() starts looking for the element at fault. optind is still 0 before the first
  // call, while the arguments start at 1.
  element_ = optind > 0 ? optind : 1;
  code_ = getopt_long(argc_, argv_, short_options_.c_str(), long_options_.data(), nullptr);
  if (code_ == -1) return std::nullopt;
  // A refused option is not recorded as given. Its details stay in code_, element_ and optopt, so
  // the message must be made before next() is called again.
  if (code_ == '?' || code_ == ':') return Taken{};
  const auto id = static_cast<options::Id>(code_);
  given_.push_back(id);
  // The value is a view into argv, not a copy, and lasts only as long as the argument strings do.
  return Taken{id, optarg != nullptr ? std::string_view(optarg) : std::string_view()};
}

// The option getopt_long refused, as it was typed: a long one up to any "=",
// or a short one's letter, which may stand inside a group ("-xq"); and
// whether it came with "=VALUE".
std::string Parser::refusal() const {
  // Right for a short option: for an unknown q in "-xq" optopt holds 'q', giving "-q". The loop
  // replaces it when the element is a long option.
  std::string name{'-', static_cast<char>(optopt)};
  bool with_value = false;
  // GNU getopt passes over operands before the option it takes.
  for (int i = element_; argv_[i] != nullptr; ++i) {
    const std::string_view element = argv_[i];
    // An operand, or a lone "-", which getopt counts as an operand too.
    if (element.size() < 2 || element[0] != '-') continue;
    if (!element.starts_with("--")) break;
    const size_t equals = element.find('=');
    name = element.substr(0, equals);
    with_value = equals != std::string_view::npos;
    break;
  }
  // A known long option given a value it does not take: glibc says '?', the
  // getopt of mingw-w64 ':'; both name the option in optopt.
  if (with_value && optopt != 0) return "option " + quoted(name) + " takes no value";
  // Must follow the test above, because ':' can also mean a value too many. Otherwise it means a
  // missing one, which getopt tells apart from an unknown option only because short_options_
  // starts with a colon.
  if (code_ == ':') return "option " + quoted(name) + " needs a value";
  return "unknown option " + quoted(name);
}

std::optional<int> Parser::common_option(const Taken& taken, ConfigFile& config_file) const {
  switch (taken.id) {
    case options::Id::Help: {
      const std::string help = std::string(about_.help_head) +
                               options::help_lines(program_, about_.repairable) +
                               std::string(about_.help_tail);
      return streams_.out(help) ? kDone : output_error(streams_, name_);
    }
    case options::Id::Version:
      return streams_.out(version_text(name_, about_.version)) ? kDone
                                                               : output_error(streams_, name_);
    case options::Id::Config: {
      // "--config=" satisfies getopt with an empty value, so it has to be caught here.
      if (taken.value.empty()) return usage_error("option '--config' needs a value");
      const auto name = dos_text(taken.value);
      if (!name) return usage_error(no_dos_name(taken.value));
      // A later --config replaces an earlier one. The flag is what makes check_config_file()
      // insist that the file opens.
      config_file = {*name, true};
      return std::nullopt;
    }
    case options::Id::None:
      return usage_error(refusal());
    // Options of the program's own are left to the caller, with the same answer as a --config that
    // was taken.
    default:
      return std::nullopt;
  }
}

std::optional<uint32_t> Parser::number(const Taken& taken) const {
  return options::number_in(taken.value, options::row(taken.id).range);
}

int Parser::invalid_value(const Taken& taken) const {
  const options::Option& option = options::row(taken.id);
  return usage_error("invalid " + std::string(option.invalid) + " " + quoted(taken.value) +
                     ": use " + options::use_of(option));
}

bool Parser::given(options::Id id) const {
  for (const options::Id taken : given_) {
    if (taken == id) return true;
  }
  return false;
}

bool Parser::given_other_than(options::Id id) const {
  for (const options::Id taken : given_) {
    if (taken != id) return true;
  }
  return false;
}

// Looks at the whole record, so the order on the command line does not matter. Only the first
// unmet need in table order is reported.
std::optional<int> Parser::check_needs() const {
  for (const options::Option& option : options::all()) {
    if (!options::of(option, program_) || option.needs == options::Id::None) continue;
    if (given(option.id) && !given(option.needs)) {
      return usage_error("option '" + options::long_form(option) + "' needs " +
                         options::long_form(options::row(option.needs)));
    }
  }
  return std::nullopt;
}

std::optional<int> Parser::check_exclusions() const {
  for (const options::Exclusion& exclusion : options::exclusions()) {
    if (!options::of(options::row(exclusion.option), program_) || !given(exclusion.option)) {
      continue;
    }
    std::string others;
    bool clash = false;
    // The loop goes on after a clash, since the message lists every option excluded, not just
    // those given: "A and B or C exclude each other" even when only C stands beside A.
    for (const options::Id other : exclusion.others) {
      if (other == options::Id::None) continue;
      clash = clash || given(other);
      if (!others.empty()) others += " or ";
      others += options::long_form(options::row(other));
    }
    if (!clash) continue;
    const std::string option = options::long_form(options::row(exclusion.option));
    if (exclusion.reason.empty())
      return usage_error(option + " and " + others + " exclude each other");
    return usage_error(option + " " + std::string(exclusion.reason) + ": it takes no " + others);
  }
  return std::nullopt;
}

// Does not look for an operand itself; the answer holds only when the caller has found none.
std::optional<int> Parser::check_needs_operand() const {
  for (const options::Option& option : options::all()) {
    if (!options::of(option, program_) || option.without_operand.empty()) continue;
    if (given(option.id)) {
      return usage_error(std::string(option.without_operand) + " needs " +
                         std::string(options::facts(program_).operand));
    }
  }
  return std::nullopt;
}

// Meaningful once next() has returned nothing: GNU getopt_long by default moves operands behind
// the options as it goes, so by then they stand from this index to the end.
int Parser::operand_index() const {
  return optind;
}

int Parser::usage_error(std::string_view message) const {
  streams_.err(std::string(name_) + ": " + std::string(message) + "\nTry '" + std::string(name_) +
               " --help'.\n");
  return kUsage;
}

namespace {

// DOS text, written as the screen shows it: a name's control bytes as their
// glyphs, never as codes a terminal would obey, and the line one line.
void report(const Streams& streams, std::string_view program, const run_end::End& end,
            const platform::screen_text::Glyphs& glyphs) {
  const std::string line = run_end::error_line(program, end);
  if (line.empty()) return;
  std::string shown;
  // Without the cast, a byte from 0x80 up would be a negative index where char is signed.
  for (char c : line) shown += glyphs[static_cast<uint8_t>(c)];
  streams.err(shown + "\n");
}

}  // namespace

int run_batch(const Streams& streams, std::string_view program,
              const std::function<run_end::End(platform::console::Console&)>& job) {
  const bool utf8 = platform::terminal::locale_is_utf8();
  platform::batch_backend::BatchBackend backend(streams.out, utf8);
  platform::console::Console console(backend);
  const run_end::End end = run_end::run_to_end([&] { return job(console); });
  // Comes before the error line and before output_failed() is asked, so that a write failing here
  // still counts.
  console.finish();
  report(streams, program, end, platform::screen_text::glyphs(utf8));
  if (platform::program_end::window_stays()) {
    run_end::hold_batch_window(streams.out, platform::screen_text::glyphs(utf8));
  }
  const Outcome outcome = run_end::outcome_of(end);
  if (backend.output_failed()) {
    output_error(streams, program);
    // Any other end keeps its own code; a job that went through has lost its
    // lines.
    if (outcome == Outcome::Done) return kIoError;
  }
  // A job that ended Broken returns kBroken even when its output failed too; the write error is
  // then told only on the error stream.
  return exit_code_of(outcome);
}

}  // namespace frontend::command_line
