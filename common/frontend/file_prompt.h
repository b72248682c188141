// Choosing the file to work on: selection passes that redraw the screen
// (banner, configuration lines, prompt) until the operator names an existing
// file that is not a plain directory. A name that is not found leads to the
// not-found dialogue, from which the operator can list a directory with the
// directory browser, or leave the program with Esc there (exit code 0).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "frontend/config.h"
#include "platform/console/console.h"
#include "platform/files/dosfs.h"

namespace frontend::file_prompt {

inline constexpr std::string_view kDefaultCaptureName = "YAPP.IN";

// Decoder passes. Row 9 holds "File to process [or?]: " with the default
// capture name (the YAPP path and "YAPP.IN") shown behind it until the first
// key. Enter alone takes the default. A name holding "*", ".bak" or ".BAK" only
// redraws; one holding "?" shows the decoder's help first. Gives the capture
// file name; `config` holds the configuration of the latest pass, and the
// cursor stands at column 1 of row 10.
std::string choose_capture_file(platform::console::Console& console, config::DecoderConfig& config,
                                std::string_view config_file = config::kFileName);

struct ChosenFile {
  std::string typed_name;                // as typed: drive, directory and lower case allowed
  platform::dosfs::SearchRecord record;  // the first entry that matched it
};

// Encoder passes. After the configuration lines `own_step` runs with the
// configuration of the pass; then "File to send [?=help]: " at the cursor. A
// name holding "*" only redraws; one holding "?" shows the encoder's help, and
// unless it is just "?" it is then searched as a pattern. `config` holds the
// configuration of the latest pass; the cursor stands at column 1 of the row
// below the prompt.
ChosenFile choose_file_to_send(platform::console::Console& console, config::EncoderConfig& config,
                               const std::function<void(const config::EncoderConfig&)>& own_step,
                               std::string_view config_file = config::kFileName);

// The existence test of both programs: the first entry a search with mask 63
// finds (hidden and system files included), unless its attribute byte is
// exactly the plain directory's.
std::optional<platform::dosfs::SearchRecord> find_existing(std::string_view name);

// "File to send is not a file: " and the name, the stop of a file to send
// that reaches a device or a FIFO.
std::string not_a_file_to_send(std::string_view name);

// A name the decoder never takes as a capture: one holding "*" (a pattern),
// ".bak" or ".BAK" (a capture is renamed to a .BAK name once decoded).
bool refused_capture_name(std::string_view name);

// "File   *name*   not found !", then a directory mask is asked for; a
// non-empty mask runs the directory browser.
void not_found_dialogue(platform::console::Console& console, std::string_view name);

// Lists the plain files that match `mask` in five columns (1, 16, 32, 48, 64),
// pausing once after the 20th row until Enter, then asks the closing question:
// Enter returns, Esc ends the program with exit code 0.
void directory_browser(platform::console::Console& console, std::string_view mask);

}  // namespace frontend::file_prompt
