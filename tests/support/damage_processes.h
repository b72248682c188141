// The damage real software does to a download between the BBS and the
// capture file, each process a pure function on the byte stream made as that
// software makes it; and a clean transfer as a BBS sends it, for the
// processes to damage. For the tests and the fuzz targets; no GoogleTest.
//
// The tty processes follow the Linux line discipline (n_tty) byte for byte,
// which tests/support/damage_processes_posix_test.cpp checks against a real pty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/packets.h"

namespace test::damage_processes {

// ---- The line discipline's input side (bytes arriving at a tty, read by
// the capturing program), non-canonical, no signals, no echo ----

struct TtyInput {
  bool istrip = false;  // the high bit cleared, first of all
  bool ixon = false;    // 0x11 (START) and 0x13 (STOP) taken as flow control
  bool igncr = false;   // CR dropped
  bool icrnl = false;   // CR to LF (when not dropped)
  bool inlcr = false;   // LF to CR
  bool parmrk = false;  // 0xFF read as 0xFF 0xFF
};
Bytes tty_input(std::span<const uint8_t> in, const TtyInput& flags);

// ---- The output side (bytes written to a tty, read from its master) ----

struct TtyOutput {
  bool onlcr = false;  // LF written as CR LF
  bool ocrnl = false;  // CR written as LF (and that LF not expanded again)
  bool tab3 = false;   // a tab written as spaces to the next 8-column stop
};
Bytes tty_output(std::span<const uint8_t> in, const TtyOutput& flags);

// ---- A cooked tty: canonical input with the default editing characters
// (erase 0x7F, kill 0x15, word erase 0x17, literal next 0x16, end of file
// 0x04), no signals, no echo, no other input flag. The reader takes each
// line as it ends (LF, or ^D pushing a partial line) and stops at a ^D that
// ends an empty line; a line left unended at the end is never read. A line
// holds at most 4096 bytes: at that length each byte that arrives first
// removes the line's last byte. ----
Bytes cooked_tty(std::span<const uint8_t> in);

// ---- The other processes with their parameters ----

// A telnet client not in binary mode: CR LF read as LF, CR NUL as CR, the
// server's doubled 0xFF as one; 0xFF before another byte starts a telnet
// command, which is taken out (two bytes, three for WILL/WONT/DO/DONT,
// SB up to IAC SE). With `banner`, its lines before ("Trying ...") and after
// ("Connection closed by foreign host."), LF-ended as it prints them.
Bytes telnet_client(std::span<const uint8_t> in, bool banner);
// A telnet server or `nc` to one: 0xFF doubled (tty input parmrk alike).
Bytes ff_doubled(std::span<const uint8_t> in);
// Escape sequences as terminals' capture filters take them out: ESC [ with
// parameter and intermediate bytes up to a final byte 0x40 to 0x7E; ESC and
// any other one byte. An ESC at the end goes alone.
Bytes escapes_dropped(std::span<const uint8_t> in);
// minicom's capture file: CR, NUL, ^E, ^Z and escape sequences dropped.
Bytes minicom_capture(std::span<const uint8_t> in);
// C-Kermit's session log in text mode: CR, escape sequences, XON and XOFF
// dropped.
Bytes kermit_text_log(std::span<const uint8_t> in);
// tio --log-strip: escape sequences and every control byte but CR and LF
// (0x00 to 0x1F, 0x7F) stripped.
Bytes tio_log_strip(std::span<const uint8_t> in);
// `script`: the session through a tty with onlcr, between its LF-ended
// header ("Script started on ...") and footer ("Script done on ...") lines.
Bytes script_log(std::span<const uint8_t> in);
// A TNC's AUTOLF: LF after every CR.
Bytes lf_after_cr(std::span<const uint8_t> in);
// The capture opened at log-in: `bytes` bytes (at least) of CR-ended BBS lines
// before the stream.
Bytes header_late(std::span<const uint8_t> in, size_t bytes = 3000);
// The capture closed early: the first `keep` bytes.
Bytes ends_early(std::span<const uint8_t> in, size_t keep);

// ---- One table of the processes ----

using Apply = Bytes (*)(std::span<const uint8_t>);

struct Process {
  std::string_view name;
  // Whether the damage can be undone exactly from the damaged stream alone
  // (each byte it makes tells what it was made from).
  bool invertible;
  Apply apply;
};

// Every process of the list of damage real software makes, each with fixed
// parameters: ends-early keeps the first two thirds of the stream.
std::span<const Process> processes();
// The process of that name; nullptr when there is none.
const Process* find_process(std::string_view name);

// ---- A clean transfer ----

enum class Form { Standard, YappC };

struct Transfer {
  Bytes content;
  std::string name = "UP.ZIP";
  Form form = Form::Standard;
  // The header's third field: the DOS date high, the time low.
  std::optional<uint32_t> dos_date_time;
  size_t block_size = 256;  // 1 to 256
  std::string text_before;  // BBS text in the capture before the header
  std::string text_after;   // and after the end-of-file packet
};

// The capture of the download exactly as a BBS sends it: the text before,
// the header packet, the data packets (YappC: each with its checksum), the
// end-of-file packet, the text after.
Bytes clean_transfer(const Transfer& transfer);

// DOS date and time 2026-12-24 18:30:00, a date a YappC sender gives.
inline constexpr uint32_t kSampleDosDateTime =
    static_cast<uint32_t>(((2026 - 1980) << 9 | 12 << 5 | 24) << 16 | (18 << 11 | 30 << 5));

// Text content: CR LF lines with tabs between words, `n` bytes, fixed by
// `seed`.
Bytes text_content(size_t n, uint32_t seed = 1);
// Content in which every byte value occurs when n >= 256 (in order first,
// then varied), `n` bytes.
Bytes every_byte_content(size_t n, uint32_t seed = 1);

}  // namespace test::damage_processes
