/*
 * Converts one character at a time between UTF-8 bytes and code points; a failed decode() still
 * reports how many bytes the caller can step over.
 */
#include "platform/console/utf8.h"

namespace platform::utf8 {

Decoded decode(std::string_view text) {
  using Status = Decoded::Status;
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return {Status::Ok, lead, 1};
  size_t extra = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3;
  } else {
    return {Status::Broken, 0, 1};  // a continuation byte, C0, C1 or F5 to FF: no lead
  }
  constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
  // The mask narrows with the length (0x1F, 0x0F, 0x07), leaving the lead's value bits: E2 82 AC
  // gives 2, then 0x82, then 0x20AC.
  char32_t c = lead & (0x3F >> extra);
  for (size_t k = 1; k <= extra; ++k) {
    if (k >= text.size()) return {Status::Incomplete, 0, text.size()};
    const auto next = static_cast<unsigned char>(text[k]);
    // `k` is at least 1, so skipping `length` bytes makes progress, and the byte that cut the
    // sequence is tried again as a lead.
    if ((next & 0xC0) != 0x80) return {Status::Broken, 0, k};
    c = (c << 6) | (next & 0x3F);
  }
  const size_t length = extra + 1;
  // E0 80 AF is well formed but gives 0x2F, below the 0x800 that three bytes require.
  if (c < kLeast[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    return {Status::Invalid, 0, length};
  }
  return {Status::Ok, c, length};
}

void append(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace platform::utf8
