// The command line both programs share: GNU options (parsed with getopt_long
// from the option table, options.h), the exit codes of a run from a script, and the batch run
// itself, which does one job without the full-screen console: information as
// plain lines on standard output, every failure as one line on standard
// error.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/config.h"
#include "frontend/options.h"
#include "frontend/run_end.h"
#include "platform/console/console.h"

struct option;  // getopt_long's, from <getopt.h>

namespace frontend::command_line {

// Where a run's output goes: standard output and standard error for the
// programs, strings in the tests. (No iostreams: they would cost the programs
// half a megabyte of memory for two lines.) False when the text could not
// all be written.
using Sink = std::function<bool(std::string_view)>;
struct Streams {
  Sink out;
  Sink err;
  bool out_is_terminal = false;  // a line on `out` may be rewritten in place
};

// Sinks that write to the process's standard output and standard error.
Streams standard_streams();

// Exit codes of a batch run; the sysexits.h values where one fits.
inline constexpr int kDone = 0;
inline constexpr int kBroken = 1;         // the break report was made
inline constexpr int kUsage = 64;         // EX_USAGE
inline constexpr int kBadInput = 65;      // EX_DATAERR
inline constexpr int kNoInput = 66;       // EX_NOINPUT
inline constexpr int kCannotCreate = 73;  // EX_CANTCREAT
inline constexpr int kIoError = 74;       // EX_IOERR

// The exit code of a run from a script that ended so.
int exit_code_of(run_end::Outcome outcome);

// The command line as the host's names are written, UTF-8, held for
// getopt_long: what the programs' main functions parse.
class Arguments {
 public:
  Arguments(int argc, char** argv);
  Arguments(const Arguments&) = delete;
  Arguments& operator=(const Arguments&) = delete;

  int argc() const { return static_cast<int>(text_.size()); }
  char** argv() { return pointers_.data(); }

 private:
  std::vector<std::string> text_;
  std::vector<char*> pointers_;  // into text_, and a null pointer after them
};

// A name or text from the command line as the programs hold names and typed
// text, code page 437; nothing when a character has no byte there.
std::optional<std::string> dos_text(std::string_view argument);

// A command-line argument as a message may quote it: characters that would
// act on a terminal (controls, broken UTF-8) shown as '?'.
std::string printable(std::string_view argument);

// The configuration file of a run: "VORN.CFG" in the current directory, which
// may be missing, or the one --config named, which must be there.
struct ConfigFile {
  std::string name{config::kFileName};
  bool named = false;
};

// What a program's --help and --version show besides the option table's
// lines.
struct About {
  std::string_view help_head;  // up to the options: the usage line, what the program does
  std::string_view help_tail;  // after them: the exit statuses, where to read more
  std::string_view version;    // the version the banner shows
  // What stands for {repairable} in the help of --repair: the damage kinds
  // it undoes.
  std::string_view repairable;
};

// An option as the parser took it, with its value (empty for an option that
// takes none); None for one refused (unknown, its value missing, or a value
// given to an option that takes none), which common_option makes the usage
// error.
struct Taken {
  options::Id id = options::Id::None;
  std::string_view value;
};

// A program's command line, parsed with getopt_long from the option table's
// rows of the program. Every usage error it makes quotes what was typed
// through quoted(). One parser at a time: getopt_long's state is the
// process's.
class Parser {
 public:
  Parser(options::Program program, const About& about, int argc, char** argv,
         const Streams& streams);
  ~Parser();
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  // The next option; nothing after the last one.
  std::optional<Taken> next();

  // What both programs do with an option: -h and -V write the help or the
  // version on standard output and give kDone (the version: the release in
  // GNU's form, "vornc (vorn) 1.1", then a line with the banner's `version`,
  // the copyright, the license and the source); --config=FILE sets
  // `config_file`; a refused option and an empty --config are usage errors.
  // Nothing for any other option: the program's own.
  std::optional<int> common_option(const Taken& taken, ConfigFile& config_file) const;

  // The value of a numeric option, within the row's range.
  std::optional<uint32_t> number(const Taken& taken) const;
  // "invalid block size '0': use 1 to 256"; gives kUsage.
  int invalid_value(const Taken& taken) const;

  bool given(options::Id id) const;
  // Whether an option other than `id` was given.
  bool given_other_than(options::Id id) const;

  // After the options, the rules of the table that the given options break,
  // each set of rules on its own: the first one broken is a usage error.
  // An option without the one it needs: "option '--idle' needs --follow".
  std::optional<int> check_needs() const;
  // Options given together that exclude each other.
  std::optional<int> check_exclusions() const;
  // With no operand: "a block size needs a FILE to send".
  std::optional<int> check_needs_operand() const;

  // The operands: argv from operand_index() to argc.
  int operand_index() const;

  // "vornc: MESSAGE" and "Try 'vornc --help'." on standard error; gives
  // kUsage.
  int usage_error(std::string_view message) const;

 private:
  std::string refusal() const;

  options::Program program_;
  std::string_view name_;
  About about_;
  int argc_;
  char** argv_;
  const Streams& streams_;
  std::string short_options_;
  std::vector<struct ::option> long_options_;
  std::vector<options::Id> given_;
  int element_ = 1;  // the element of argv where the option last taken begins, or before it
  int code_ = 0;     // getopt_long's answer for the option last taken
};

// After the options: a configuration file that --config named and that
// cannot be opened is "vornc: FILE: cannot open the configuration file" on
// standard error and kNoInput, before anything is written.
std::optional<int> check_config_file(const Streams& streams, std::string_view program,
                                     const ConfigFile& config_file);

// An argument from the command line as a usage error quotes it: in single
// quotes, printable().
std::string quoted(std::string_view argument);

// The usage error of an argument that dos_text cannot take.
std::string no_dos_name(std::string_view argument);

// "vornc: write error on standard output" on standard error; gives kIoError.
int output_error(const Streams& streams, std::string_view program);

// The exit code of a full-screen run: as the run gave it, but a run that went
// through (0) whose last screen could not be written to an output that is no
// terminal ends as a run from a script would, with output_error.
int interactive_exit_code(const Streams& streams, std::string_view program, int exit_code,
                          bool output_failed);

// Runs `job` on a console of its own that shows nothing and reads no keys;
// when it ends, what the screen holds goes to standard output as plain lines,
// and the end's line (run_end::error_line) to standard error. Gives the exit
// code of the end's outcome.
int run_batch(const Streams& streams, std::string_view program,
              const std::function<run_end::End(platform::console::Console&)>& job);

}  // namespace frontend::command_line
