// Arbitrary bytes as the start of a capture: the header candidate test, the
// header fields and the size conversion against a reference written here from
// the format's rules, and the header search's choice among the candidates.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "decoder/header_search.h"
#include "frontend/block_counter.h"
#include "fuzz_support.h"
#include "yapp/packet.h"

namespace {

namespace packet = yapp::packet;

using fuzz::check;

using Span = std::span<const uint8_t>;

constexpr uint8_t kSoh = 0x01;
constexpr uint8_t kStx = 0x02;
constexpr uint8_t kEtx = 0x03;

namespace reference {

bool is_control(uint8_t byte) {
  return byte >= 0x01 && byte <= 0x1F;
}

// An SOH at p and its L bytes within the bytes, one to three NULs among the L
// bytes and none of 0x01 to 0x1F.
bool holds_body(Span bytes, size_t p) {
  if (p + 1 >= bytes.size() || bytes[p] != kSoh) return false;
  const size_t length = bytes[p + 1];
  if (p + 2 + length > bytes.size()) return false;
  const Span inside = bytes.subspan(p + 2, length);
  const auto nuls = std::count(inside.begin(), inside.end(), uint8_t{0});
  return nuls >= 1 && nuls <= 3 && std::none_of(inside.begin(), inside.end(), is_control);
}

// Such a body followed by an STX: data packets follow.
bool is_candidate(Span bytes, size_t p) {
  if (!holds_body(bytes, p)) return false;
  const size_t after = p + 2 + bytes[p + 1];
  return after < bytes.size() && bytes[after] == kStx;
}

// Such a body followed by the end-of-file packet, ETX 0x01: an empty file,
// whose header must announce 0.
bool is_empty_file_candidate(Span bytes, size_t p) {
  if (!holds_body(bytes, p)) return false;
  const size_t after = p + 2 + bytes[p + 1];
  return after + 1 < bytes.size() && bytes[after] == kEtx && bytes[after + 1] == 0x01;
}

struct Field {
  std::string text;
  size_t ended = 0;  // position of the byte that ended the field
};

// The field rule: a first byte other than NUL is taken, a NUL there passed
// over; then bytes of 0x20 and above, none at or beyond `stop`.
Field field(Span bytes, size_t start, size_t stop) {
  Field f;
  size_t at = start;
  if (at < stop) {
    if (bytes[at] != 0) f.text.push_back(static_cast<char>(bytes[at]));
    ++at;
  }
  for (; at < stop && bytes[at] >= 0x20; ++at) f.text.push_back(static_cast<char>(bytes[at]));
  f.ended = at;
  return f;
}

struct Fields {
  std::string name;
  std::string size_text;
  size_t end = 0;
};

Fields fields(Span bytes, size_t p) {
  const size_t end = p + 2 + bytes[p + 1];
  const Field name = field(bytes, p + 2, bytes.size());
  Fields out{name.text, "", end};
  if (name.ended < end - 1) out.size_text = field(bytes, name.ended + 1, end).text;
  return out;
}

bool is_decimal(char c) {
  return c >= '0' && c <= '9';
}

int hex_digit(char c) {
  if (is_decimal(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Blanks, an optional sign, then decimal digits (magnitude at most 2147483647)
// or "$" and hexadecimal digits that fit in 32 bits, taken as a signed pattern
// (a minus sign negates it in two's complement). Digits are compared as text
// after their leading zeros, so no arithmetic can overflow here.
std::optional<int32_t> convert_size(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::nullopt;
  text.remove_prefix(first);
  const bool negative = text.front() == '-';
  if (text.front() == '+' || text.front() == '-') text.remove_prefix(1);
  const bool hex = !text.empty() && text.front() == '$';
  if (hex) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    if (hex ? hex_digit(c) < 0 : !is_decimal(c)) return std::nullopt;
  }
  const size_t nonzero = text.find_first_not_of('0');
  const std::string_view digits = nonzero == std::string_view::npos ? "" : text.substr(nonzero);
  if (hex) {
    if (digits.size() > 8) return std::nullopt;
    uint64_t pattern = 0;
    for (char c : digits) pattern = pattern * 16 + static_cast<uint64_t>(hex_digit(c));
    if (negative) pattern = (uint64_t{1} << 32) - pattern;
    pattern &= 0xFFFFFFFFu;
    return static_cast<int32_t>(pattern >= 0x80000000u
                                    ? static_cast<int64_t>(pattern) - (int64_t{1} << 32)
                                    : static_cast<int64_t>(pattern));
  }
  constexpr std::string_view kMax = "2147483647";
  if (digits.size() > kMax.size() || (digits.size() == kMax.size() && digits > kMax)) {
    return std::nullopt;
  }
  int64_t value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  return static_cast<int32_t>(negative ? -value : value);
}

std::string bare_name(std::string_view carried) {
  std::string name;
  for (char c : carried) {
    if (c == ':' || c == '\\' || c == '/') {
      name.clear();
    } else {
      name.push_back(c);
    }
  }
  return name;
}

int64_t block_total(int64_t length) {
  if (length > 0) return length / 256 + (length % 256 != 0 ? 1 : 0);
  return -(-length / 256);
}

}  // namespace reference

std::string show(std::optional<int32_t> value) {
  return value ? std::to_string(*value) : "none";
}

void check_conversion(std::string_view text) {
  const std::optional<int32_t> got = packet::convert_size(text);
  const std::optional<int32_t> want = reference::convert_size(text);
  check(got == want, "convert_size agrees with the reference", [&] {
    return "text \"" + fuzz::escaped(text) + "\": got " + show(got) + ", want " + show(want);
  });
  if (got) {
    check(frontend::block_counter::block_total(*got) == reference::block_total(*got),
          "block_total is the length / 256 rounded up (towards zero when negative)",
          [&] { return std::to_string(*got); });
  }
}

void check_candidate(Span bytes, size_t p) {
  const bool got = packet::is_header_candidate(bytes, p);
  check(got == reference::is_candidate(bytes, p), "is_header_candidate agrees with the reference",
        [&] { return "p = " + std::to_string(p) + ", bytes " + fuzz::escaped(bytes.subspan(p)); });
  check(packet::is_empty_file_header_candidate(bytes, p) ==
            reference::is_empty_file_candidate(bytes, p),
        "is_empty_file_header_candidate agrees with the reference",
        [&] { return "p = " + std::to_string(p) + ", bytes " + fuzz::escaped(bytes.subspan(p)); });
  if (!got) return;
  const packet::HeaderFields f = packet::header_fields(bytes, p);
  const reference::Fields want = reference::fields(bytes, p);
  check(f.name == want.name && f.size_text == want.size_text && f.end == want.end,
        "header_fields agrees with the reference", [&] {
          return "p = " + std::to_string(p) + ": got name \"" + fuzz::escaped(f.name) +
                 "\" size \"" + fuzz::escaped(f.size_text) + "\" end " + std::to_string(f.end) +
                 ", want name \"" + fuzz::escaped(want.name) + "\" size \"" +
                 fuzz::escaped(want.size_text) + "\" end " + std::to_string(want.end);
        });
  check_conversion(f.size_text);
}

// The first SOH that passes the test with a size that converts, or that holds
// an empty file's header announcing 0.
struct Expected {
  size_t p = 0;
  reference::Fields fields;
  int32_t length = 0;
  bool empty_file = false;
};

std::optional<Expected> expected_header(Span bytes) {
  for (size_t p = 0; p < bytes.size(); ++p) {
    const bool data_follows = reference::is_candidate(bytes, p);
    if (!data_follows && !reference::is_empty_file_candidate(bytes, p)) continue;
    const reference::Fields f = reference::fields(bytes, p);
    const auto length = reference::convert_size(f.size_text);
    if (length && (data_follows || *length == 0)) return Expected{p, f, *length, !data_follows};
  }
  return std::nullopt;
}

void check_search(Span bytes) {
  const std::optional<decoder::Header> found = decoder::find_header(bytes);
  const std::optional<Expected> want = expected_header(bytes);
  check(found.has_value() == want.has_value(), "find_header finds a header exactly when one passes",
        found ? "found one the reference rejects" : "missed the one at " + std::to_string(want->p));
  if (!found) return;
  const decoder::Header& h = *found;
  check(h.header_size == want->fields.end, "the header is the first passing candidate",
        "header size " + std::to_string(h.header_size) + ", want " +
            std::to_string(want->fields.end));
  check(h.empty_file == want->empty_file, "an empty file is told from one with data");
  check(h.header_size < bytes.size() && bytes[h.header_size] == (h.empty_file ? kEtx : kStx),
        "the header size names an STX, or an empty file's ETX, within the bytes");
  check(h.announced_length == want->length, "the announced length is the converted size");
  check(h.name == reference::bare_name(want->fields.name), "the name is the bare carried name",
        "got \"" + fuzz::escaped(h.name) + "\"");
  check(h.name.find_first_of(":\\/") == std::string::npos, "the name holds no drive or directory");
  check(std::none_of(h.name.begin(), h.name.end(),
                     [](char c) { return static_cast<uint8_t>(c) < 0x20; }),
        "the name holds no control byte");
  check(decoder::bare_name(want->fields.name) == h.name, "bare_name gives the name");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A heap copy of exactly the input, so that a read past its end is caught.
  const auto copy = std::make_unique<uint8_t[]>(size);
  std::copy(data, data + size, copy.get());
  const Span bytes(copy.get(), size);

  for (size_t p = 0; p < bytes.size(); ++p) check_candidate(bytes, p);
  check_search(bytes);

  // The input as size texts: whole, and cut at every byte below 0x20 as the
  // field rule cuts them.
  const std::string_view text(reinterpret_cast<const char*>(copy.get()), size);
  check_conversion(text);
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || static_cast<uint8_t>(text[i]) < 0x20) {
      check_conversion(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return 0;
}
