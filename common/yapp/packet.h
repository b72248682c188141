// The YAPP packets, as pure functions on bytes.
//
// Header packet: SOH, L (bytes that follow), name, NUL, size in decimal, NUL;
// in a YappC header (FBB, LinBPQ) the file's DOS date and time as 8 hex digits
// and a NUL follow.
// Data packet: STX, N (0 means 256), N bytes, [YappC: sum of the bytes mod 256].
// End-of-file packet: ETX, 0x01.
// Resume request: ACK 0x01 NAK K 'R' NUL, count in decimal, NUL 'C' NUL, where
// K is the number of bytes after it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace yapp::packet {

inline constexpr uint8_t kNul = 0x00;
inline constexpr uint8_t kSoh = 0x01;
inline constexpr uint8_t kStx = 0x02;
inline constexpr uint8_t kEtx = 0x03;
inline constexpr uint8_t kEndOfFileSecond = 0x01;  // the end-of-file packet is ETX 0x01
inline constexpr uint8_t kAck = 0x06;
inline constexpr uint8_t kNak = 0x15;

inline constexpr size_t kMaxData = 256;
inline constexpr size_t kMaxDataPacket = kMaxData + 2;       // without a checksum byte
inline constexpr size_t kMaxYappCDataPacket = kMaxData + 3;  // with one

// The L + 2 bytes of a header packet. With `dos_date_time` (the DOS date in
// the high 16 bits, the time in the low 16) the header carries it as a third
// field, which is how a YappC receiver knows the sender's packets will carry
// checksums. The name is cut so that L stays within one byte; entry names
// are far shorter.
std::vector<uint8_t> make_header(std::string_view entry_name, uint32_t size,
                                 std::optional<uint32_t> dos_date_time = std::nullopt);

// Whether the SOH at `p` starts a header packet that lies wholly within
// `bytes`, holds one to three NULs and no other byte below 0x20, and is
// followed by an STX. False for any p that does not hold an SOH.
bool is_header_candidate(std::span<const uint8_t> bytes, size_t p);

// The same test for the header of an empty file, which a BBS follows with the
// end-of-file packet at once: ETX 0x01 after the header instead of an STX,
// both within `bytes`. Only a size of 0 makes such a candidate the header.
bool is_empty_file_header_candidate(std::span<const uint8_t> bytes, size_t p);

struct HeaderFields {
  std::string name;       // as carried, directory part included
  std::string size_text;  // empty when the name field used up the packet
  // The bytes after the size field's NUL up to the next byte below 0x20 or
  // the packet's end: a YappC header's date and time. Empty when none.
  std::string date_text;
  size_t end = 0;  // position of the first byte after the packet
};

// The fields of a header at `p` that passed is_header_candidate.
HeaderFields header_fields(std::span<const uint8_t> bytes, size_t p);

// Decimal with optional blanks before and a sign, or $ and hexadecimal taken
// as a 32-bit pattern; nothing when the text is anything else or out of range.
std::optional<int32_t> convert_size(std::string_view text);

// The 32 bits of a header's date text of exactly 8 hexadecimal digits (upper
// or lower case): the DOS date high, the time low. Nothing for any other text;
// whether the bits name a real time is dos_time's to say.
std::optional<uint32_t> convert_date(std::string_view text);

// Frames `data` (1 to 256 bytes) as a plain data packet into `out`, which must
// hold data.size() + 2 bytes; data may be out.subspan(2), so a packet is built
// in place behind its two leading bytes. Returns the packet's length.
size_t make_data_packet(std::span<const uint8_t> data, std::span<uint8_t> out);

// The same with the YappC checksum after the data: `out` must hold
// data.size() + 3 bytes. Returns the packet's length.
size_t make_yappc_data_packet(std::span<const uint8_t> data, std::span<uint8_t> out);

// The sum of the bytes modulo 256.
uint8_t yappc_checksum(std::span<const uint8_t> data);

std::array<uint8_t, 2> make_end_of_file();

// The 9 + d bytes of a resume request for `received` bytes (0 or more).
std::vector<uint8_t> make_resume_request(int64_t received);

// The count a resume request asks for, when `bytes` are exactly the request
// make_resume_request gives for it (no leading zeros, no bytes after it);
// nothing for anything else.
std::optional<int64_t> parse_resume_request(std::span<const uint8_t> bytes);

}  // namespace yapp::packet
