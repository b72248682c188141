// "YAPP.HEA" with the header packet and "YAPP.OUT" with the data packets and
// the end-of-file packet, with their progress lines.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "encoder/encoder.h"
#include "encoder/telnet_port.h"
#include "platform/console/console.h"

namespace encoder {

// The name the file to send is opened under: the typed name, or, when that
// holds a wildcard the search accepted, its directory part with the entry
// name that was found.
std::string name_to_open(std::string_view typed_name, std::string_view entry_name);

// Holds the signals that end the program back while it lives.
struct SignalsHeld {
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;
};

// How writing a file ended.
enum class SendEnd : uint8_t {
  Done,
  WriteFailed,  // fewer bytes written than given (encoder.write_failure for the data file)
  FileChanged,  // the file to send is not the size its entry announced
};

// The header file, under its part name (work_files::kHeaderPart): created (or
// the fatal stop "Unable to open file: Yapp.hea") and put among the
// encoder's unfinished files, its lines shown and the
// header packet written. In YappC the header carries the file's modification
// time (1980-01-01 00:00 when the host cannot tell it).
SendEnd write_header_file(platform::console::Console& console, Encoder& encoder);

// The data file, under its part name (work_files::kDataPart), among the
// unfinished files as the header file is: the lines, the
// packets of the configured block size (each with its checksum in YappC) with
// the block counter, and the tailer; closed when it returns Done.
SendEnd write_data_file(platform::console::Console& console, Encoder& encoder);

// What a Telnet port would change of the upload, each as the first place
// it would: of the header packet, and of the file to send.
struct TelnetCheck {
  std::optional<telnet_port::Change> header;
  std::optional<telnet_port::Change> file;
};

// Reads the file to send once through, as write_data_file will send it, and
// checks it and the header for bytes a Telnet port changes; counts the
// blocks line's steps into encoder.telnet_steps. Opening or reading the
// file is stop-on-failure.
TelnetCheck check_for_telnet_port(Encoder& encoder);

// The blocks line's label for a block size: "256 byte  blocks     : ", padded
// so that the total starts in column 24.
std::string blocks_label(size_t block_size);

// The mark of the end-of-file packet's write: the screen already shows the
// tailer line, so no count is to be drawn again.
inline constexpr uint64_t kTailerMark = UINT64_MAX;

}  // namespace encoder
