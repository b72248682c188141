#include "platform/console/key_decoder.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>

#include "platform/console/cp437.h"
#include "platform/console/utf8.h"

namespace platform::key_decoder {
namespace {

constexpr char kEscByte = '\x1b';
namespace scan = keys::scan;
// Numbers in a sequence are capped here; anything larger is unknown anyway.
constexpr int kNumberCap = 1000;

DecodedKey key(size_t consumed, std::initializer_list<uint8_t> codes) {
  return DecodedKey{false, consumed, codes};
}

DecodedKey extended(size_t consumed, uint8_t scan_code) {
  return key(consumed, {0, scan_code});
}

DecodedKey swallowed(size_t consumed) {
  return DecodedKey{false, consumed, {}};
}

DecodedKey incomplete() {
  return DecodedKey{true, 0, {}};
}

// ESC alone: the byte after it is the next key.
DecodedKey lone_esc() {
  return key(1, {keys::kEsc});
}

DecodedKey end_of_input(size_t size, bool input_may_continue) {
  return input_may_continue ? incomplete() : swallowed(size);
}

bool is_final_byte(uint8_t c) {
  return c >= 0x40 && c <= 0x7E;
}
bool is_parameter_byte(uint8_t c) {
  return c >= 0x30 && c <= 0x3F;
}
bool is_intermediate_byte(uint8_t c) {
  return c >= 0x20 && c <= 0x2F;
}

struct KeyCode {
  int code;  // the final byte or the number of the sequence
  uint8_t scan_code;
};

// ESC [ A, ESC O A and the like. Lower-case a to d are rxvt's modified arrows.
constexpr KeyCode kLetterKeys[] = {
    {'A', scan::kUp},     {'B', scan::kDown},   {'C', scan::kRight}, {'D', scan::kLeft},
    {'a', scan::kUp},     {'b', scan::kDown},   {'c', scan::kRight}, {'d', scan::kLeft},
    {'H', scan::kHome},   {'F', scan::kEnd},    {'P', scan::kF1},    {'Q', scan::kF1 + 1},
    {'R', scan::kF1 + 2}, {'S', scan::kF1 + 3},
};

// ESC [ n ~ of VT and xterm; 7 and 8 are rxvt's Home and End.
constexpr KeyCode kNumberKeys[] = {
    {1, scan::kHome},    {2, scan::kInsert},   {3, scan::kDelete},  {4, scan::kEnd},
    {5, scan::kPageUp},  {6, scan::kPageDown}, {7, scan::kHome},    {8, scan::kEnd},
    {11, scan::kF1},     {12, scan::kF1 + 1},  {13, scan::kF1 + 2}, {14, scan::kF1 + 3},
    {15, scan::kF1 + 4}, {17, scan::kF1 + 5},  {18, scan::kF1 + 6}, {19, scan::kF1 + 7},
    {20, scan::kF1 + 8}, {21, scan::kF1 + 9},  {23, scan::kF11},    {24, scan::kF12},
};

// The scan code for `code` in `table`, or 0 when the key is unknown.
template <size_t N>
uint8_t look_up(const KeyCode (&table)[N], int code) {
  for (const KeyCode& key : table) {
    if (key.code == code) return key.scan_code;
  }
  return 0;
}

// rxvt ends its modified ESC [ n ~ keys in $ ^ @ instead of ~.
bool ends_number_key(char final_byte) {
  return final_byte == '~' || final_byte == '$' || final_byte == '^' || final_byte == '@';
}

// What the parameter bytes of a sequence said, as far as keys care.
struct Parameters {
  int first = -1;        // -1 when absent
  bool is_plain = true;  // no private marker (< = > ?) and no intermediate byte
};

void add_parameter_byte(Parameters& p, int& field, char c) {
  if (c >= '0' && c <= '9') {
    if (field == 0) p.first = std::min(std::max(p.first, 0) * 10 + (c - '0'), kNumberCap);
  } else if (c == ';' || c == ':') {
    ++field;
  } else {
    p.is_plain = false;
  }
}

DecodedKey key_of_csi(const Parameters& p, char final_byte, size_t consumed) {
  if (!p.is_plain) return swallowed(consumed);
  uint8_t scan_code = 0;
  if (ends_number_key(final_byte)) {
    scan_code = look_up(kNumberKeys, p.first);
  } else if (p.first == -1 || p.first == 1) {
    // ESC [ 1 ; 5 A: a modified key; the modifier is dropped.
    scan_code = look_up(kLetterKeys, final_byte);
  }
  return scan_code == 0 ? swallowed(consumed) : extended(consumed, scan_code);
}

// The Linux console's F1 to F5: ESC [ [ A to ESC [ [ E.
DecodedKey decode_linux_function_key(std::string_view in, bool input_may_continue) {
  if (in.size() < 4) return end_of_input(in.size(), input_may_continue);
  const char c = in[3];
  if (c >= 'A' && c <= 'E') return extended(4, static_cast<uint8_t>(scan::kF1 + (c - 'A')));
  return swallowed(is_final_byte(static_cast<uint8_t>(c)) ? 4 : 3);
}

// ESC [ parameters intermediates final. A byte that belongs to no sequence
// ends a broken one: what came before it is swallowed, it is the next key.
DecodedKey decode_csi(std::string_view in, bool input_may_continue) {
  if (in[2] == '[') return decode_linux_function_key(in, input_may_continue);
  Parameters p;
  int field = 0;
  for (size_t i = 2; i < in.size(); ++i) {
    const auto c = static_cast<uint8_t>(in[i]);
    if (is_parameter_byte(c)) {
      add_parameter_byte(p, field, in[i]);
    } else if (c == '$' && p.is_plain) {
      return key_of_csi(p, in[i], i + 1);  // rxvt's Shift-modified ESC [ 2 $
    } else if (is_intermediate_byte(c)) {
      p.is_plain = false;
    } else if (is_final_byte(c)) {
      return key_of_csi(p, in[i], i + 1);
    } else {
      return swallowed(i);
    }
  }
  return end_of_input(in.size(), input_may_continue);
}

// ESC O [modifier digits] final: cursor keys, F1 to F4 and, in keypad
// application mode, Enter and the keypad's digits and signs.
DecodedKey decode_ss3(std::string_view in, bool input_may_continue) {
  for (size_t i = 2; i < in.size(); ++i) {
    const auto c = static_cast<uint8_t>(in[i]);
    if (is_parameter_byte(c)) continue;
    if (!is_final_byte(c)) return swallowed(i);
    if (c == 'M') return key(i + 1, {keys::kEnter});
    if (c >= 'j' && c <= 'y') return key(i + 1, {static_cast<uint8_t>(c - 0x40)});  // * to 9
    const uint8_t scan_code = look_up(kLetterKeys, in[i]);
    return scan_code == 0 ? swallowed(i + 1) : extended(i + 1, scan_code);
  }
  return end_of_input(in.size(), input_may_continue);
}

DecodedKey decode_escape(std::string_view in, bool input_may_continue) {
  if (in.size() == 1) return input_may_continue ? incomplete() : lone_esc();
  if (in[1] != '[' && in[1] != 'O') return lone_esc();
  if (in.size() == 2) return input_may_continue ? incomplete() : lone_esc();
  // An introducer followed by a control byte is Esc, then keys.
  if (static_cast<uint8_t>(in[2]) < 0x20 || static_cast<uint8_t>(in[2]) == 0x7F) return lone_esc();
  return in[1] == '[' ? decode_csi(in, input_may_continue) : decode_ss3(in, input_may_continue);
}

// The UTF-8 character at the front of `in`, as a code page 437 key.
DecodedKey decode_utf8(std::string_view in, bool input_may_continue) {
  const utf8::Decoded one = utf8::decode(in);
  if (one.status == utf8::Decoded::Status::Incomplete) {
    return end_of_input(in.size(), input_may_continue);
  }
  if (one.status != utf8::Decoded::Status::Ok) return swallowed(one.length);
  const auto byte = cp437::from_unicode(one.code_point);
  if (!byte || *byte < 0x20 || *byte == 0x7F) return swallowed(one.length);
  return key(one.length, {*byte});
}

DecodedKey decode_plain(uint8_t byte) {
  switch (byte) {
    case 0:
      // DOS gives Ctrl-@ as an extended key; a bare 0 would swallow the next
      // key as its scan code.
      return extended(1, scan::kCtrlAt);
    case '\r':
    case '\n':
      return key(1, {keys::kEnter});
    case 8:
    case 127:
      return key(1, {keys::kBackspace});
    default:
      return key(1, {byte});
  }
}

}  // namespace

DecodedKey decode_key(std::string_view input, bool input_may_continue, Encoding encoding) {
  if (input.empty()) return input_may_continue ? incomplete() : DecodedKey{};
  const auto first = static_cast<uint8_t>(input[0]);
  if (input[0] == kEscByte) return decode_escape(input, input_may_continue);
  if (first >= 0x80 && encoding == Encoding::Utf8) return decode_utf8(input, input_may_continue);
  return decode_plain(first);
}

}  // namespace platform::key_decoder
