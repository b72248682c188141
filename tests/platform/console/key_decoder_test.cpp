/*
 * Hands raw terminal bytes to decode_key and checks the key codes it returns, the number of bytes
 * it consumed and whether it asks for more. The second argument tells it if further bytes may
 * follow: with false even a cut-off sequence must be settled at once, with true it may be reported
 * as incomplete. A caller drops the consumed bytes and decodes the rest again, which decode_all
 * does for the stream test.
 */
#include "platform/console/key_decoder.h"

#include <cstdint>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace key_decoder = platform::key_decoder;

using key_decoder::decode_key;
using key_decoder::Encoding;

using Codes = std::vector<uint8_t>;

// Input for one call and its expected result. Two tables use it, one with the default encoding and
// one with UTF-8.
struct Case {
  const char* name;
  // A view built from a literal stops at the first NUL, so the row for the NUL byte gives its
  // length of 1 explicitly.
  std::string_view input;
  // Empty for input that is swallowed without giving a key; such bytes still count as consumed.
  Codes codes;
  // Often less than the input length. "\x1b[1;\rA" consumes 4, so that the Enter that broke the
  // sequence is still there for the next call, while "\x1b[" consumes only the Esc and leaves the
  // bracket as a key.
  size_t consumed;
};

// Complete input: the caller says nothing more is coming.
const Case kCompleteCases[] = {
    // Cursor keys, CSI and SS3 forms.
    {"up", "\x1b[A", {0, 72}, 3},
    {"down", "\x1b[B", {0, 80}, 3},
    {"right", "\x1b[C", {0, 77}, 3},
    {"left", "\x1b[D", {0, 75}, 3},
    {"up ss3", "\x1bOA", {0, 72}, 3},
    {"down ss3", "\x1bOB", {0, 80}, 3},
    {"right ss3", "\x1bOC", {0, 77}, 3},
    {"left ss3", "\x1bOD", {0, 75}, 3},
    // Home and End in all their forms.
    {"home csi", "\x1b[H", {0, 71}, 3},
    {"home ss3", "\x1bOH", {0, 71}, 3},
    {"home vt", "\x1b[1~", {0, 71}, 4},
    {"home rxvt", "\x1b[7~", {0, 71}, 4},
    {"end csi", "\x1b[F", {0, 79}, 3},
    {"end ss3", "\x1bOF", {0, 79}, 3},
    {"end vt", "\x1b[4~", {0, 79}, 4},
    {"end rxvt", "\x1b[8~", {0, 79}, 4},
    // Editing keys.
    {"insert", "\x1b[2~", {0, 82}, 4},
    {"delete", "\x1b[3~", {0, 83}, 4},
    {"page up", "\x1b[5~", {0, 73}, 4},
    {"page down", "\x1b[6~", {0, 81}, 4},
    // Function keys.
    {"f1 ss3", "\x1bOP", {0, 59}, 3},
    {"f2 ss3", "\x1bOQ", {0, 60}, 3},
    {"f3 ss3", "\x1bOR", {0, 61}, 3},
    {"f4 ss3", "\x1bOS", {0, 62}, 3},
    {"f1 vt", "\x1b[11~", {0, 59}, 5},
    {"f2 vt", "\x1b[12~", {0, 60}, 5},
    {"f3 vt", "\x1b[13~", {0, 61}, 5},
    {"f4 vt", "\x1b[14~", {0, 62}, 5},
    {"f5", "\x1b[15~", {0, 63}, 5},
    {"f6", "\x1b[17~", {0, 64}, 5},
    {"f7", "\x1b[18~", {0, 65}, 5},
    {"f8", "\x1b[19~", {0, 66}, 5},
    {"f9", "\x1b[20~", {0, 67}, 5},
    {"f10", "\x1b[21~", {0, 68}, 5},
    {"f11", "\x1b[23~", {0, 133}, 5},
    {"f12", "\x1b[24~", {0, 134}, 5},
    {"f1 linux", "\x1b[[A", {0, 59}, 4},
    {"f2 linux", "\x1b[[B", {0, 60}, 4},
    {"f3 linux", "\x1b[[C", {0, 61}, 4},
    {"f4 linux", "\x1b[[D", {0, 62}, 4},
    {"f5 linux", "\x1b[[E", {0, 63}, 4},
    // Modified keys give the plain key.
    {"ctrl up", "\x1b[1;5A", {0, 72}, 6},
    {"shift f1", "\x1b[1;2P", {0, 59}, 6},
    {"ctrl delete", "\x1b[3;5~", {0, 83}, 6},
    {"shift f9", "\x1b[20;2~", {0, 67}, 7},
    {"old xterm shift f1", "\x1bO2P", {0, 59}, 4},
    {"rxvt shift insert", "\x1b[2$", {0, 82}, 4},
    {"rxvt ctrl delete", "\x1b[3^", {0, 83}, 4},
    {"rxvt shift up", "\x1b[a", {0, 72}, 3},
    // Only the first key is taken.
    {"key then more", "\x1b[Ax", {0, 72}, 3},
    // Esc.
    {"lone esc", "\x1b", {27}, 1},
    {"esc esc", "\x1b\x1b", {27}, 1},
    {"esc before a sequence", "\x1b\x1b[A", {27}, 1},
    {"esc then letter", "\x1bx", {27}, 1},
    {"esc then bracket at the end", "\x1b[", {27}, 1},
    {"esc then O at the end", "\x1bO", {27}, 1},
    {"esc bracket enter", "\x1b[\r", {27}, 1},
    // Unknown sequences are swallowed whole.
    {"unknown number", "\x1b[99~x", {}, 5},
    {"unknown final", "\x1b[Zx", {}, 3},
    {"unknown parameter", "\x1b[5A", {}, 4},
    {"cursor report", "\x1b[12;5R", {}, 7},
    {"private marker", "\x1b[?1;2cx", {}, 7},
    {"intermediate byte", "\x1b[1 qx", {}, 5},
    {"unknown ss3", "\x1bOzx", {}, 3},
    {"unknown linux", "\x1b[[Zx", {}, 4},
    {"cut off at the end", "\x1b[1;5", {}, 5},
    {"broken by a control byte", "\x1b[1;\rA", {}, 4},
    {"number too big", "\x1b[99999999999~", {}, 14},
    // Single bytes.
    {"cr", "\r", {13}, 1},
    {"lf", "\n", {13}, 1},
    {"backspace", "\x08", {8}, 1},
    {"del", "\x7f", {8}, 1},
    {"letter", "a", {'a'}, 1},
    {"tab", "\t", {9}, 1},
    {"ctrl-c", "\x03", {3}, 1},
    {"nul", std::string_view("\0", 1), {0, 3}, 1},
    {"high byte", "\x82", {0x82}, 1},
    {"utf-8 bytes unchanged", "\xc3\xa9", {0xC3}, 1},
};

TEST(KeyDecoder, CompleteInput) {
  for (const Case& c : kCompleteCases) {
    SCOPED_TRACE(c.name);
    // The default encoding passes high bytes through: "\xc3\xa9" gives 0xC3 and consumes 1 here,
    // but gives 0x82 and consumes 2 as UTF-8.
    const auto decoded = decode_key(c.input, false);
    EXPECT_FALSE(decoded.incomplete);
    EXPECT_EQ(decoded.codes, c.codes);
    EXPECT_EQ(decoded.consumed, c.consumed);
  }
}

// What may still continue waits for more; what cannot continue does not.
TEST(KeyDecoder, InputThatMayContinue) {
  struct Row {
    const char* name;
    std::string_view input;
    bool incomplete;
    // Empty while the input is incomplete. A single Esc gives no code here, though the same byte
    // gives 27 in CompleteInput, where nothing can follow it.
    Codes codes;
  };
  const Row rows[] = {
      {"esc", "\x1b", true, {}},
      {"csi introducer", "\x1b[", true, {}},
      {"ss3 introducer", "\x1bO", true, {}},
      {"csi parameters", "\x1b[1;5", true, {}},
      {"vt number", "\x1b[2", true, {}},
      {"linux prefix", "\x1b[[", true, {}},
      {"utf-8 lead byte", "\xc3", true, {}},
      {"utf-8 two of three", "\xe2\x95", true, {}},
      {"esc esc", "\x1b\x1b", false, {27}},
      {"esc letter", "\x1bx", false, {27}},
      {"complete sequence", "\x1b[A", false, {0, 72}},
      {"plain key", "q", false, {'q'}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // UTF-8 is needed for the lead byte rows, as 0xC3 is a finished key in the default encoding.
    const auto decoded = decode_key(row.input, true, Encoding::Utf8);
    EXPECT_EQ(decoded.incomplete, row.incomplete);
    EXPECT_EQ(decoded.codes, row.codes);
    // An unfinished key must stay in the caller's buffer, so that it can be decoded again from its
    // first byte once more has arrived.
    if (row.incomplete) {
      EXPECT_EQ(decoded.consumed, 0u);
    }
  }
}

// Characters without a usable byte and malformed input give no codes but still consume at least
// one byte, otherwise a caller's loop would stand still. For "\xc3x" just the lead byte goes,
// which keeps the x as a key of its own.
TEST(KeyDecoder, Utf8ToCodePage437) {
  const Case cases[] = {
      {"e acute", "\xc3\xa9", {0x82}, 2},
      {"middle dot", "\xc2\xb7", {0xFA}, 2},
      {"double horizontal", "\xe2\x95\x90", {0xCD}, 3},
      {"u umlaut", "\xc3\xbc", {0x81}, 2},
      {"ascii", "A", {'A'}, 1},
      {"euro sign has no byte", "\xe2\x82\xac", {}, 3},
      {"emoji has no byte", "\xf0\x9f\x98\x80", {}, 4},
      // The glyph of 27 would read as Esc, the one of 13 as Enter.
      {"left arrow glyph", "\xe2\x86\x90", {}, 3},
      {"note glyph", "\xe2\x99\xaa", {}, 3},
      {"stray continuation byte", "\x80", {}, 1},
      {"overlong slash", "\xc0\xaf", {}, 1},
      {"overlong three bytes", "\xe0\x80\xaf", {}, 3},
      {"surrogate", "\xed\xa0\x80", {}, 3},
      {"bad continuation", "\xc3x", {}, 1},
      {"cut off at the end", "\xe2\x95", {}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto decoded = decode_key(c.input, false, Encoding::Utf8);
    EXPECT_FALSE(decoded.incomplete);
    EXPECT_EQ(decoded.codes, c.codes);
    EXPECT_EQ(decoded.consumed, c.consumed);
  }
}

// All keys of a finished input, decoded one after another.
Codes decode_all(std::string_view input, Encoding encoding) {
  Codes codes;
  while (!input.empty()) {
    // Passing false makes an Esc at the very end come out as 27 instead of waiting.
    const auto decoded = decode_key(input, false, encoding);
    // Without this check a result that consumes nothing would repeat for ever, since the input
    // would never get shorter.
    if (decoded.consumed == 0) {
      ADD_FAILURE() << "nothing consumed";
      break;
    }
    codes.insert(codes.end(), decoded.codes.begin(), decoded.codes.end());
    // For "\x1b\x1b[20~" the first pass gives 27 and drops 1 byte; the second gives 0, 67 and
    // drops the other 5.
    input.remove_prefix(decoded.consumed);
  }
  return codes;
}

// Checks that consumed counts fit together across calls: one that is off by a byte shows up as a
// missing, extra or different code.
TEST(KeyDecoder, StreamOfKeys) {
  struct Row {
    const char* name;
    std::string_view input;
    Codes codes;
  };
  const Row rows[] = {
      {"keys around a sequence", "a\x1b[Ab", {'a', 0, 72, 'b'}},
      {"esc then a sequence", "\x1b\x1b[20~", {27, 0, 67}},
      {"esc then a letter", "\x1bx", {27, 'x'}},
      {"esc bracket at the end", "\x1b[", {27, '['}},
      {"broken sequence", "\x1b[1;\rA", {13, 'A'}},
      {"unknown then known", "\x1b[Z\x1b[3~", {0, 83}},
      {"typed line", "J\xc3\xa9r\xc3\xb4me\r", {'J', 0x82, 'r', 0x93, 'm', 'e', 13}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(decode_all(row.input, Encoding::Utf8), row.codes);
  }
}

}  // namespace
