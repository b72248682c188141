// The command line both programs share: GNU options (parsed with getopt_long
// by each program), the exit codes of a run from a script, and the batch run
// itself, which does one job without the full-screen console: information as
// plain lines on standard output, every failure as one line on standard
// error.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/config.h"
#include "frontend/run_end.h"
#include "platform/console.h"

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

// The value of --config=FILE in both programs' long option tables.
inline constexpr int kConfigOption = 256;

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

// Before a program's option loop: a fresh parse, also when a process parses
// twice, and no messages of getopt's own.
void start_parse();

// getopt_long, for the programs' option loops: notes where the option taken
// begins, so that a refused one can be named as it was typed.
int next_option(int argc, char** argv, const char* short_options,
                const struct ::option* long_options);

// The configuration file of a run: "VORN.CFG" in the current directory, which
// may be missing, or the one --config named, which must be there.
struct ConfigFile {
  std::string name{config::kFileName};
  bool named = false;
};

// What both programs do with an option next_option gave: -h and -V write the
// help or the version on standard output and give kDone (the version: the
// release in GNU's form, "vornc (vorn) 1.1", then a line with the banner's
// `version`, the copyright, the license and the source); --config=FILE sets
// `config_file`; a missing or empty value, a value given to an option that
// takes none, and an unknown option are usage errors. Nothing for any other
// option: the program's own.
std::optional<int> common_option(int option, const Streams& streams, std::string_view program,
                                 std::string_view help, std::string_view version,
                                 ConfigFile& config_file);

// After the options: a configuration file that --config named and that
// cannot be opened is "vornc: FILE: cannot open the configuration file" on
// standard error and kNoInput, before anything is written.
std::optional<int> check_config_file(const Streams& streams, std::string_view program,
                                     const ConfigFile& config_file);

// The usage error of an argument that dos_text cannot take.
std::string no_dos_name(std::string_view argument);

// "vornc: write error on standard output" on standard error; gives kIoError.
int output_error(const Streams& streams, std::string_view program);

// The exit code of a full-screen run: as the run gave it, but a run that went
// through (0) whose last screen could not be written to an output that is no
// terminal ends as a run from a script would, with output_error.
int interactive_exit_code(const Streams& streams, std::string_view program, int exit_code,
                          bool output_failed);

// "vornc: MESSAGE" and "Try 'vornc --help'." on standard error; gives kUsage.
int usage_error(const Streams& streams, std::string_view program, std::string_view message);

// Runs `job` on a console of its own that shows nothing and reads no keys;
// when it ends, what the screen holds goes to standard output as plain lines,
// and the end's line (run_end::error_line) to standard error. Gives the exit
// code of the end's outcome.
int run_batch(const Streams& streams, std::string_view program,
              const std::function<run_end::End(platform::console::Console&)>& job);

}  // namespace frontend::command_line
