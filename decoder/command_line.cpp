// vornc's command line, GNU style, and its batch run.
#include <getopt.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "decoder/damage_report.h"
#include "decoder/decoder.h"
#include "decoder/follow.h"
#include "decoder/transfers.h"
#include "frontend/file_prompt.h"
#include "frontend/help_screens.h"
#include "platform/cp437.h"
#include "platform/dos_names.h"
#include "yapp/work_files.h"

namespace decoder {
namespace {

constexpr char kProgram[] = "vornc";

constexpr char kHelpText[] =
    "Usage: vornc [OPTION]... [CAPTURE]\n"
    "Decode a terminal's capture of a YAPP or YappC download into the file it carries.\n"
    "\n"
    "With no CAPTURE and no option but --config, vornc runs full-screen and asks for\n"
    "the capture. Otherwise it decodes CAPTURE (default YAPP.IN under the YAPP path)\n"
    "without the console: the screen's lines go to standard output, a failure to\n"
    "standard error.\n"
    "\n"
    "  -m, --mode=MODE    auto (the default, also a): the form the capture's packets\n"
    "                     follow, and the join when YAPP.BRK, YAPP.ERR and the\n"
    "                     capture agree; c YappC, s standard YAPP, j join YAPP.BRK\n"
    "                     in front of a resumed YappC transfer\n"
    "      --all          decode every transfer of the capture, each into its own\n"
    "                     file; the first that fails ends the run\n"
    "      --follow       decode the capture while the terminal is still writing\n"
    "                     it, with the progress on standard output; Ctrl-C ends\n"
    "                     the capture where it stands\n"
    "      --idle=SECONDS with --follow: the capture ends after SECONDS without\n"
    "                     new bytes (default 120)\n"
    "      --diagnose     report the capture's form, header, packets and damage,\n"
    "                     writing nothing; status 0 when it decodes as it is\n"
    "%REPAIR%"
    "      --config=FILE  read FILE instead of VORN.CFG\n"
    "  -h, --help         show this help and exit\n"
    "  -V, --version      show the version and exit\n"
    "\n"
    "Exit status of a run without the console:\n"
    "  0   decoded completely (with --all: every transfer)\n"
    "  1   the transfer broke off or arrived damaged; the break report was made\n"
    "  64  usage error\n"
    "  65  no YAPP header, packets that do not follow one another, a standard\n"
    "      capture that ends early, more data than the header announced, a form\n"
    "      that -m auto cannot tell, or a capture whose break could replace the\n"
    "      saved YAPP.BRK (the line names the mode to use)\n"
    "  66  the capture, or YAPP.BRK when joining, is missing or cannot be opened\n"
    "  73  the decoded file cannot be created, or the capture is a work file\n"
    "  74  the disk is full, or a read, write, rename or erase failed (standard\n"
    "      output too)\n"
    "With --diagnose, 0 when the capture decodes as it is and 65 when it does not.\n"
    "A failed decode names each damage that explains it on standard error\n"
    "(\"vornc: YAPP.IN: damage: lf-after-cr: ...\"). --repair stops with 65, writing\n"
    "nothing, when it finds nothing it can undo or its repair does not check.\n"
    "\n"
    "See vornc(1) and vorn.cfg(5).\n";

// The --repair entry lists what the table of damage kinds lets it undo,
// wrapped as the other entries are.
std::string repair_entry() {
  constexpr size_t kWidth = 79;
  const std::string indent(21, ' ');
  const std::string text = "undo the damage that can be undone exactly (" +
                           damage::repairable_tokens() +
                           ") and keep the result only when every packet, checksum and the "
                           "count check";
  std::string entry = "      --repair       ";
  size_t line_start = 0;
  size_t at = 0;
  while (at < text.size()) {
    const size_t space = std::min(text.find(' ', at), text.size());
    const std::string word = text.substr(at, space - at);
    const size_t line_length = entry.size() - line_start;
    if (line_length > indent.size() && line_length + 1 + word.size() > kWidth) {
      entry += "\n";
      line_start = entry.size();
      entry += indent;
    } else if (line_length > indent.size()) {
      entry += ' ';
    }
    entry += word;
    at = space + 1;
  }
  return entry + "\n";
}

const std::string& help_text() {
  static const std::string help = [] {
    std::string text = kHelpText;
    const std::string mark = "%REPAIR%";
    return text.replace(text.find(mark), mark.size(), repair_entry());
  }();
  return help;
}

namespace command_line = frontend::command_line;
namespace console = platform::console;
namespace config = frontend::config;
namespace file_prompt = frontend::file_prompt;
namespace help_screens = frontend::help_screens;
namespace run_end = frontend::run_end;
namespace work_files = yapp::work_files;
using run_end::End;
using run_end::FatalStop;
using run_end::Outcome;

// Long options without a short form, after kConfigOption.
constexpr int kAllOption = command_line::kConfigOption + 1;
constexpr int kFollowOption = command_line::kConfigOption + 2;
constexpr int kIdleOption = command_line::kConfigOption + 3;
constexpr int kDiagnoseOption = command_line::kConfigOption + 4;
constexpr int kRepairOption = command_line::kConfigOption + 5;

struct Options {
  std::optional<Mode> mode;
  bool all = false;
  bool follow = false;
  std::optional<int> idle_seconds;
  bool diagnose = false;
  bool repair = false;
  command_line::ConfigFile config_file;
  std::optional<std::string> capture;
};

std::optional<Mode> mode_of(std::string_view text) {
  if (text.size() == 4 && (text[0] | 0x20) == 'a' && (text[1] | 0x20) == 'u' &&
      (text[2] | 0x20) == 't' && (text[3] | 0x20) == 'o') {
    return Mode::Auto;
  }
  if (text.size() != 1) return std::nullopt;
  switch (text[0]) {
    case 'c':
    case 'C':
      return Mode::YappC;
    case 's':
    case 'S':
      return Mode::Standard;
    case 'j':
    case 'J':
      return Mode::Join;
    case 'a':
    case 'A':
      return Mode::Auto;
    default:
      return std::nullopt;
  }
}

// SECONDS of --idle: a whole number of 1 to a day.
std::optional<int> idle_of(std::string_view text) {
  int seconds = 0;
  if (text.empty() || text.size() > 5) return std::nullopt;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    seconds = seconds * 10 + (c - '0');
  }
  if (seconds < 1 || seconds > follow::kMaxIdleSeconds) return std::nullopt;
  return seconds;
}

// The capture of a batch run, decoded as the interactive run would after the
// same answers.
End decode_batch(console::Console& console, const Options& options,
                 const command_line::Streams& streams, std::vector<std::string>& damage_lines,
                 std::string& capture_name) {
  const config::DecoderConfig config =
      config::read_decoder_config(console, options.config_file.name);
  Decoder decoder = make_decoder(
      config, options.capture.value_or(work_files::under(config.yapp_path, work_files::kCapture)));
  std::optional<follow::Follow> following;
  if (options.follow) {
    following.emplace(
        streams.out, streams.out_is_terminal,
        std::chrono::seconds(options.idle_seconds.value_or(follow::kDefaultIdleSeconds)));
    decoder.follow = &*following;
    static_cast<void>(following->await_file(decoder.capture_name));
  }
  if (!file_prompt::find_existing(decoder.capture_name)) {
    return FatalStop{"File   *" + decoder.capture_name + "*   not found !", Outcome::NoInput,
                     decoder.capture_name};
  }
  decoder.mode = options.mode.value_or(Mode::Auto);
  decoder.from_script = true;
  if (options.diagnose) return damage::diagnose(console, decoder);
  const End end = options.repair ? damage::decode_with_repair(console, decoder)
                                 : decode_transfers(console, decoder, options.all);
  decoder.counter.show_as_it_stands(console);
  damage_lines = decoder.damage_lines;
  capture_name = decoder.capture_name;
  return end;
}

}  // namespace

int run_command_line(int argc, char** argv, const command_line::Streams& streams,
                     const std::function<int(std::string_view config_file)>& interactive) {
  static const option kLong[] = {
      {"mode", required_argument, nullptr, 'm'},
      {"config", required_argument, nullptr, command_line::kConfigOption},
      {"all", no_argument, nullptr, kAllOption},
      {"follow", no_argument, nullptr, kFollowOption},
      {"idle", required_argument, nullptr, kIdleOption},
      {"diagnose", no_argument, nullptr, kDiagnoseOption},
      {"repair", no_argument, nullptr, kRepairOption},
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, 'V'},
      {nullptr, 0, nullptr, 0},
  };
  Options options;
  command_line::start_parse();
  for (;;) {
    const int option = command_line::next_option(argc, argv, ":m:hV", kLong);
    if (option == -1) break;
    if (const auto done =
            command_line::common_option(option, streams, kProgram, help_text(),
                                        help_screens::kDecoderVersion, options.config_file)) {
      return *done;
    }
    switch (option) {
      case 'm':
        options.mode = mode_of(optarg);
        if (!options.mode) {
          return command_line::usage_error(
              streams, kProgram, "invalid mode '" + std::string(optarg) + "': use auto, c, s or j");
        }
        break;
      case kAllOption:
        options.all = true;
        break;
      case kFollowOption:
        options.follow = true;
        break;
      case kIdleOption:
        options.idle_seconds = idle_of(optarg);
        if (!options.idle_seconds) {
          return command_line::usage_error(streams, kProgram,
                                           "invalid idle time '" + command_line::printable(optarg) +
                                               "': use 1 to 86400 seconds");
        }
        break;
      case kDiagnoseOption:
        options.diagnose = true;
        break;
      case kRepairOption:
        options.repair = true;
        break;
    }
  }
  if (options.idle_seconds && !options.follow) {
    return command_line::usage_error(streams, kProgram, "option '--idle' needs --follow");
  }
  if (argc - optind > 1) {
    return command_line::usage_error(streams, kProgram, "too many operands: one capture at a time");
  }
  if (optind < argc) {
    const std::string_view typed = argv[optind];
    if (typed.empty()) return command_line::usage_error(streams, kProgram, "empty capture name");
    const auto capture = command_line::dos_text(typed);
    if (!capture) {
      return command_line::usage_error(streams, kProgram, command_line::no_dos_name(typed));
    }
    // Only the last component is a pattern or a backup: a directory on the
    // way may be called anything ("old.bak.d/YAPP.IN").
    const std::string last = platform::dos_names::split(*capture).name;
    if (file_prompt::refused_capture_name(last) || last.find('?') != std::string::npos) {
      return command_line::usage_error(streams, kProgram,
                                       "'" + command_line::printable(typed) +
                                           "' is no capture: names with * ? or .BAK are not taken");
    }
    options.capture = *capture;
  }
  if (const auto missing =
          command_line::check_config_file(streams, kProgram, options.config_file)) {
    return *missing;
  }
  if (options.diagnose && options.repair) {
    return command_line::usage_error(streams, kProgram,
                                     "--diagnose writes nothing: it takes no --repair");
  }
  if ((options.diagnose || options.repair) && (options.all || options.follow)) {
    return command_line::usage_error(
        streams, kProgram,
        std::string(options.diagnose ? "--diagnose" : "--repair") +
            " reads one transfer of a finished capture: it takes no --all or --follow");
  }
  if (!options.capture && !options.mode && !options.all && !options.follow && !options.diagnose &&
      !options.repair) {
    return interactive(options.config_file.name);
  }
  std::vector<std::string> damage_lines;
  std::string capture_name;
  const int status = command_line::run_batch(streams, kProgram, [&](console::Console& console) {
    return decode_batch(console, options, streams, damage_lines, capture_name);
  });
  // Below the line of the end they explain.
  for (const std::string& line : damage_lines) {
    streams.err(std::string(kProgram) + ": " +
                command_line::printable(platform::cp437::to_utf8(capture_name)) + ": " + line +
                "\n");
  }
  return status;
}

}  // namespace decoder
