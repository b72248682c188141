// The configuration file "VORN.CFG" in the current directory: where the YAPP
// work files lie, where the decoder puts the decoded file, the encoder's BBS
// send command, whether it asks for a description, its block size, whether
// it sends YappC and whether it sends to a Telnet BBS port. The file is optional; every read starts
// from the defaults.
//
// File format: a line whose first character is ";" is a comment, an empty line
// is ignored, every other line is counted. Counted lines give the entries in
// order: the first counted line always gives entry 1 (the YAPP path, its first
// word); for entries 2 (decoded-file path, whole line), 3 (send command, whole
// line), 4 (description switch, off when the line holds "NO" or "no"), 5
// (block size, the line's word: 1 to 256), 6 (YappC switch, on when the
// line holds "YAPPC" in any case) and 7 (Telnet switch, on when the line
// holds "TELNET" in any case, and forced when it also holds "FORCE"), a line
// beginning with a space is passed over. Lines after the last entry a program
// reads are not read: the decoder reads 2 entries, the encoder 7, so a file
// of four entries means to the encoder what it always did.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console/console.h"
#include "yapp/packet.h"

namespace frontend::config {

inline constexpr std::string_view kFileName = "VORN.CFG";
inline constexpr std::string_view kDefaultSendCommand = "YPUT";
// The data bytes of a packet the encoder sends full: 1 to YAPP's 256.
inline constexpr size_t kMaxBlockSize = yapp::packet::kMaxData;
inline constexpr size_t kDefaultBlockSize = kMaxBlockSize;
// The largest block a Telnet BBS port passes: LinBPQ's removes 0xFF, the
// length byte of 255, with the byte after it.
inline constexpr size_t kMaxTelnetBlockSize = 254;

// The entries as the file gives them, before any path is tested.
struct Entries {
  std::string yapp_path;
  std::string decoded_path;
  std::string send_command{kDefaultSendCommand};
  bool description = true;
  // Entries 5 and 6 when the file gives them: the block size line's word, and
  // the YappC switch.
  std::optional<std::string> block_size{};
  std::optional<bool> yappc{};
  // Entry 7: the Telnet switch, and whether it is forced.
  struct Telnet {
    bool on = false;
    bool forced = false;
  };
  std::optional<Telnet> telnet{};
};

// The last entry each program reads.
inline constexpr int kDecoderLastEntry = 2;
inline constexpr int kEncoderLastEntry = 7;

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

// A block size as entry 5 gives it: what -b takes (options.h), decimal
// digits only, 1 to 256; nothing for any other text.
std::optional<size_t> block_size_of(std::string_view text);

// Whether an entry 6 line switches YappC on: it holds "YAPPC" in any case.
bool switches_yappc_on(std::string_view line);

// Entry 7 as its line gives it: on when it holds "TELNET" in any case, forced
// when it holds "FORCE" as well.
Entries::Telnet telnet_of(std::string_view line);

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
  size_t block_size = kDefaultBlockSize;  // data bytes of a full packet, 1 to 256
  bool yappc = false;                     // a dated header and a checksum in every data packet
  // For a Telnet BBS port: packets it passes unchanged, at most
  // kMaxTelnetBlockSize bytes, a LF after the header and data files, and
  // the file refused when the port would change it, unless forced.
  bool telnet = false;
  bool telnet_forced = false;
};

// What a run from a script sets on its command line in place of the file's
// entries; the lines shown then tell what the run does.
struct EncoderOverrides {
  std::optional<bool> description;
  std::optional<size_t> block_size;
  std::optional<bool> yappc;
  std::optional<bool> telnet{};
  std::optional<bool> telnet_forced{};
};

// Read the file, show "Reading VORN.CFG....." when it could be opened, then
// test and show each configured path in turn ("Not found, using current!" and
// an empty path when the directory is missing); the encoder also shows its send
// command and switch, and its block size and YappC switch when the file gives
// them or `overrides` sets them (a block size entry that is none shows "Not a
// block size, using 256!"), and its Telnet switch likewise; for a Telnet port
// the block size is at most kMaxTelnetBlockSize, and its line is shown. Every shown line is ended,
// and the current directory is left as it was found. A failure while reading the open file or
// returning to the current directory is a run-time error stop.
// `file` is the configuration file, "VORN.CFG" in the current directory unless
// the command line names another.
DecoderConfig read_decoder_config(platform::console::Console& console,
                                  std::string_view file = kFileName);
EncoderConfig read_encoder_config(platform::console::Console& console,
                                  std::string_view file = kFileName,
                                  const EncoderOverrides& overrides = {});

// What the last read of the file looked for: the current directory then, the
// name it was given, and whether that file could be opened. Nothing before
// the first read. For the window that stays to be read, which names it.
struct FileRead {
  std::string directory;  // "C:\home\op"
  std::string name;       // as given: "VORN.CFG", or the name --config gave
  bool opened = false;
};
const std::optional<FileRead>& last_read();

}  // namespace frontend::config
