// vornt's command line, GNU style, and its batch run.
#include <getopt.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "encoder/encoder.h"
#include "frontend/file_prompt.h"
#include "frontend/help_screens.h"

namespace encoder {
namespace {

namespace command_line = frontend::command_line;
namespace config = frontend::config;
namespace console = platform::console;
namespace file_prompt = frontend::file_prompt;
namespace help_screens = frontend::help_screens;
namespace run_end = frontend::run_end;
using run_end::End;
using run_end::FatalStop;
using run_end::Outcome;

constexpr char kProgram[] = "vornt";

constexpr char kHelp[] =
    "Usage: vornt [OPTION]... [FILE]\n"
    "Make the three files a terminal sends to upload FILE to a BBS with YAPP:\n"
    "YAPP.SND (the upload command and description), YAPP.HEA (the header packet)\n"
    "and YAPP.OUT (the data packets), under the YAPP path.\n"
    "\n"
    "With no FILE, vornt runs full-screen and asks for the file. With FILE it\n"
    "makes the files without the console: the screen's lines go to standard\n"
    "output, a failure to standard error.\n"
    "\n"
    "  -d, --description=TEXT  the description line of YAPP.SND, when VORN.CFG asks\n"
    "                          for one (default: an empty line)\n"
    "      --no-description    no description line in YAPP.SND for this run\n"
    "  -b, --block-size=N      N data bytes in every packet but the last, 1 to 256\n"
    "                          (default: line 5 of VORN.CFG, else 256; LinBPQ and\n"
    "                          QtTermTCP need 255)\n"
    "      --yappc             YappC: the file's date in the header and a checksum\n"
    "                          in every packet (default: line 6 of VORN.CFG)\n"
    "      --config=FILE       read FILE instead of VORN.CFG\n"
    "  -h, --help              show this help and exit\n"
    "  -V, --version           show the version and exit\n"
    "\n"
    "Exit status of a run with FILE:\n"
    "  0   the three files are made\n"
    "  64  usage error\n"
    "  65  FILE changed while it was read, or is too big for YAPP\n"
    "  66  FILE is missing or cannot be opened\n"
    "  73  YAPP.SND, YAPP.HEA or YAPP.OUT cannot be created, or FILE is one of them\n"
    "  74  the disk is full, or a read, write, rename or erase failed (standard\n"
    "      output too)\n"
    "\n"
    "See vornt(1) and vorn.cfg(5).\n";

struct Options {
  std::optional<std::string> description;
  bool no_description = false;
  std::optional<size_t> block_size;
  bool yappc = false;
  command_line::ConfigFile config_file;
  std::optional<std::string> file;
};

// The files of a batch run, made as the interactive run would make them after
// the same answers.
End encode_batch(console::Console& console, const Options& options) {
  Encoder encoder;
  config::EncoderOverrides overrides;
  if (options.no_description) overrides.description = false;
  overrides.block_size = options.block_size;
  if (options.yappc) overrides.yappc = true;
  encoder.config = config::read_encoder_config(console, options.config_file.name, overrides);
  // Known before the old send request is removed: the operand may be it.
  if (is_work_file(encoder.config, *options.file)) return work_file_refused(*options.file);
  remove_old_send_request(encoder.config);
  const auto record = file_prompt::find_existing(*options.file);
  if (!record) {
    return FatalStop{"File   *" + *options.file + "*   not found !", Outcome::NoInput,
                     *options.file};
  }
  encoder.typed_name = *options.file;
  encoder.record = *record;
  encoder.description = options.description.value_or("");
  encoder.description_given = true;
  const End end = write_send_files(console, encoder);
  encoder.counter.show_as_it_stands(console);
  return end;
}

}  // namespace

int run_command_line(int argc, char** argv, const command_line::Streams& streams,
                     const std::function<int(std::string_view config_file)>& interactive) {
  enum { kNoDescription = command_line::kConfigOption + 1, kYappC };
  static const option kLong[] = {
      {"description", required_argument, nullptr, 'd'},
      {"no-description", no_argument, nullptr, kNoDescription},
      {"block-size", required_argument, nullptr, 'b'},
      {"yappc", no_argument, nullptr, kYappC},
      {"config", required_argument, nullptr, command_line::kConfigOption},
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, 'V'},
      {nullptr, 0, nullptr, 0},
  };
  Options options;
  command_line::start_parse();
  for (;;) {
    const int option = command_line::next_option(argc, argv, ":d:b:hV", kLong);
    if (option == -1) break;
    if (const auto done = command_line::common_option(
            option, streams, kProgram, kHelp, help_screens::kEncoderVersion, options.config_file)) {
      return *done;
    }
    switch (option) {
      case 'd': {
        // As the description prompt takes it: printable characters, 255 at most.
        const auto description = command_line::dos_text(optarg);
        if (!description) {
          return command_line::usage_error(streams, kProgram,
                                           "the description '" + command_line::printable(optarg) +
                                               "' cannot be written in code page 437");
        }
        if (std::any_of(description->begin(), description->end(),
                        [](char c) { return static_cast<uint8_t>(c) < 0x20; })) {
          return command_line::usage_error(streams, kProgram,
                                           "the description holds a control character");
        }
        if (description->size() > kMaxDescription) {
          return command_line::usage_error(
              streams, kProgram,
              "the description is longer than " + std::to_string(kMaxDescription) + " characters");
        }
        options.description = *description;
        break;
      }
      case kNoDescription:
        options.no_description = true;
        break;
      case 'b':
        options.block_size = config::block_size_of(optarg);
        if (!options.block_size) {
          return command_line::usage_error(
              streams, kProgram,
              "invalid block size '" + command_line::printable(optarg) + "': use 1 to 256");
        }
        break;
      case kYappC:
        options.yappc = true;
        break;
    }
  }
  if (options.description && options.no_description) {
    return command_line::usage_error(streams, kProgram,
                                     "--description and --no-description exclude each other");
  }
  if (argc - optind > 1) {
    return command_line::usage_error(streams, kProgram, "too many operands: one file at a time");
  }
  if (optind == argc) {
    if (options.description || options.no_description) {
      return command_line::usage_error(streams, kProgram, "a description needs a FILE to send");
    }
    if (options.block_size) {
      return command_line::usage_error(streams, kProgram, "a block size needs a FILE to send");
    }
    if (options.yappc) {
      return command_line::usage_error(streams, kProgram, "--yappc needs a FILE to send");
    }
    if (const auto missing =
            command_line::check_config_file(streams, kProgram, options.config_file)) {
      return *missing;
    }
    return interactive(options.config_file.name);
  }
  const std::string_view typed = argv[optind];
  if (typed.empty()) return command_line::usage_error(streams, kProgram, "empty file name");
  const auto file = command_line::dos_text(typed);
  if (!file) return command_line::usage_error(streams, kProgram, command_line::no_dos_name(typed));
  if (file->find_first_of("*?") != std::string::npos) {
    return command_line::usage_error(
        streams, kProgram,
        "'" + command_line::printable(typed) + "' is no file name: wildcards are not taken");
  }
  options.file = *file;
  if (const auto missing =
          command_line::check_config_file(streams, kProgram, options.config_file)) {
    return *missing;
  }
  return command_line::run_batch(
      streams, kProgram, [&](console::Console& console) { return encode_batch(console, options); });
}

}  // namespace encoder
