// vornt's command line, GNU style, and its batch run.
#include "encoder/command_line.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "encoder/encoder.h"
#include "frontend/file_prompt.h"
#include "frontend/help_screens.h"
#include "frontend/options.h"
#include "platform/files/dosfs.h"

namespace encoder {
namespace {

namespace command_line = frontend::command_line;
namespace config = frontend::config;
namespace console = platform::console;
namespace dosfs = platform::dosfs;
namespace file_prompt = frontend::file_prompt;
namespace help_screens = frontend::help_screens;
namespace options = frontend::options;
namespace run_end = frontend::run_end;
using run_end::End;
using run_end::FatalStop;
using run_end::Outcome;

using options::Id;

constexpr options::Program kProgram = options::Program::Encoder;
constexpr std::string_view kName = options::facts(kProgram).name;

// --help: the option table's lines between these two.
constexpr char kHelpHead[] =
    "Usage: vornt [OPTION]... [FILE]\n"
    "Make the three files a terminal sends to upload FILE to a BBS with YAPP:\n"
    "YAPP.SND (the upload command and description), YAPP.HEA (the header packet)\n"
    "and YAPP.OUT (the data packets), under the YAPP path.\n"
    "\n"
    "With no FILE, vornt runs full-screen and asks for the file. With FILE it\n"
    "makes the files without the console: the screen's lines go to standard\n"
    "output, a failure to standard error.\n"
    "\n";
constexpr char kHelpTail[] =
    "\n"
    "Exit status of a run with FILE:\n"
    "  0   the three files are made\n"
    "  64  usage error\n"
    "  65  FILE changed while it was read, or is too big for YAPP, or (with\n"
    "      --telnet) a Telnet port would change it\n"
    "  66  FILE is missing or cannot be opened\n"
    "  73  YAPP.SND, YAPP.HEA or YAPP.OUT cannot be created, or FILE is one of them\n"
    "  74  the disk is full, or a read, write, rename or erase failed (standard\n"
    "      output too)\n"
    "\n"
    "See vornt(1) and vorn.cfg(5).\n";

// An empty optional means the option was not given, which differs from an empty or false value: an
// empty description still counts as a description. The file is set only on the way to the batch
// run, and encode_batch dereferences it unchecked.
struct Options {
  std::optional<std::string> description;
  bool no_description = false;
  std::optional<size_t> block_size;
  std::optional<bool> yappc;
  bool telnet = false;
  bool force = false;
  command_line::ConfigFile config_file;
  std::optional<std::string> file;
};

// The files of a batch run, made as the interactive run would make them after
// the same answers.
End encode_batch(console::Console& console, const Options& options) {
  Encoder encoder;
  config::EncoderOverrides overrides;
  // A description given is written, whatever line 4 says.
  if (options.description) overrides.description = true;
  // Comes after the description's own override, so this one would win if both were set.
  if (options.no_description) overrides.description = false;
  overrides.block_size = options.block_size;
  overrides.yappc = options.yappc;
  // Set only when the option was given; otherwise the override stays untouched instead of becoming
  // false.
  if (options.telnet) overrides.telnet = true;
  if (options.force) overrides.telnet_forced = true;
  encoder.config = config::read_encoder_config(console, options.config_file.name, overrides);
  // Known before the old send request is removed: the operand may be it.
  if (is_work_file(encoder.config, *options.file)) return work_file_refused(*options.file);
  encoder.not_a_work_file = *options.file;
  remove_old_send_request(encoder.config);
  // A name Windows keeps for a device is in no directory listing: told as
  // the full-screen prompt tells it, not as a file that is not found.
  if (dosfs::is_device(*options.file)) return not_a_file_refused(*options.file);
  const auto record = file_prompt::find_existing(*options.file);
  // The old send request is already gone when a missing file ends the run here.
  if (!record) {
    return FatalStop{"File   *" + *options.file + "*   not found !", Outcome::NoInput,
                     *options.file};
  }
  encoder.typed_name = *options.file;
  encoder.record = *record;
  encoder.description = options.description.value_or("");
  // True even without a description on the command line: the empty text above then stands as the
  // answer.
  encoder.description_given = true;
  const End end = write_send_files(console, encoder);
  // Shown whether the write succeeded or failed; the refusals above return before it.
  encoder.counter.show_as_it_stands(console);
  return end;
}

}  // namespace

// Collects the options first, then checks their combinations, then hands over to the interactive
// run or the batch run. Each helper that returns an optional number gives an exit status when the
// run must end there, and nothing when it may go on.
int run_command_line(int argc, char** argv, const command_line::Streams& streams,
                     const std::function<int(std::string_view config_file)>& interactive) {
  command_line::Parser parser(kProgram, {kHelpHead, kHelpTail, help_screens::kEncoderVersion, {}},
                              argc, argv, streams);
  Options options;
  while (const auto taken = parser.next()) {
    if (const auto done = parser.common_option(*taken, options.config_file)) return *done;
    switch (taken->id) {
      case Id::Description: {
        // As the description prompt takes it: printable characters, 255 at most.
        const auto description = command_line::dos_text(taken->value);
        if (!description) {
          return parser.usage_error("the description " + command_line::quoted(taken->value) +
                                    " cannot be written in code page 437");
        }
        // The cast matters where char is signed: a code page 437 letter such as 0x81 would be -127
        // there and be taken for a control character.
        if (std::any_of(description->begin(), description->end(),
                        [](char c) { return static_cast<uint8_t>(c) < 0x20; })) {
          return parser.usage_error("the description holds a control character");
        }
        // Measured after the conversion, when each character is one byte, so the size is the
        // number of characters.
        if (description->size() > kMaxDescription) {
          return parser.usage_error("the description is longer than " +
                                    std::to_string(kMaxDescription) + " characters");
        }
        options.description = *description;
        break;
      }
      case Id::BlockSize:
        options.block_size = parser.number(*taken);
        // A value that does not parse ends the run, so an empty block size later on can only mean
        // that the option was absent.
        if (!options.block_size) return parser.invalid_value(*taken);
        break;
      // The plain switches need no work in the loop; they are asked for with parser.given once it
      // has ended.
      default:
        break;
    }
  }
  options.no_description = parser.given(Id::NoDescription);
  // Three states: with neither option the value stays empty and no choice is passed on to the
  // configuration.
  if (parser.given(Id::YappC)) options.yappc = true;
  if (parser.given(Id::NoYappC)) options.yappc = false;
  options.telnet = parser.given(Id::Telnet);
  options.force = parser.given(Id::Force);
  // Checked only after the whole line has been read, since options that exclude or need each other
  // may come in any order.
  if (const auto broken = parser.check_exclusions()) return *broken;
  if (const auto broken = parser.check_needs()) return *broken;
  const int first = parser.operand_index();
  // With argc 4 and the first operand at 3 there is one file; with the first at 2 there are two,
  // and the run is refused.
  if (argc - first > 1) return parser.usage_error("too many operands: one file at a time");
  if (first == argc) {
    // Options that make sense only with a file are refused before the full-screen run starts.
    if (const auto broken = parser.check_needs_operand()) return *broken;
    if (const auto missing = command_line::check_config_file(streams, kName, options.config_file)) {
      return *missing;
    }
    return interactive(options.config_file.name);
  }
  const std::string_view typed = argv[first];
  if (typed.empty()) return parser.usage_error("empty file name");
  const auto file = command_line::dos_text(typed);
  if (!file) return parser.usage_error(command_line::no_dos_name(typed));
  // A pattern that the shell passed on unexpanded arrives here literally and is refused before any
  // file is looked for.
  if (file->find_first_of("*?") != std::string::npos) {
    return parser.usage_error(command_line::quoted(typed) +
                              " is no file name: wildcards are not taken");
  }
  options.file = *file;
  if (const auto missing = command_line::check_config_file(streams, kName, options.config_file)) {
    return *missing;
  }
  // The lambda holds the options by reference, so it must be called before this function returns.
  return command_line::run_batch(
      streams, kName, [&](console::Console& console) { return encode_batch(console, options); });
}

}  // namespace encoder
