// The banners at the top of every selection pass and the help screens behind
// "?" at the file prompt, in code page 437.
#pragma once

#include <string_view>

#include "platform/console/console.h"

namespace frontend::help_screens {

// The versions the banners show, which --version gives too.
inline constexpr std::string_view kDecoderVersion = "1.3";
inline constexpr std::string_view kEncoderVersion = "2.1";

// Three boxed lines, each ended with end line, then one empty row. Called right
// after clear screen, so the banner takes rows 1 to 3 and row 4 stays empty.
void show_decoder_banner(platform::console::Console& console);
void show_encoder_banner(platform::console::Console& console);

// Clears the screen, writes the rows of the help text from row 1 and reads one
// line that is thrown away: only Enter leaves, other keys are echoed on the row
// below the text.
void show_decoder_help(platform::console::Console& console);
void show_encoder_help(platform::console::Console& console);

}  // namespace frontend::help_screens
