// The vornt program: from a chosen file to the three files the terminal sends
// for a YAPP upload: the send request "YAPP.SND", the header packet
// "YAPP.HEA" and the data packets "YAPP.OUT", all under the YAPP path.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "frontend/program_names.h"

namespace encoder {

using namespace frontend::program_names;

// The largest size a YAPP header can announce: the receiving side reads it as
// a 32-bit signed number.
inline constexpr uint64_t kMaxFileSize = 2147483647;

// The longest description the prompt takes.
inline constexpr size_t kMaxDescription = 255;

struct Encoder {
  config::EncoderConfig config;
  std::string typed_name;      // as the operator typed it; the file is opened under it
  dosfs::SearchRecord record;  // the entry found for it: its name is the one sent
  std::string description;
  bool description_given = false;  // a run from a script: the description is not asked for
  std::array<uint8_t, yapp::packet::kMaxDataPacket> buffer{};
  uint64_t bytes_sent = 0;  // data bytes read from the file and sent so far
  block_counter::BlockCounter counter;
};

// The whole program on a console; gives the exit code. `config_file` is the
// configuration read at every selection pass.
int run(console::Console& console, std::string_view config_file);
int run(console::Console& console);

// Removes a send request left from an earlier run: the step of each selection
// pass that is the encoder's own.
void remove_old_send_request(const config::EncoderConfig& config);

// vornt's command line: --help, --version and usage errors; with a file to
// send a batch run; without one, `interactive` runs the full-screen program
// with the configuration file to read. Gives the exit code.
int run_command_line(int argc, char** argv, const command_line::Streams& streams,
                     const std::function<int(std::string_view config_file)>& interactive);

// Everything after the file has been chosen: the description, the send
// request, then the header and data files, ending with "OK !". Every failure
// is a stop.
void write_send_files(console::Console& console, Encoder& encoder);

}  // namespace encoder
