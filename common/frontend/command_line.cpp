#include "frontend/command_line.h"

#include <getopt.h>

#include <string>

#include "platform/batch_backend.h"
#include "platform/console.h"
#include "platform/standard_streams.h"
#include "platform/terminal.h"

namespace frontend::command_line {

namespace program_end = platform::program_end;
using program_end::Outcome;

Streams standard_streams() {
  return {platform::standard_streams::write_output, platform::standard_streams::write_error};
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
  return kIoError;
}

namespace {

// The command line being parsed, and the element optind named before the
// last call of getopt_long.
char** g_argv = nullptr;
int g_element = 1;

// The option getopt_long refused, as it was typed: a long one up to any "=",
// or a short one's letter, which may stand inside a group ("-xq").
std::string refused_option() {
  // GNU getopt passes over operands before the option it takes.
  for (int i = g_element; g_argv[i] != nullptr; ++i) {
    const std::string_view element = g_argv[i];
    if (element.size() < 2 || element[0] != '-') continue;
    if (element.starts_with("--")) return std::string(element.substr(0, element.find('=')));
    break;
  }
  return std::string{'-', static_cast<char>(optopt)};
}

}  // namespace

void start_parse() {
  optind = 0;
  opterr = 0;
}

int next_option(int argc, char** argv, const char* short_options,
                const struct ::option* long_options) {
  g_argv = argv;
  g_element = optind > 0 ? optind : 1;
  return getopt_long(argc, argv, short_options, long_options, nullptr);
}

std::optional<int> common_option(int option, const Streams& streams, std::string_view program,
                                 std::string_view help, std::string_view version,
                                 std::string& config_file) {
  switch (option) {
    case 'h':
      streams.out(help);
      return kDone;
    case 'V':
      streams.out(std::string(program) + " " + std::string(version) + "\n");
      return kDone;
    case kConfigOption:
      if (*optarg == '\0') return usage_error(streams, program, "option '--config' needs a value");
      config_file = optarg;
      return std::nullopt;
    case ':':
      return usage_error(streams, program, "option '" + refused_option() + "' needs a value");
    case '?': {
      const std::string refused = refused_option();
      // A long option refused with its value given is known: it takes none.
      if (refused.starts_with("--") && optopt != 0) {
        return usage_error(streams, program, "option '" + refused + "' takes no value");
      }
      return usage_error(streams, program, "unknown option '" + refused + "'");
    }
    default:
      return std::nullopt;
  }
}

int usage_error(const Streams& streams, std::string_view program, std::string_view message) {
  streams.err(std::string(program) + ": " + std::string(message) + "\nTry '" +
              std::string(program) + " --help'.\n");
  return kUsage;
}

namespace {

void report(const Streams& streams, std::string_view program, const program_end::ProgramEnd& end) {
  const bool runtime_error = end.message.empty() && end.note.empty();
  const std::string& text = !end.message.empty() ? end.message
                            : !end.note.empty()  ? end.note
                                                 : end.last_words;
  if (text.empty()) return;
  std::string line = std::string(program) + ": ";
  // A run-time error's text names its operation and file already.
  if (!end.file.empty() && !runtime_error) line += end.file + ": ";
  streams.err(line + text + "\n");
}

}  // namespace

int run_batch(const Streams& streams, std::string_view program,
              const std::function<Outcome(platform::console::Console&)>& job) {
  platform::batch_backend::BatchBackend backend(streams.out, platform::terminal::locale_is_utf8());
  platform::console::Console console(backend);
  Outcome outcome = Outcome::Done;
  try {
    outcome = job(console);
  } catch (const program_end::ProgramEnd& end) {
    console.finish();
    report(streams, program, end);
    return exit_code_of(end.outcome);
  }
  console.finish();
  return exit_code_of(outcome);
}

}  // namespace frontend::command_line
