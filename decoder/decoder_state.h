// The state a vornc run shares between its steps: the hub (decoder.h) fills
// it and hands it down to the steps that find the header, decode the packets
// or make the recovery files, and the batch layer above the hub (transfers,
// follow, the damage report, the command line) sets its own part of it. The
// bottom of the decoder: of the decoder's own headers it includes mode.h only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "decoder/mode.h"
#include "frontend/block_counter.h"
#include "platform/files/dos_time.h"
#include "platform/files/dosfs.h"

namespace decoder {

// The header search reads 2000 bytes, the join step copies 2001 at a time, a
// data packet takes at most 257.
inline constexpr size_t kPacketBufferSize = 2001;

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

struct Decoder;

// A capture the terminal is still writing, as the decoding waits on it: the
// batch layer's follow::Follow, called through this so that the hub and its
// steps reach no header above them.
class GrowingCapture {
 public:
  // The header's bytes (and for -m auto the first packets) of the transfer
  // `decoder` decodes, from its header window on; its progress is shown from
  // now on.
  virtual void await_start(platform::dosfs::File& capture, const Decoder& decoder) = 0;
  // The same for a transfer that may begin at `start`, before there is a
  // decoder for it.
  virtual void await_header(platform::dosfs::File& capture, uint64_t start, Mode mode,
                            std::string_view capture_name) = 0;
  // From now on a read at the end of `capture` waits for more bytes.
  virtual void await_packets(platform::dosfs::File& capture) = 0;
  // The transfer's last progress line, ended.
  virtual void end_transfer() = 0;
  // True once the capture's name no longer reaches the file read (looked at
  // again now).
  virtual bool capture_gone() = 0;
  // True once the capture has ended by the idle time, its name still
  // reaching it then: it has stopped growing, as a capture not followed.
  virtual bool ended_by_idle() = 0;

 protected:
  ~GrowingCapture() = default;
};

struct Decoder {
  // The run's paths and names, and the form it reads: set before decode().
  std::string yapp_path;     // path prefix of the work files: empty or ending in a backslash
  std::string decoded_path;  // path prefix of the decoded file
  std::string capture_name;  // as chosen; the messages and the backup name use it
  Mode mode = Mode::YappC;
  std::optional<platform::dosfs::Located> capture;  // found once, for telling other names apart

  // The transfer, as the hub reads it from its header and counts it.
  std::array<uint8_t, kPacketBufferSize> buffer{};
  std::string decoded_name;
  int32_t announced_length = 0;
  int64_t counted_length = 0;
  frontend::block_counter::BlockCounter counter;  // in join mode it goes on from the blocks joined
  std::optional<WriteFailure> write_failure;      // the first write to the decoded file that failed
  std::optional<platform::dos_time::DosDateTime>
      file_time;                  // the header's date, for the decoded file
  bool joined_by_choice = false;  // -m auto found the capture to resume YAPP.BRK
  int64_t joined_length = 0;      // the bytes a join copied from YAPP.BRK

  // The batch layer's part, which the hub reads (and answers in end_position
  // and the backup's two flags). A run from a script: the messages name
  // options (-m j), not answers (J).
  bool from_script = false;
  // One transfer among several in a capture (transfers.h), or a capture
  // that is still being written (follow.h).
  uint64_t start = 0;  // the capture's offset where this transfer's bytes begin
  // Where the header search reads its 2000 bytes: `start`, or for a later
  // transfer the window, behind it, that holds its header.
  std::optional<uint64_t> header_window;
  bool defer_backup = false;         // the caller gives the capture its backup name at the end
  bool backup_due = false;           // with defer_backup: this transfer's run would have given it
  bool backup_refused = false;       // ... or would not, its decoded file bearing it
  uint64_t end_position = 0;         // after the last packet, once a transfer decoded completely
  GrowingCapture* follow = nullptr;  // the capture grows while it is decoded
  std::vector<DecodedFile> decoded_earlier;  // by the transfers before this one in the run
  // --repair: the copy of the capture with its damage undone, read in its
  // place, and what the repair did, for the line before "OK !".
  std::string read_name;
  std::string repaired;
  // A run from a script: the damage named after a failed decode, for
  // standard error.
  std::vector<std::string> damage_lines;
  // The full-screen run's offer of a repair in place of a break: asked once,
  // before the break report would make its files or give the capture its
  // backup name. When it says yes the hub makes neither, erases the part it
  // decoded, sets repair_taken and ends as a break, for its caller to decode
  // the repaired copy.
  std::function<bool()> offer_repair;
  bool repair_taken = false;
};

}  // namespace decoder
