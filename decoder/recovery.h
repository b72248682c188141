// The files of a broken transfer: the partial data "YAPP.BRK", the resume
// request "YAPP.ERR", the join of "YAPP.BRK" in front of a resumed download,
// and the backup name of a capture that has been dealt with.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/dosfs.h"

namespace decoder {

// The capture name up to and including the first "." of its file name part,
// followed by "BAK"; the name followed by ".BAK" when that part has no ".".
std::string backup_name(std::string_view capture_name);

// Gives the capture its backup name, erasing an older file of that name. The
// decoded file is never erased for it: when the backup name names the decoded
// file, the capture keeps its name.
void backup_rename(std::string_view capture_name, std::string_view decoded_name);

// Moves the decoded file to "YAPP.BRK" under the YAPP path (removing it again
// in standard mode, which cannot resume), writes the resume request for
// `counted_length` to "YAPP.ERR" in YappC mode, reports, and ends the program
// with exit code 0. Both files must be closed.
[[noreturn]] void break_report(platform::console::Console& console, std::string_view yapp_path,
                               int64_t counted_length, std::string_view decoded_name,
                               int checksum_bytes);

// The partial data file "YAPP.BRK" under the YAPP path, named as the search
// finds it, or nothing when there is none.
std::optional<std::string> find_partial_data(std::string_view yapp_path);

// Copies the partial data file to the decoded file through `buffer` and gives
// the number of bytes written; a fatal stop when no partial data was found,
// and the disk-full stop of the block decoding when the disk fills. The
// partial data and the resume request keep their bytes either way.
int64_t join_step(platform::console::Console& console, const std::optional<std::string>& partial,
                  std::span<uint8_t> buffer, platform::dosfs::File& decoded);

}  // namespace decoder
