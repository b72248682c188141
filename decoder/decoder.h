// The vornc program: from a chosen capture file to the decoded file, with the
// break, resume and join files of a broken YappC transfer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "frontend/command_line.h"
#include "frontend/program_names.h"

namespace decoder {

using namespace frontend::program_names;

// The header search reads 2000 bytes, the join step copies 2001 at a time, a
// data packet takes at most 257.
inline constexpr size_t kPacketBufferSize = 2001;

struct Decoder {
  std::string yapp_path;     // path prefix of the work files: empty or ending in a backslash
  std::string decoded_path;  // path prefix of the decoded file
  std::string capture_name;  // as chosen; the messages and the backup name use it
  std::optional<dosfs::Located> capture;  // the capture, found once, for telling other names apart
  int checksum_bytes = 1;  // bytes after the data of a packet: 1 in modes C and J, 0 in mode S
  bool join = false;
  std::array<uint8_t, kPacketBufferSize> buffer{};
  std::string decoded_name;
  int32_t announced_length = 0;
  int64_t counted_length = 0;
  block_counter::BlockCounter counter;  // in join mode it goes on from the blocks joined
};

// How a run that went through ended: the decoded file holds the announced
// length, or more than it ("File size is too BIG"). Every other end is a stop.
enum class Verdict : uint8_t { Complete, TooBig };

// The whole program on a console; gives the exit code.
// `config_file` is the configuration read at every selection pass.
int run(console::Console& console, std::string_view config_file);
int run(console::Console& console);

// Everything after the capture file has been chosen: the mode question, the
// header, the decoding, the verdict and the files of a break or a join.
Verdict decode_capture(console::Console& console, Decoder& decoder);

// The mode as the answer to the mode question gives it: 'C', 'S' or 'J'.
void set_mode(Decoder& decoder, char mode);

// Everything after the mode question, for a mode already set.
Verdict decode_in_mode(console::Console& console, Decoder& decoder);

// vornc's command line: --help, --version and usage errors; with a capture or
// --mode a batch run; with neither, `interactive` runs the full-screen program
// with the configuration file to read. Gives the exit code.
int run_command_line(int argc, char** argv, const command_line::Streams& streams,
                     const std::function<int(std::string_view config_file)>& interactive);

}  // namespace decoder
