// "YAPP.HEA" with the header packet and "YAPP.OUT" with the data packets and
// the end-of-file packet, with their progress lines.
#pragma once

#include "encoder/encoder.h"
#include "platform/console.h"

namespace encoder {

// The name the file to send is opened under: the typed name, or, when that
// holds a wildcard the search accepted, its directory part with the entry
// name that was found.
std::string name_to_open(std::string_view typed_name, std::string_view entry_name);

// Writes both files and ends the program with "OK !"; a file that cannot be
// created or a full disk end in a fatal stop.
[[noreturn]] void write_header_and_data(platform::console::Console& console, Encoder& encoder);

}  // namespace encoder
