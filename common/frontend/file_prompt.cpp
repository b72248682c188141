/*
 * Asks the user for the capture file to decode or the file to send, and asks again until a usable
 * one is named. Each round is one pass that clears the screen, reads the configuration anew and
 * prompts; a pass that gives nothing, after help, a refused name or a file not found, simply leads
 * to the next. The caller's config therefore holds what the last pass read. The program can also
 * be ended from here, by a device name given as the file to send or by ESC after a directory
 * listing.
 */
#include "frontend/file_prompt.h"

#include <cstdint>
#include <optional>

#include "frontend/help_screens.h"
#include "frontend/run_end.h"
#include "platform/files/routines.h"

namespace frontend::file_prompt {

namespace console = platform::console;
namespace dosfs = platform::dosfs;
namespace keys = platform::keys;
using platform::DosError;
using platform::failed;
using platform::routines::wait_for_key;

namespace {

constexpr int kPromptRow = 9;
// The decoder's prompt is 23 characters long and starts in column 1, so the name begins in column
// 24.
constexpr int kNameColumn = 24;
constexpr size_t kMaxLine = 255;
constexpr std::string_view kDecoderPrompt = "File to process [or?]: ";
constexpr std::string_view kEncoderPrompt = "File to send [?=help]: ";
constexpr std::string_view kPause = "....Press enter to continue....";
constexpr std::string_view kClosingQuestion =
    "....Press enter to continue.... OR ....ESC to stop program....";

// A listing pauses once, after this many rows of names.
constexpr uint16_t kRowsBeforePause = 20;
// Five names fit a row, in steps of 16 across 80 columns, so the pause comes after 100 names.
constexpr uint16_t kColumnStep = 16;
constexpr uint16_t kRowWidth = 80;

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// Keys other than the one awaited are read and dropped.
void wait_for_one_of(console::Console& console, uint8_t key) {
  while (wait_for_key(console) != key) {
  }
}

// The default shows behind the prompt until the first key, which then starts
// the line input on the cleared row.
std::string read_capture_name(console::Console& console, std::string_view default_name) {
  console.go_to(1, kPromptRow);
  console.write(kDecoderPrompt);
  console.write(default_name);
  // Back to where the default begins, so that clearing to the end of the line removes the default
  // and leaves the prompt.
  console.go_to(kNameColumn, kPromptRow);
  console.wait_until_key_pressed();
  console.clear_to_end_of_line();
  std::string name = console.read_line(kMaxLine);
  // Enter on an empty line still takes the default, although it has been wiped from the screen by
  // then.
  if (name.empty()) name = default_name;
  return name;
}

std::optional<std::string> decoder_pass(console::Console& console, config::DecoderConfig& config,
                                        std::string_view config_file) {
  console.clear_screen();
  help_screens::show_decoder_banner(console);
  config = config::read_decoder_config(console, config_file);
  // The configured path is empty or ends with a backslash, so the default name can be appended
  // directly.
  const std::string name =
      read_capture_name(console, config.yapp_path + std::string(kDefaultCaptureName));
  // Nothing is told here: the next pass clears the screen and prompts again.
  if (refused_capture_name(name)) return std::nullopt;
  console.go_to(kNameColumn, kPromptRow);
  console.write_line(name);
  // Checked before the search, so a name with a '?' anywhere gives the help and is never looked
  // up.
  if (contains(name, "?")) {
    help_screens::show_decoder_help(console);
    return std::nullopt;
  }
  if (find_existing(name)) return name;
  not_found_dialogue(console, name);
  return std::nullopt;
}

std::optional<ChosenFile> encoder_pass(
    console::Console& console, config::EncoderConfig& config,
    const std::function<void(const config::EncoderConfig&)>& own_step,
    std::string_view config_file) {
  console.clear_screen();
  help_screens::show_encoder_banner(console);
  config = config::read_encoder_config(console, config_file);
  // Runs on every pass, after the configuration is read and before the prompt, so it sees the
  // settings of this pass.
  own_step(config);
  console.write(kEncoderPrompt);
  std::string name = console.read_line(kMaxLine);
  // Emptied first, so a name holding both '*' and '?' shows no help and just starts a new pass.
  if (contains(name, "*")) name.clear();
  if (contains(name, "?")) help_screens::show_encoder_help(console);
  // Only an empty name or a lone '?' ends the pass here; a longer name with a '?' shows the help
  // and then goes on to the search.
  if (name.empty() || name == "?") return std::nullopt;
  // No search finds a name Windows keeps for a device (CON, COM1) in every
  // directory: it is told here as what it is, not as a file not found.
  if (dosfs::is_device(name)) {
    run_end::end_program(
        run_end::FatalStop{not_a_file_to_send(name), run_end::Outcome::NoInput, name});
  }
  if (auto record = find_existing(name)) return ChosenFile{name, *record};
  not_found_dialogue(console, name);
  return std::nullopt;
}

// Column counter 0 writes at the cursor, which stands at column 1 of a fresh
// row; the others go to their column of the remembered row.
void write_entry(console::Console& console, std::string_view name, uint16_t column,
                 int remembered_row) {
  if (column != 0) console.go_to(column, remembered_row);
  console.write(name);
}

void pause_listing(console::Console& console) {
  console.end_line();
  console.write_line(kPause);
  wait_for_one_of(console, keys::kEnter);
}

void ask_closing_question(console::Console& console) {
  console.end_line();
  console.end_line();
  console.end_line();
  console.write_line(kClosingQuestion);
  for (;;) {
    const uint8_t key = wait_for_key(console);
    if (key == keys::kEsc) run_end::end_program(run_end::Finished{});
    if (key == keys::kEnter) return;
  }
}

}  // namespace

bool refused_capture_name(std::string_view name) {
  // The extension is looked for anywhere in the name and in these two spellings only: "LOG.bak1"
  // is refused, "LOG.Bak" is not.
  return contains(name, "*") || contains(name, ".bak") || contains(name, ".BAK");
}

std::string not_a_file_to_send(std::string_view name) {
  return "File to send is not a file: " + std::string(name);
}

std::optional<dosfs::SearchRecord> find_existing(std::string_view name) {
  dosfs::Search search;
  // Searches for entries of any kind, so that a directory of that name is found and can be turned
  // away below. Only the first match is looked at.
  if (failed(search.first_match(name, dosfs::kAnyEntry))) return std::nullopt;
  if (search.record().attributes == dosfs::kDirectory) return std::nullopt;
  return search.record();
}

std::string choose_capture_file(console::Console& console, config::DecoderConfig& config,
                                std::string_view config_file) {
  for (;;) {
    if (auto name = decoder_pass(console, config, config_file)) return *name;
  }
}

ChosenFile choose_file_to_send(console::Console& console, config::EncoderConfig& config,
                               const std::function<void(const config::EncoderConfig&)>& own_step,
                               std::string_view config_file) {
  for (;;) {
    if (auto chosen = encoder_pass(console, config, own_step, config_file)) return *chosen;
  }
}

void not_found_dialogue(console::Console& console, std::string_view name) {
  console.end_line();
  console.write("File   *");
  console.write(name);
  console.write_line("*   not found !");
  console.end_line();
  console.write("ENTER to retry --- OR --- Dir_mask for directory : ");
  const std::string mask = console.read_line(kMaxLine);
  console.end_line();
  // An empty answer is the retry: returning lets the caller's loop begin its next pass.
  if (!mask.empty()) directory_browser(console, mask);
}

void directory_browser(console::Console& console, std::string_view mask) {
  int remembered_row = console.row();
  uint16_t column = 0;
  uint16_t rows = 0;
  dosfs::Search search;
  DosError status = search.first_match(mask, dosfs::kPlainFiles);
  // A mask that matches nothing skips the loop, and the closing question follows at once.
  while (!failed(status)) {
    write_entry(console, search.name(), column, remembered_row);
    column += kColumnStep;
    // The fifth name stands at column 64, and the step after it gives 80: the row is full and the
    // counter starts again at 0.
    if (column == kRowWidth) {
      column = 0;
      ++rows;
      console.end_line();
      // Read back from the console after the line has ended, because the later names of the new
      // row are placed by this number.
      remembered_row = console.row();
    }
    // The test on column is what makes the pause happen once: rows stays 20 while the next names,
    // 101 to 104, are written, and each of them would pause again without it.
    if (rows == kRowsBeforePause && column == 0) pause_listing(console);
    status = search.next_match();
  }
  ask_closing_question(console);
}

}  // namespace frontend::file_prompt
