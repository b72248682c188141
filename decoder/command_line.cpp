// vornc's command line, GNU style, and its batch run.
#include "decoder/command_line.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "decoder/damage_kinds.h"
#include "decoder/damage_report.h"
#include "decoder/decoder.h"
#include "decoder/follow.h"
#include "decoder/transfers.h"
#include "frontend/file_prompt.h"
#include "frontend/help_screens.h"
#include "frontend/options.h"
#include "platform/console/cp437.h"
#include "platform/files/dos_names.h"
#include "yapp/work_files.h"

namespace decoder {
namespace {

// --help: the option table's lines between these two.
constexpr char kHelpHead[] =
    "Usage: vornc [OPTION]... [CAPTURE]\n"
    "Decode a terminal's capture of a YAPP or YappC download into the file it carries.\n"
    "\n"
    "With no CAPTURE and no option but --config, vornc runs full-screen and asks for\n"
    "the capture. Otherwise it decodes CAPTURE (default YAPP.IN under the YAPP path)\n"
    "without the console: the screen's lines go to standard output, a failure to\n"
    "standard error.\n"
    "\n";
constexpr char kHelpTail[] =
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
    "  73  the decoded file cannot be created or was decoded earlier in the run,\n"
    "      or the capture is a work file\n"
    "  74  the disk is full, or a read, write, rename or erase failed (standard\n"
    "      output too)\n"
    "With --diagnose, 0 when the capture decodes as it is and 65 when it does not.\n"
    "A failed decode names each damage that explains it on standard error\n"
    "(\"vornc: YAPP.IN: damage: lf-after-cr: ...\"). --repair stops with 65, writing\n"
    "nothing, when it finds nothing it can undo or its repair does not check.\n"
    "\n"
    "See vornc(1) and vorn.cfg(5).\n";

// Picks the decoder's entry in the shared option tables; the parser and the name that opens this
// program's error lines both follow from it.
constexpr frontend::options::Program kProgram = frontend::options::Program::Decoder;
constexpr std::string_view kName = frontend::options::facts(kProgram).name;

namespace command_line = frontend::command_line;
namespace console = platform::console;
namespace config = frontend::config;
namespace file_prompt = frontend::file_prompt;
namespace help_screens = frontend::help_screens;
namespace options = frontend::options;
namespace run_end = frontend::run_end;
namespace work_files = yapp::work_files;
using run_end::End;
using run_end::FatalStop;
using run_end::Outcome;

using options::Id;

// The two limits are declared in separate headers, so changing one alone stops the build here
// instead of letting the option table and the follower disagree.
static_assert(options::kMaxIdleSeconds == static_cast<uint32_t>(follow::kMaxIdleSeconds));

// What the command line asked for. An empty optional means "not given", and decode_batch fills in
// the defaults, because the default capture name depends on a path known only once the
// configuration is read.
struct Options {
  std::optional<Mode> mode;
  bool all = false;
  bool follow = false;
  std::optional<uint32_t> idle_seconds;
  bool diagnose = false;
  bool repair = false;
  command_line::ConfigFile config_file;
  std::optional<std::string> capture;
};

// Takes one letter or the word "auto", in either case. Anything else, the empty text included,
// gives nothing, which the caller reports as an invalid value.
std::optional<Mode> mode_of(std::string_view text) {
  // The size is tested first, so the four indexes are in range. Setting bit 0x20 folds ASCII case:
  // 'A' (0x41) and 'a' (0x61) both give 0x61, and no other byte does.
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

// The capture of a batch run, decoded as the interactive run would after the
// same answers.
End decode_batch(console::Console& console, const Options& options,
                 const command_line::Streams& streams, std::vector<std::string>& damage_lines,
                 std::string& capture_name) {
  // Read before the decoder is made, since yapp_path supplies the directory of the default
  // capture.
  const config::DecoderConfig config =
      config::read_decoder_config(console, options.config_file.name);
  Decoder decoder = make_decoder(
      config, options.capture.value_or(work_files::under(config.yapp_path, work_files::kCapture)));
  // Declared at function level, not inside the if: the decoder keeps a plain pointer to it, which
  // must stay valid through the decode calls below.
  std::optional<follow::Follow> following;
  if (options.follow) {
    following.emplace(
        streams.out, streams.out_is_terminal,
        std::chrono::seconds(options.idle_seconds.value_or(follow::kDefaultIdleSeconds)));
    decoder.follow = &*following;
    // The result is dropped because the existence test that follows decides, so a capture that is
    // still absent ends in the same message with or without --follow.
    static_cast<void>(following->await_file(decoder.capture_name));
  }
  if (!file_prompt::find_existing(decoder.capture_name)) {
    return FatalStop{"File   *" + decoder.capture_name + "*   not found !", Outcome::NoInput,
                     decoder.capture_name};
  }
  decoder.mode = options.mode.value_or(Mode::Auto);
  // Must be set before decoding: with it, damage lines are collected in decoder.damage_lines
  // instead of being shown on the console or added to the fatal stop.
  decoder.from_script = true;
  // Returns before damage_lines and capture_name are filled. The diagnosis writes its findings to
  // the console itself, so the caller's loop has nothing left to repeat.
  if (options.diagnose) return damage::diagnose(console, decoder);
  const End end = options.repair ? damage::decode_with_repair(console, decoder)
                                 : decode_transfers(console, decoder, options.all);
  decoder.counter.show_as_it_stands(console);
  // Copied out because the decoder ends with this function, while the caller prints these lines
  // only after the batch run is over.
  damage_lines = decoder.damage_lines;
  capture_name = decoder.capture_name;
  return end;
}

}  // namespace

// The checks run in a fixed order and the first that fails gives the exit code, so their order
// decides which message a command line with several mistakes gets.
int run_command_line(int argc, char** argv, const command_line::Streams& streams,
                     const std::function<int(std::string_view config_file)>& interactive) {
  const std::string repairable = damage::repairable_tokens();
  command_line::Parser parser(kProgram,
                              {kHelpHead, kHelpTail, help_screens::kDecoderVersion, repairable},
                              argc, argv, streams);
  Options options;
  while (const auto taken = parser.next()) {
    // A value here is an exit code that ends the program at once; nothing means the loop goes on
    // with this option.
    if (const auto done = parser.common_option(*taken, options.config_file)) return *done;
    switch (taken->id) {
      case Id::Mode:
        options.mode = mode_of(taken->value);
        if (!options.mode) return parser.invalid_value(*taken);
        break;
      case Id::Idle:
        options.idle_seconds = parser.number(*taken);
        if (!options.idle_seconds) return parser.invalid_value(*taken);
        break;
      // Options without a value of their own need no work here; they are asked for by given()
      // after the loop.
      default:
        break;
    }
  }
  options.all = parser.given(Id::All);
  options.follow = parser.given(Id::Follow);
  options.diagnose = parser.given(Id::Diagnose);
  options.repair = parser.given(Id::Repair);
  if (const auto broken = parser.check_needs()) return *broken;
  const int first = parser.operand_index();
  // The operands run from first to argc: with argc 4 and first 2 there are two, which is refused;
  // first equal to argc means none, and the default capture applies.
  if (argc - first > 1) return parser.usage_error("too many operands: one capture at a time");
  if (first < argc) {
    const std::string_view typed = argv[first];
    // An empty operand is an error and does not fall back to the default capture.
    if (typed.empty()) return parser.usage_error("empty capture name");
    const auto capture = command_line::dos_text(typed);
    if (!capture) return parser.usage_error(command_line::no_dos_name(typed));
    // Only the last component is a pattern or a backup: a directory on the
    // way may be called anything ("old.bak.d/YAPP.IN").
    const std::string last = platform::dos_names::split(*capture).name;
    if (file_prompt::refused_capture_name(last) || last.find('?') != std::string::npos) {
      return parser.usage_error(command_line::quoted(typed) +
                                " is no capture: names with * ? or .BAK are not taken");
    }
    options.capture = *capture;
  }
  if (const auto missing = command_line::check_config_file(streams, kName, options.config_file)) {
    return *missing;
  }
  if (const auto broken = parser.check_exclusions()) return *broken;
  // "vornc --config FILE" still runs full-screen, while "vornc -m c" is a batch run on the default
  // capture.
  if (!options.capture && !parser.given_other_than(Id::Config)) {
    return interactive(options.config_file.name);
  }
  std::vector<std::string> damage_lines;
  std::string capture_name;
  // The lambda fills both locals by reference during the call, so they are ready for the loop
  // below; the lines printed there leave the status unchanged.
  const int status = command_line::run_batch(streams, kName, [&](console::Console& console) {
    return decode_batch(console, options, streams, damage_lines, capture_name);
  });
  // Below the line of the end they explain.
  for (const std::string& line : damage_lines) {
    // The name is held in code page 437 and converted to UTF-8 for output. Each line already
    // begins with "damage: ", so only the program and capture names are put in front.
    streams.err(std::string(kName) + ": " +
                command_line::printable(platform::cp437::to_utf8(capture_name)) + ": " + line +
                "\n");
  }
  return status;
}

}  // namespace decoder
