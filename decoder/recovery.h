// The files of a broken transfer: the partial data "YAPP.BRK", the resume
// request "YAPP.ERR", the join of "YAPP.BRK" in front of a resumed download,
// and the backup name of a capture that has been dealt with.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "decoder/decoder_state.h"
#include "platform/console/console.h"
#include "platform/process/program_end.h"

namespace decoder {

// The lines a break report begins with, also the note of a run from a script.
inline constexpr char kChecksumLine[] = "Checksum error!!    ->YAPP.ERR created";
inline constexpr char kLengthLine[] = "Length   error!!    ->Try again!";

// The capture name up to and including the first "." of its file name part,
// followed by "BAK"; the name followed by ".BAK" when that part has no ".".
std::string backup_name(std::string_view capture_name);

// Gives the capture its backup name, erasing an older file of that name. The
// decoded file is never erased for it: when the backup name names the decoded
// file, the capture keeps its name.
void backup_rename(const Decoder& decoder);

// True when backup_rename leaves the capture's name as it is: the capture
// bears its backup name already, or the decoded file bears it.
bool keeps_capture_name(const Decoder& decoder);

// The run-time error backup_rename would end in, known before anything is
// written: an older file under the backup name that cannot be erased (code 5
// "at erase"), or a backup name DOS cannot hold (code 5 "at rename").
// Nothing when the rename can be made.
std::optional<platform::program_end::RuntimeError> backup_rename_blocked(const Decoder& decoder);

// Moves the decoded file to "YAPP.BRK" under the YAPP path (removing it again
// in standard mode, which cannot resume), writes the resume request for the
// counted length to "YAPP.ERR" in YappC mode and shows the report's lines.
// Both files must be closed. The old YAPP.BRK and YAPP.ERR are replaced only
// by complete new ones: the request is written first, under a part name, and
// YAPP.BRK replaced in one step. False, with nothing changed and no line
// shown, when the disk took fewer bytes of the request than given; every
// other failure is a run-time error stop.
[[nodiscard]] bool break_report(platform::console::Console& console, const Decoder& decoder);

// The partial data file "YAPP.BRK" under the YAPP path, named as the search
// finds it, or nothing when there is none.
std::optional<std::string> find_partial_data(std::string_view yapp_path);

// The size of the saved part of a broken transfer that waits for its
// resumption: a non-empty file "YAPP.BRK" under the YAPP path. Nothing when
// there is none (an empty one saves nothing).
std::optional<uint64_t> waiting_saved_part(std::string_view yapp_path);

// Copies the partial data file, opened for reading before the decoded file
// was made, to the decoded file through the decoder's buffer and gives the
// number of bytes copied; a copy that the decoded file does not take whole
// ends early. The partial data and the resume request keep their bytes
// either way.
int64_t join_step(Decoder& decoder, platform::dosfs::File& partial, platform::dosfs::File& decoded);

}  // namespace decoder
