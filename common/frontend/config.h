// The configuration file "VORN.CFG" in the current directory: where the YAPP
// work files lie, where the decoder puts the decoded file, the encoder's BBS
// send command and whether it asks for a description. The file is optional;
// every read starts from the defaults.
//
// File format: a line whose first character is ";" is a comment, an empty line
// is ignored, every other line is counted. Counted lines give the entries in
// order: the first counted line always gives entry 1 (the YAPP path, its first
// word); for entries 2 (decoded-file path, whole line), 3 (send command, whole
// line) and 4 (description switch, off when the line holds "NO" or "no"), a
// line beginning with a space is passed over. Lines after the last entry a
// program reads are not read.
#pragma once

#include <string>
#include <string_view>

#include "platform/console.h"

namespace frontend::config {

inline constexpr std::string_view kFileName = "VORN.CFG";
inline constexpr std::string_view kDefaultSendCommand = "YPUT";

// The entries as the file gives them, before any path is tested.
struct Entries {
  std::string yapp_path;
  std::string decoded_path;
  std::string send_command{kDefaultSendCommand};
  bool description = true;
};

// The last entry each program reads.
inline constexpr int kDecoderLastEntry = 2;
inline constexpr int kEncoderLastEntry = 4;

// Hands the lines of the file, in order, to the entries. No I/O.
class EntryReader {
 public:
  explicit EntryReader(int last_entry) : last_entry_(last_entry) {}

  // Gives `line` (at most 255 characters, without its end) to the first entry
  // not yet taken. True once the last entry has been taken: the caller reads no
  // further line.
  bool take(std::string_view line);
  bool done() const { return next_entry_ > last_entry_; }
  const Entries& entries() const { return entries_; }

 private:
  int last_entry_;
  int next_entry_ = 1;
  Entries entries_;
};

// The characters before the first space (only character 32 separates).
std::string_view word_of(std::string_view line);

// Path prefixes: empty (the current directory) or ending with a backslash,
// naming a directory that existed when it was tested.
struct DecoderConfig {
  std::string yapp_path;
  std::string decoded_path;
};

struct EncoderConfig {
  std::string yapp_path;
  std::string send_command{kDefaultSendCommand};
  bool description = true;
};

// Read the file, show "Reading VORN.CFG....." when it could be opened, then
// test and show each configured path in turn ("Not found, using current!" and
// an empty path when the directory is missing); the encoder also shows its send
// command and switch. Every shown line is ended, and the current directory is
// left as it was found. A failure while reading the open file or returning to
// the current directory is a run-time error stop.
// `file` is the configuration file, "VORN.CFG" in the current directory unless
// the command line names another.
DecoderConfig read_decoder_config(platform::console::Console& console,
                                  std::string_view file = kFileName);
EncoderConfig read_encoder_config(platform::console::Console& console,
                                  std::string_view file = kFileName);

}  // namespace frontend::config
