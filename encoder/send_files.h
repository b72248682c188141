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

// Writes both files and shows "OK !"; a file that cannot be created, a full
// disk or a file that changes while it is read end in a fatal stop.
void write_header_and_data(console::Console& console, Encoder& encoder);

}  // namespace encoder
