#include "frontend/command_line.h"

#include <getopt.h>

#include <string>

#include "frontend/release.h"
#include "platform/batch_backend.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/dosfs.h"
#include "platform/process_arguments.h"
#include "platform/screen_text.h"
#include "platform/standard_streams.h"
#include "platform/terminal.h"
#include "platform/utf8.h"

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
  return kIoError;
}

Arguments::Arguments(int argc, char** argv) : text_(platform::process_arguments::utf8(argc, argv)) {
  for (std::string& argument : text_) pointers_.push_back(argument.data());
  pointers_.push_back(nullptr);
}

std::optional<std::string> dos_text(std::string_view argument) {
  return platform::cp437::from_utf8(argument);
}

std::string printable(std::string_view argument) {
  std::string shown;
  while (!argument.empty()) {
    const platform::utf8::Decoded c = platform::utf8::decode(argument);
    const size_t length = c.length > 0 ? c.length : 1;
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

// The command line being parsed, and the element optind named before the
// last call of getopt_long.
char** g_argv = nullptr;
int g_element = 1;

// The option getopt_long refused, as it was typed: a long one up to any "=",
// or a short one's letter, which may stand inside a group ("-xq"); and
// whether it came with "=VALUE".
struct Refused {
  std::string name;
  bool with_value = false;
};

Refused refused_option() {
  // GNU getopt passes over operands before the option it takes.
  for (int i = g_element; g_argv[i] != nullptr; ++i) {
    const std::string_view element = g_argv[i];
    if (element.size() < 2 || element[0] != '-') continue;
    if (!element.starts_with("--")) break;
    const size_t equals = element.find('=');
    return {std::string(element.substr(0, equals)), equals != std::string_view::npos};
  }
  return {std::string{'-', static_cast<char>(optopt)}, false};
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

int interactive_exit_code(const Streams& streams, std::string_view program, int exit_code,
                          bool output_failed) {
  if (!output_failed || exit_code != kDone) return exit_code;
  return output_error(streams, program);
}

std::optional<int> common_option(int option, const Streams& streams, std::string_view program,
                                 std::string_view help, std::string_view version,
                                 ConfigFile& config_file) {
  switch (option) {
    case 'h':
      return streams.out(help) ? kDone : output_error(streams, program);
    case 'V':
      return streams.out(version_text(program, version)) ? kDone : output_error(streams, program);
    case kConfigOption: {
      if (*optarg == '\0') return usage_error(streams, program, "option '--config' needs a value");
      const auto name = dos_text(optarg);
      if (!name) return usage_error(streams, program, no_dos_name(optarg));
      config_file = {*name, true};
      return std::nullopt;
    }
    case ':':
    case '?': {
      const Refused refused = refused_option();
      // A known long option given a value it does not take: glibc says '?',
      // the getopt of mingw-w64 ':'; both name the option in optopt.
      if (refused.with_value && optopt != 0) {
        return usage_error(streams, program, "option '" + refused.name + "' takes no value");
      }
      if (option == ':') {
        return usage_error(streams, program, "option '" + refused.name + "' needs a value");
      }
      return usage_error(streams, program, "unknown option '" + refused.name + "'");
    }
    default:
      return std::nullopt;
  }
}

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

std::string no_dos_name(std::string_view argument) {
  // Appended, not a chain of +: GCC 12 at -O3 warns falsely on the chain.
  std::string text = "'";
  text += printable(argument);
  text += "' cannot be named in code page 437";
  return text;
}

int usage_error(const Streams& streams, std::string_view program, std::string_view message) {
  streams.err(std::string(program) + ": " + std::string(message) + "\nTry '" +
              std::string(program) + " --help'.\n");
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
  return exit_code_of(outcome);
}

}  // namespace frontend::command_line
