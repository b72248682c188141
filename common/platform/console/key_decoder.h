// Key decoding: the bytes a terminal sends for a key press, turned into the key
// codes a DOS program reads. Pure functions on bytes, no I/O.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "platform/console/keys.h"

namespace platform::key_decoder {

// How the terminal encodes characters beyond ASCII.
enum class Encoding : uint8_t {
  Bytes,  // every byte is one key, passed on unchanged
  Utf8,   // UTF-8, turned into code page 437
};

// The key codes of one key, held in place: at most two.
class KeyCodes {
 public:
  using value_type = uint8_t;
  using iterator = const uint8_t*;
  using const_iterator = const uint8_t*;

  KeyCodes() = default;
  // The first two of `codes`.
  KeyCodes(std::initializer_list<uint8_t> codes) {
    for (const uint8_t code : codes) {
      if (size_ < codes_.size()) codes_[size_++] = code;
    }
  }

  const uint8_t* begin() const { return codes_.data(); }
  const uint8_t* end() const { return codes_.data() + size_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  uint8_t operator[](size_t i) const { return codes_[i]; }

  friend bool operator==(const KeyCodes& a, const KeyCodes& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }
  friend bool operator==(const KeyCodes& a, const std::vector<uint8_t>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  std::array<uint8_t, 2> codes_{};
  uint8_t size_ = 0;
};

struct DecodedKey {
  // The input is the start of a longer sequence and may continue; nothing has
  // been taken. Only reported when the caller said the input may continue.
  bool incomplete = false;
  // Bytes taken from the front of the input; more than 0 unless incomplete or
  // the input was empty.
  size_t consumed = 0;
  // Key codes in reading order: one for a plain key, 0 and the scan code for an
  // extended key, none for a swallowed sequence or a dropped character.
  KeyCodes codes;
};

// Decodes the first key of `input`.
// - CR and LF give 13, Backspace (8) and DEL (127) give 8, NUL gives 0 3 as
//   DOS gives Ctrl-@; other single bytes pass unchanged.
// - The CSI and SS3 sequences of xterm, VT and rxvt for cursor, editing and
//   function keys, modifiers included, and the Linux console's ESC [ [ A..E for
//   F1 to F5, give 0 and the scan code. Any other complete sequence is
//   swallowed whole (consumed, no codes).
// - Esc: a lone ESC gives 27. When ESC is the last byte and
//   `input_may_continue`, the result is incomplete: the caller waits a moment
//   for more bytes, then asks again with `input_may_continue` false. ESC
//   followed by a byte that starts no sequence gives 27 alone, and that byte is
//   the next key. ESC [ and ESC O at the end of input are Esc followed by the
//   key; a longer sequence cut off by the end of input is swallowed.
// - Encoding::Utf8: a UTF-8 character gives its code page 437 byte. Malformed
//   UTF-8, characters outside the code page and characters that would read as
//   control keys (the screen glyphs of bytes 1 to 31 and 127, such as the arrow
//   at 27 that would be Esc) are dropped.
DecodedKey decode_key(std::string_view input, bool input_may_continue = false,
                      Encoding encoding = Encoding::Bytes);

}  // namespace platform::key_decoder
