// The vornc program: from a chosen capture file to the decoded file, with the
// break, resume and join files of a broken YappC transfer. decoder.cpp is the
// hub: it owns the sequence of a run and every way it ends; the modules it
// calls find the header, decode the packets or make the recovery files and
// return.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "frontend/block_counter.h"
#include "frontend/config.h"
#include "frontend/run_end.h"
#include "platform/console/console.h"
#include "platform/files/dos_time.h"
#include "platform/files/dosfs.h"

namespace decoder {

namespace follow {
class Follow;
}  // namespace follow

// The header search reads 2000 bytes, the join step copies 2001 at a time, a
// data packet takes at most 257.
inline constexpr size_t kPacketBufferSize = 2001;

// The form of the capture, as the operator answers the mode question: C, S or
// J; or, in a run from a script, the form the capture shows.
enum class Mode : uint8_t {
  YappC,     // data packets with a checksum byte; a break leaves YAPP.BRK and YAPP.ERR
  Standard,  // plain data packets; a break has no resume
  Join,      // a resumed YappC transfer, decoded behind the partial data YAPP.BRK
  // Chosen by decode() from the capture before anything is shown: the form
  // whose packets follow one another, and the join when YAPP.BRK, YAPP.ERR
  // and the capture agree exactly.
  Auto,
};

// The bytes after the data of a packet: YappC's checksum, also in a join (and
// for an auto mode not yet chosen, which may become either).
constexpr size_t checksum_bytes(Mode mode) {
  return mode == Mode::Standard ? 0 : 1;
}

// Whether the packets carry a checksum byte: YappC and a join.
constexpr bool has_checksums(Mode mode) {
  return checksum_bytes(mode) == 1;
}

// Whether a break leaves the partial data YAPP.BRK and the resume request
// YAPP.ERR for a resumption: YappC and a join, not standard YAPP.
constexpr bool can_resume(Mode mode) {
  return has_checksums(mode);
}

// A write to the decoded file that failed: the block counter's mark it was
// given, and its error (None for a full disk).
struct WriteFailure {
  uint64_t mark = 0;
  platform::DosError error = platform::DosError::None;
};

// A file the run has decoded, found by its identity, so that no later transfer
// of the run replaces it under another name that reaches it.
struct DecodedFile {
  platform::dosfs::Located file;
  std::string name;  // as the run decoded it, for the line that names it
};

struct Decoder {
  std::string yapp_path;     // path prefix of the work files: empty or ending in a backslash
  std::string decoded_path;  // path prefix of the decoded file
  std::string capture_name;  // as chosen; the messages and the backup name use it
  Mode mode = Mode::YappC;
  bool from_script = false;  // the messages name options (-m j), not answers (J)
  std::optional<platform::dosfs::Located> capture;  // found once, for telling other names apart
  std::array<uint8_t, kPacketBufferSize> buffer{};
  std::string decoded_name;
  int32_t announced_length = 0;
  int64_t counted_length = 0;
  frontend::block_counter::BlockCounter counter;  // in join mode it goes on from the blocks joined
  std::optional<WriteFailure> write_failure;      // the first write to the decoded file that failed
  std::optional<platform::dos_time::DosDateTime>
      file_time;  // the header's date, for the decoded file

  // One transfer among several in a capture (transfers.h), or a capture
  // that is still being written (follow.h).
  uint64_t start = 0;                // the capture's offset where this transfer's bytes begin
  bool defer_backup = false;         // the caller gives the capture its backup name at the end
  bool backup_due = false;           // with defer_backup: this transfer's run would have given it
  bool backup_refused = false;       // ... or would not, its decoded file bearing it
  uint64_t end_position = 0;         // after the last packet, once a transfer decoded completely
  follow::Follow* follow = nullptr;  // the capture grows while it is decoded
  std::vector<DecodedFile> decoded_earlier;  // by the transfers before this one in the run

  // --repair: the copy of the capture with its damage undone, read in its
  // place, and what the repair did, for the line before "OK !".
  std::string read_name;
  std::string repaired;
  // A run from a script: the damage named after a failed decode, for
  // standard error.
  std::vector<std::string> damage_lines;
};

// The state of a run on `capture_name` with the paths of `config`, before the
// mode is known: the same for an interactive run and a run from a script.
Decoder make_decoder(const frontend::config::DecoderConfig& config, std::string capture_name);

// The whole program on a console; gives the exit code.
// `config_file` is the configuration read at every selection pass.
int run(platform::console::Console& console, std::string_view config_file);
int run(platform::console::Console& console);

// Everything after the capture file has been chosen: the mode question, then
// decode_transfers() without --all: decode() and the line that tells of
// further transfers in the capture.
frontend::run_end::End decode_capture(platform::console::Console& console, Decoder& decoder);

// Everything after the mode is known: the header (searched from
// decoder.start on), the decoding, the verdict and the files of a break or a
// join. Gives how the run ended.
frontend::run_end::End decode(platform::console::Console& console, Decoder& decoder);

// The ends of a decoding that failed on the capture's bytes, which the
// damage a terminal or TNC does may explain (damage_report.h).
bool is_decode_failure(const frontend::run_end::End& end);

}  // namespace decoder
