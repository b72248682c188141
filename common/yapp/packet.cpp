#include "yapp/packet.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace yapp::packet {
namespace {

constexpr uint8_t kFirstPrintable = 0x20;

void append(std::vector<uint8_t>& out, std::string_view text) {
  out.insert(out.end(), text.begin(), text.end());
}

// A field starts at `start`: a non-NUL byte there is its first character, a NUL
// there is passed over; then every byte of 0x20 or above up to `limit` is
// taken. Returns the position of the byte that ended the field.
size_t read_field(std::span<const uint8_t> bytes, size_t start, size_t limit, std::string& field) {
  size_t i = start;
  if (i < limit && bytes[i] != kNul) field += static_cast<char>(bytes[i]);
  // Steps on even when start is at the limit, so the result can lie past it; a caller has to
  // compare before it reads there.
  ++i;
  while (i < limit && bytes[i] >= kFirstPrintable) field += static_cast<char>(bytes[i++]);
  return i;
}

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

unsigned hex_value(char c) {
  if (c <= '9') return static_cast<unsigned>(c - '0');
  // Setting bit 0x20 folds upper case onto lower, so 'F' and 'f' both give 15. The character must
  // have passed is_hex_digit.
  return static_cast<unsigned>((c | 0x20) - 'a' + 10);
}

}  // namespace

std::vector<uint8_t> make_header(std::string_view entry_name, uint32_t size,
                                 std::optional<uint32_t> dos_date_time) {
  const std::string size_text = std::to_string(size);
  std::string date_text;
  if (dos_date_time) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (int shift = 28; shift >= 0; shift -= 4) date_text += kHex[(*dos_date_time >> shift) & 0xF];
  }
  const size_t fields = size_text.size() + 2 + (dos_date_time ? date_text.size() + 1 : 0);
  const size_t room = 255 - fields;
  const std::string_view name = entry_name.substr(0, std::min(entry_name.size(), room));
  std::vector<uint8_t> out{kSoh, static_cast<uint8_t>(name.size() + fields)};
  append(out, name);
  out.push_back(kNul);
  append(out, size_text);
  out.push_back(kNul);
  if (dos_date_time) {
    append(out, date_text);
    out.push_back(kNul);
  }
  return out;
}

namespace {

// The L bytes after the length byte hold one to three NULs and no other byte
// below 0x20; `after` is the position of the first byte after the packet.
bool holds_header_body(std::span<const uint8_t> bytes, size_t p, size_t after) {
  size_t nuls = 0;
  for (size_t i = p + 2; i < after; ++i) {
    if (bytes[i] == kNul) {
      ++nuls;
    } else if (bytes[i] < kFirstPrintable) {
      return false;
    }
  }
  return nuls >= 1 && nuls <= 3;
}

}  // namespace

bool is_header_candidate(std::span<const uint8_t> bytes, size_t p) {
  if (p + 1 >= bytes.size() || bytes[p] != kSoh) return false;
  const size_t after = p + bytes[p + 1] + 2;
  // Besides finding the STX, this bounds the scan in holds_header_body, which has no range check
  // of its own.
  if (after >= bytes.size() || bytes[after] != kStx) return false;
  return holds_header_body(bytes, p, after);
}

bool is_empty_file_header_candidate(std::span<const uint8_t> bytes, size_t p) {
  if (p + 1 >= bytes.size() || bytes[p] != kSoh) return false;
  const size_t after = p + bytes[p + 1] + 2;
  if (after + 1 >= bytes.size() || bytes[after] != kEtx || bytes[after + 1] != kEndOfFileSecond) {
    return false;
  }
  return holds_header_body(bytes, p, after);
}

HeaderFields header_fields(std::span<const uint8_t> bytes, size_t p) {
  HeaderFields fields;
  fields.end = p + bytes[p + 1] + 2;
  const size_t name_end = read_field(bytes, p + 2, bytes.size(), fields.name);
  if (name_end + 1 >= fields.end) return fields;
  const size_t size_end = read_field(bytes, name_end + 1, fields.end, fields.size_text);
  if (size_end >= fields.end || bytes[size_end] != kNul) return fields;
  for (size_t i = size_end + 1; i < fields.end && bytes[i] >= kFirstPrintable; ++i) {
    fields.date_text += static_cast<char>(bytes[i]);
  }
  return fields;
}

std::optional<int32_t> convert_size(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i < text.size() && text[i] == '$') {
    ++i;
    if (i == text.size()) return std::nullopt;
    uint32_t pattern = 0;
    for (; i < text.size(); ++i) {
      // Tested before the shift, while the top four bits are still free: eight digits such as
      // $FFFFFFFF pass and give -1, a ninth significant digit is refused, and leading zeros do no
      // harm.
      if (!is_hex_digit(text[i]) || pattern > 0x0FFFFFFFu) return std::nullopt;
      pattern = (pattern << 4) | hex_value(text[i]);
    }
    if (negative) pattern = 0u - pattern;
    return static_cast<int32_t>(pattern);
  }
  if (i == text.size()) return std::nullopt;
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
    // Tested after each digit, so the 64-bit value cannot overflow however long the text is.
    if (value > std::numeric_limits<int32_t>::max()) return std::nullopt;
  }
  return static_cast<int32_t>(negative ? -value : value);
}

std::optional<uint32_t> convert_date(std::string_view text) {
  if (text.size() != 8) return std::nullopt;
  uint32_t bits = 0;
  for (char c : text) {
    if (!is_hex_digit(c)) return std::nullopt;
    bits = (bits << 4) | hex_value(c);
  }
  return bits;
}

size_t make_data_packet(std::span<const uint8_t> data, std::span<uint8_t> out) {
  // The data move first, since writing the two leading bytes could overwrite data that overlap
  // them; memmove also allows source and target to be the same place.
  std::memmove(out.data() + 2, data.data(), data.size());
  out[0] = kStx;
  // 256 does not fit in the byte and goes out as 0. Empty data would give the same 0, hence the
  // lower bound of 1.
  out[1] = static_cast<uint8_t>(data.size() == kMaxData ? 0 : data.size());
  return data.size() + 2;
}

namespace {

// A full block on a path of fixed length, which the compilers turn into vector
// additions, sixteen of 16 bytes. GCC unrolls those at -O2 only when asked; a
// larger count would have it unroll the bytes before it vectorises them.
uint8_t sum_of_full_block(std::span<const uint8_t, kMaxData> data) {
  uint8_t sum = 0;
#pragma GCC unroll 16
  for (uint8_t byte : data) sum = static_cast<uint8_t>(sum + byte);
  return sum;
}

}  // namespace

size_t make_yappc_data_packet(std::span<const uint8_t> data, std::span<uint8_t> out) {
  const size_t length = make_data_packet(data, out);
  // The data now lies behind the two leading bytes, wherever it came from.
  out[length] = yappc_checksum(out.subspan(2, data.size()));
  return length + 1;
}

uint8_t yappc_checksum(std::span<const uint8_t> data) {
  if (data.size() == kMaxData) return sum_of_full_block(data.first<kMaxData>());
  uint8_t sum = 0;
  for (uint8_t byte : data) sum = static_cast<uint8_t>(sum + byte);
  return sum;
}

std::array<uint8_t, 2> make_end_of_file() {
  return {kEtx, kEndOfFileSecond};
}

std::vector<uint8_t> make_resume_request(int64_t received) {
  std::vector<uint8_t> out{kAck, 0x01, kNak, kNul, 'R', kNul};
  append(out, std::to_string(received));
  out.insert(out.end(), {kNul, 'C', kNul});
  // Filled in last, because the count's digits vary: 1000 makes 13 bytes in all, so this byte
  // becomes 9.
  out[3] = static_cast<uint8_t>(out.size() - 4);
  return out;
}

std::optional<int64_t> parse_resume_request(std::span<const uint8_t> bytes) {
  // ACK 0x01 NAK K 'R' NUL, 1 to 10 digits, NUL 'C' NUL.
  constexpr size_t kFixed = 9;
  if (bytes.size() < kFixed + 1 || bytes.size() > kFixed + 10) return std::nullopt;
  const size_t digits = bytes.size() - kFixed;
  const std::array<uint8_t, 6> start{kAck, 0x01, kNak, static_cast<uint8_t>(5 + digits), 'R', kNul};
  if (!std::equal(start.begin(), start.end(), bytes.begin())) return std::nullopt;
  const auto tail = bytes.last(3);
  if (tail[0] != kNul || tail[1] != 'C' || tail[2] != kNul) return std::nullopt;
  const auto number = bytes.subspan(start.size(), digits);
  if (digits > 1 && number[0] == '0') return std::nullopt;
  int64_t count = 0;
  for (uint8_t digit : number) {
    if (digit < '0' || digit > '9') return std::nullopt;
    count = count * 10 + (digit - '0');
  }
  return count;
}

}  // namespace yapp::packet
