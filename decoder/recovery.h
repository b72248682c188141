// The files of a broken transfer: the partial data "YAPP.BRK", the resume
// request "YAPP.ERR", the join of "YAPP.BRK" in front of a resumed download,
// and the backup name of a capture that has been dealt with.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "decoder/decoder.h"

namespace decoder {

// The capture name up to and including the first "." of its file name part,
// followed by "BAK"; the name followed by ".BAK" when that part has no ".".
std::string backup_name(std::string_view capture_name);

// Gives the capture its backup name, erasing an older file of that name. The
// decoded file is never erased for it: when the backup name names the decoded
// file, the capture keeps its name.
void backup_rename(const Decoder& decoder);

// Moves the decoded file to "YAPP.BRK" under the YAPP path (removing it again
// in standard mode, which cannot resume), writes the resume request for the
// counted length to "YAPP.ERR" in YappC mode, reports, and ends the program
// with exit code 0. Both files must be closed.
[[noreturn]] void break_report(console::Console& console, const Decoder& decoder);

// The partial data file "YAPP.BRK" under the YAPP path, named as the search
// finds it, or nothing when there is none.
std::optional<std::string> find_partial_data(std::string_view yapp_path);

// Copies the partial data file to the decoded file through the decoder's
// buffer and gives the number of bytes copied; nothing when the disk filled.
// A fatal stop when no partial data was found. The partial data and the
// resume request keep their bytes either way.
std::optional<int64_t> join_step(console::Console& console, Decoder& decoder,
                                 const std::optional<std::string>& partial, dosfs::File& decoded);

}  // namespace decoder
