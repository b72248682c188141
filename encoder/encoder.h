// The vornt program: from a chosen file to the three files the terminal sends
// for a YAPP upload: the send request "YAPP.SND", the header packet
// "YAPP.HEA" and the data packets "YAPP.OUT", all under the YAPP path.
// encoder.cpp is the hub: it owns the sequence of a run and every way it
// ends; send_files.cpp builds the header and data files and returns.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "frontend/block_counter.h"
#include "frontend/config.h"
#include "frontend/run_end.h"
#include "platform/console/console.h"
#include "platform/files/dosfs.h"

namespace encoder {

// The largest size a YAPP header can announce: the receiving side reads it as
// a 32-bit signed number.
inline constexpr uint64_t kMaxFileSize = 2147483647;

// The longest description the prompt takes.
inline constexpr size_t kMaxDescription = 255;

// A write to the data file that failed: the block counter's mark it was given,
// and its error (None for a full disk).
struct WriteFailure {
  uint64_t mark = 0;
  platform::DosError error = platform::DosError::None;
};

struct Encoder {
  frontend::config::EncoderConfig config;
  std::string typed_name;                // as the operator typed it; the file is opened under it
  platform::dosfs::SearchRecord record;  // the entry found for it: its name is the one sent
  std::string description;
  bool description_given = false;  // a run from a script: the description is not asked for
  // A name to open already found to be none of the work files, by a run from
  // a script before it removed the old send request.
  std::string not_a_work_file;
  uint64_t bytes_sent = 0;  // data bytes read from the file and sent so far
  frontend::block_counter::BlockCounter counter;
  std::optional<WriteFailure> write_failure;  // the first write to the data file that failed
  // For a Telnet port: the bytes read that the packet sent left for the next
  // (fewer than a block), and the steps of the blocks line, counted by the
  // check of the file before anything is written.
  std::vector<uint8_t> carry;
  uint64_t telnet_steps = 0;
  // The files this run made that are not yet a complete set under their
  // names: the part files, and the header file once named until the data
  // file is too. Every stop erases them, and so does a signal that ends the
  // run.
  std::vector<std::string> unfinished;
};

// The whole program on a console; gives the exit code. `config_file` is the
// configuration read at every selection pass.
int run(platform::console::Console& console, std::string_view config_file);
int run(platform::console::Console& console);

// Removes the send request left from an earlier run: the step of each
// selection pass that is the encoder's own. The old header and data file go
// only once a file to send is accepted (write_send_files), so that a work
// file typed at the prompt is refused and kept.
void remove_old_send_request(const frontend::config::EncoderConfig& config);

// Whether `name` names one of the files this run writes under the YAPP path
// (YAPP.SND, YAPP.HEA, YAPP.OUT): sending it would destroy it while it is read.
bool is_work_file(const frontend::config::EncoderConfig& config, std::string_view name);
// The fatal stop "File to send is a work file: " and the name.
frontend::run_end::End work_file_refused(std::string_view typed_name);
// The fatal stop "File to send is not a file: " and the name, for a name that
// reaches a device (CON, COM1, /dev/null) or a FIFO: read, it would wait for
// bytes or never end.
frontend::run_end::End not_a_file_refused(std::string_view typed_name);

// Everything after the file has been chosen: the file refused when it is too
// big or a work file; the description; an old header and data file removed,
// so that a new send request never stands beside them; the send request,
// then the header and data files, ending with "OK !". Gives how the run
// ended; a stop leaves the send request and none of the other files.
frontend::run_end::End write_send_files(platform::console::Console& console, Encoder& encoder);

}  // namespace encoder
