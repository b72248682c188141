/*
 * Checks the bytes of the header, data, end-of-file and resume packets, the conversion of header
 * text to numbers, and the YappC checksum. Builders are compared with bytes written out here, and
 * readers get built packets as well as hand-made ones, so an error shared by a builder and its
 * reader still shows. Tables pair inputs with results, where a refused conversion is nullopt and a
 * refused header is false.
 */
#include "yapp/packet.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace {

namespace packet = yapp::packet;

using test::Bytes;
using test::bytes_of;

// Joins the parts in order, so a case can mix raw bytes with text from bytes_of.
Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// The length byte counts what follows it: 8 name bytes, a NUL, 4 digits and a NUL make 14, or
// 0x0E.
TEST(Packet, HeaderKnownAnswer) {
  // TEST.TXT of 1000 bytes, written out by hand.
  const Bytes expected = {0x01, 0x0E, 'T',  'E', 'S', 'T', '.', 'T',
                          'X',  'T',  0x00, '1', '0', '0', '0', 0x00};
  EXPECT_EQ(packet::make_header("TEST.TXT", 1000), expected);
}

TEST(Packet, HeaderOfEmptyFileCarriesDigitZero) {
  const Bytes expected = {0x01, 0x04, 'A', 0x00, '0', 0x00};
  EXPECT_EQ(packet::make_header("A", 0), expected);
}

TEST(Packet, HeaderLengthByteNeverOverflows) {
  // The length byte can count 255 at most, so the packet stops at 2 + 255 = 257 bytes. The name
  // gives way and the size stays whole: ten digits and two NULs leave 243 bytes for the name.
  const Bytes header = packet::make_header(std::string(300, 'N'), 4000000000u);
  ASSERT_EQ(header.size(), 257u);
  EXPECT_EQ(header[1], 255);
  EXPECT_EQ(packet::header_fields(concat({header, {0x02}}), 0).size_text, "4000000000");
}

// The header of a YappC upload: the DOS date and time as a third field of 8
// upper-case hex digits, counted in L.
TEST(Packet, HeaderWithDateKnownAnswer) {
  // TEST.TXT of 1000 bytes, 2026-12-25 13:45:30: date 0x5D99, time 0x6DAF.
  const Bytes expected = {0x01, 0x17, 'T',  'E', 'S', 'T', '.', 'T', 'X', 'T', 0x00, '1', '0',
                          '0',  '0',  0x00, '5', 'D', '9', '9', '6', 'D', 'A', 'F',  0x00};
  // The date is the high half of the number and the time the low half. The third field adds 8
  // digits and a NUL, so the length grows from 14 to 23, or 0x17.
  EXPECT_EQ(packet::make_header("TEST.TXT", 1000, 0x5D996DAFu), expected);
  // Small values keep their leading zeros. The literal is in pieces because a following "A" would
  // extend the escape \x0D and a following "0" would extend \0; the explicit 15 keeps the NULs
  // inside the text.
  EXPECT_EQ(packet::make_header("A", 0, 0x00210000u), bytes_of(std::string_view("\x01\x0D"
                                                                                "A\0"
                                                                                "0\0"
                                                                                "00210000\0",
                                                                                15)));
  // What the decoder reads of it: the name and the size, the date passed over.
  const packet::HeaderFields fields = packet::header_fields(concat({expected, {0x02}}), 0);
  EXPECT_EQ(fields.name, "TEST.TXT");
  EXPECT_EQ(fields.size_text, "1000");
  EXPECT_EQ(fields.end, expected.size());
  EXPECT_TRUE(packet::is_header_candidate(concat({expected, {0x02}}), 0));
}

TEST(Packet, HeaderWithDateLengthByteNeverOverflows) {
  const Bytes header = packet::make_header(std::string(300, 'N'), 4000000000u, 0xFFFFFFFFu);
  ASSERT_EQ(header.size(), 257u);
  EXPECT_EQ(header[1], 255);
  // The date field survives the cut whole: its 8 digits and closing NUL are the last 9 bytes, and
  // the name is shortened further to make room.
  EXPECT_EQ(Bytes(header.end() - 9, header.end()), bytes_of(std::string_view("FFFFFFFF\0", 9)));
}

// One buffer, the offset `p` at which a header is looked for, and the outcome; the expected texts
// are compared only when `accepted` is true.
struct CandidateCase {
  const char* name;
  Bytes bytes;
  size_t p;
  bool accepted;
  const char* name_text;
  const char* size_text;
  const char* date_text = "";  // the field after the size, a YappC header's date
};

// Test listings name the case, not its bytes.
void PrintTo(const CandidateCase& c, std::ostream* os) {
  *os << c.name;
}

class HeaderCandidate : public ::testing::TestWithParam<CandidateCase> {};

TEST_P(HeaderCandidate, TestAndFields) {
  const CandidateCase& c = GetParam();
  // An assertion rather than an expectation, so the fields are not read from bytes that were
  // wrongly accepted.
  ASSERT_EQ(packet::is_header_candidate(c.bytes, c.p), c.accepted);
  if (!c.accepted) return;
  const packet::HeaderFields fields = packet::header_fields(c.bytes, c.p);
  EXPECT_EQ(fields.name, c.name_text);
  EXPECT_EQ(fields.size_text, c.size_text);
  EXPECT_EQ(fields.date_text, c.date_text);
  // The end lies past the two leading bytes and the counted ones: 0 + 14 + 2 = 16 for TEST.TXT,
  // where the 0x02 must stand.
  EXPECT_EQ(fields.end, c.p + c.bytes[c.p + 1] + 2);
}

const Bytes kTestTxt = {0x01, 0x0E, 'T',  'E', 'S', 'T', '.', 'T',
                        'X',  'T',  0x00, '1', '0', '0', '0', 0x00};

// The byte after the counted ones decides first: with 0x02 there kTestTxt is accepted, with a line
// end or nothing it is refused. Accepted cases hold one to three NULs; none or four are refused. A
// tab is refused in name or size, while 0xE9 and 0xFF pass in a name. A single NUL in front of
// "123" makes 123 the name and leaves the size empty, but two NULs in front of "1000" give an
// empty name and the size 1000.
INSTANTIATE_TEST_SUITE_P(
    Packet, HeaderCandidate,
    ::testing::Values(
        CandidateCase{"followed_by_stx", concat({kTestTxt, {0x02}}), 0, true, "TEST.TXT", "1000"},
        CandidateCase{"line_end_before_stx", concat({kTestTxt, {0x0D, 0x0A, 0x02}}), 0, false, "",
                      ""},
        CandidateCase{"third_field_ignored",
                      concat({{0x01, 0x0B},
                              bytes_of("A.B"),
                              {0},
                              bytes_of("12"),
                              {0},
                              bytes_of("XYZ"),
                              {0, 0x02}}),
                      0, true, "A.B", "12", "XYZ"},
        // FBB's YappC header: the DOS date and time as 8 hex digits, 2026-12-24 19:30.
        CandidateCase{"yappc_date_field",
                      concat({{0x01, 0x15},
                              bytes_of("TEST.TXT"),
                              {0},
                              bytes_of("10"),
                              {0},
                              bytes_of("5D989BC0"),
                              {0, 0x02}}),
                      0, true, "TEST.TXT", "10", "5D989BC0"},
        // Without its NUL the date ends with the packet.
        CandidateCase{"date_field_ends_with_packet",
                      concat({{0x01, 0x0E},
                              bytes_of("A.B"),
                              {0},
                              bytes_of("1"),
                              {0},
                              bytes_of("5d989bc0"),
                              {0x02}}),
                      0, true, "A.B", "1", "5d989bc0"},
        CandidateCase{
            "four_nuls",
            concat({{0x01, 0x0A}, bytes_of("A.B"), {0}, bytes_of("12"), {0, 'X', 0, 0, 0x02}}), 0,
            false, "", ""},
        CandidateCase{"empty_name_takes_size_digits",
                      concat({{0x01, 0x05, 0x00}, bytes_of("123"), {0x00, 0x02}}), 0, true, "123",
                      ""},
        CandidateCase{"single_nul_size_ends_with_packet",
                      concat({{0x01, 0x08}, bytes_of("A.B"), {0x00}, bytes_of("1234"), {0x02}}), 0,
                      true, "A.B", "1234"},
        CandidateCase{"tab_in_name",
                      concat({{0x01, 0x08}, bytes_of("A\tB"), {0x00}, bytes_of("1234"), {0x02}}), 0,
                      false, "", ""},
        CandidateCase{"tab_in_size",
                      concat({{0x01, 0x08}, bytes_of("A.B"), {0x00}, bytes_of("12\t4"), {0x02}}), 0,
                      false, "", ""},
        CandidateCase{"no_nul", concat({{0x01, 0x03}, bytes_of("ABC"), {0x02}}), 0, false, "", ""},
        CandidateCase{"length_zero", {0x01, 0x00, 0x02}, 0, false, "", ""},
        CandidateCase{"stx_is_last_byte_at_hand", concat({kTestTxt, {0x02}}), 0, true, "TEST.TXT",
                      "1000"},
        CandidateCase{"packet_ends_at_last_byte", kTestTxt, 0, false, "", ""},
        CandidateCase{"length_byte_missing", {0x01}, 0, false, "", ""},
        CandidateCase{"not_an_soh", concat({{0x00}, kTestTxt, {0x02}}), 0, false, "", ""},
        CandidateCase{"two_nuls_at_start_empty_name",
                      concat({{0x01, 0x07, 0x00, 0x00}, bytes_of("1000"), {0x00, 0x02}}), 0, true,
                      "", "1000"},
        CandidateCase{"high_bytes_allowed",
                      concat({{0x01, 0x06, 0xE9, 0xFF, 0x00, '7', 0x00, 0x00, 0x02}}), 0, true,
                      "\xE9\xFF", "7"}),
    [](const auto& info) { return std::string(info.param.name); });

// A size text and the number it gives, or nullopt where the text must be refused.
struct SizeCase {
  const char* text;
  std::optional<int32_t> value;
};

TEST(Packet, SizeConversion) {
  // Blanks, a sign and zeros may lead, but a trailing blank is refused. After "$" the digits are
  // hexadecimal and fill 32 bits as a pattern, so $FFFFFFFF is -1 and $80000000 is INT32_MIN.
  // Decimal text stops at 2147483647 on both sides of zero: -2147483648 is refused although the
  // type could hold it.
  const SizeCase cases[] = {
      {"1000", 1000},
      {" 1000", 1000},
      {"+1000", 1000},
      {"$3E8", 1000},
      {"$3e8", 1000},
      {"-5", -5},
      {"0", 0},
      {"0001000", 1000},
      {"2147483647", 2147483647},
      {"-2147483647", -2147483647},
      {"$FFFFFFFF", -1},
      {"$80000000", INT32_MIN},
      {"1000 ", std::nullopt},
      {"10O0", std::nullopt},
      {"2147483648", std::nullopt},
      {"-2147483648", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"$", std::nullopt},
      {"$100000000", std::nullopt},
      {"$G", std::nullopt},
      {"1.5", std::nullopt},
      {"99999999999999999999", std::nullopt},
  };
  for (const SizeCase& c : cases) {
    EXPECT_EQ(packet::convert_size(c.text), c.value) << "size text \"" << c.text << "\"";
  }
}

TEST(Packet, DateConversion) {
  // Exactly eight hex digits of either case. The texts with a blank, a "$" or a "G" are eight
  // characters long too, so their length alone cannot be what refuses them.
  const std::pair<const char*, std::optional<uint32_t>> cases[] = {
      {"5D989BC0", 0x5D989BC0u},  {"5d989bc0", 0x5D989BC0u},  {"00210000", 0x00210000u},
      {"FFFFFFFF", 0xFFFFFFFFu},  {"5D989BC", std::nullopt},  {"5D989BC00", std::nullopt},
      {" 5D989BC", std::nullopt}, {"5D989BCG", std::nullopt}, {"$5D989BC", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, bits] : cases) {
    EXPECT_EQ(packet::convert_date(text), bits) << "date text \"" << text << "\"";
  }
}

TEST(Packet, YappcChecksum) {
  EXPECT_EQ(packet::yappc_checksum(Bytes{0x01, 0x02, 0x03}), 0x06);
  // The sum is kept modulo 256: 256 * 255 is a multiple of 256 and leaves 0, and below 0xFF + 0x02
  // = 257 leaves 1.
  EXPECT_EQ(packet::yappc_checksum(Bytes(256, 0xFF)), 0x00);
  EXPECT_EQ(packet::yappc_checksum(Bytes{0x80}), 0x80);
  EXPECT_EQ(packet::yappc_checksum(Bytes{0xFF, 0x02}), 0x01);
}

// A full block of 256 bytes takes a path of its own: each of its positions
// counts, the sum wraps, and any block sums as byte-by-byte addition does.
TEST(Packet, YappcChecksumOfFullBlocks) {
  for (size_t position = 0; position < packet::kMaxData; ++position) {
    Bytes block(packet::kMaxData, 0x00);
    block[position] = static_cast<uint8_t>(position + 1);
    EXPECT_EQ(packet::yappc_checksum(block), static_cast<uint8_t>(position + 1)) << position;
  }
  struct Case {
    const char* name;
    uint8_t (*byte_at)(size_t);
    uint8_t expected;  // worked out by hand
  };
  // The names give the full sum and `expected` its low byte: 32640 = 127 * 256 + 128 gives 0x80,
  // and 255 * 255 = 65025 = 254 * 256 + 1 gives 0x01.
  const Case cases[] = {
      {"every byte 0x01: 256", [](size_t) -> uint8_t { return 0x01; }, 0x00},
      {"0 to 255: 32640", [](size_t i) { return static_cast<uint8_t>(i); }, 0x80},
      {"255 down to 0: 32640", [](size_t i) { return static_cast<uint8_t>(255 - i); }, 0x80},
      {"0x01, the last 0x02: 257", [](size_t i) -> uint8_t { return i == 255 ? 0x02 : 0x01; },
       0x01},
      {"0xFF, the first 0x00: 255 * 255", [](size_t i) -> uint8_t { return i == 0 ? 0x00 : 0xFF; },
       0x01},
  };
  for (const Case& c : cases) {
    Bytes block(packet::kMaxData);
    for (size_t i = 0; i < block.size(); ++i) block[i] = c.byte_at(i);
    EXPECT_EQ(packet::yappc_checksum(block), c.expected) << c.name;
  }
  // Blocks of every length around the full one, of pseudo-random bytes.
  uint32_t state = 12345;
  for (int round = 0; round < 64; ++round) {
    for (const size_t length : {size_t{1}, size_t{255}, size_t{256}, size_t{257}}) {
      Bytes block(length);
      uint8_t reference = 0;
      for (uint8_t& byte : block) {
        // A linear congruential step that wraps at 32 bits; with the fixed start, a failing round
        // comes back the same on the next run.
        state = state * 1103515245u + 12345u;
        // Taken from the middle bits, as the lowest bits of such a generator repeat after a few
        // steps.
        byte = static_cast<uint8_t>(state >> 16);
        reference = static_cast<uint8_t>(reference + byte);
      }
      EXPECT_EQ(packet::yappc_checksum(block), reference) << "round " << round << ", " << length;
    }
  }
}

TEST(Packet, DataPacketLengthByte) {
  struct Case {
    size_t size;
    uint8_t length_byte;
  };
  // A full block of 256 does not fit the length byte and is sent as 0, so 0 does not mean an empty
  // packet.
  for (const Case c : {Case{1, 1}, Case{232, 0xE8}, Case{255, 0xFF}, Case{256, 0}}) {
    Bytes data(c.size);
    // 7 is odd, so the 256 values of a full block differ from one another and a shifted or swapped
    // byte shows.
    for (size_t i = 0; i < c.size; ++i) data[i] = static_cast<uint8_t>(i * 7);
    Bytes out(packet::kMaxDataPacket, 0xAA);
    ASSERT_EQ(packet::make_data_packet(data, out), c.size + 2);
    EXPECT_EQ(out[0], 0x02);
    EXPECT_EQ(out[1], c.length_byte) << c.size;
    EXPECT_TRUE(std::equal(data.begin(), data.end(), out.begin() + 2)) << c.size;
  }
}

TEST(Packet, DataPacketBuiltInPlace) {
  // Source and target overlap by design. Copying forward byte by byte would overwrite "z" before
  // it is read and give "xyx", and writing 0x02 first would lose the "x".
  Bytes buffer(packet::kMaxDataPacket);
  const Bytes data = {'x', 'y', 'z'};
  std::copy(data.begin(), data.end(), buffer.begin());
  // The bytes read to the front of the buffer move two places on.
  const size_t length = packet::make_data_packet(std::span(buffer).first(3), buffer);
  EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + static_cast<long>(length)),
            (Bytes{0x02, 0x03, 'x', 'y', 'z'}));
}

TEST(Packet, YappCDataPacket) {
  struct Case {
    Bytes data;
    Bytes expected;
  };
  // The checksum follows the data and covers the data alone: one byte 0x80 gives 0x80, with
  // neither 0x02 nor the length added. For 255 bytes of 0x01 the length and the checksum are both
  // 0xFF.
  const Case cases[] = {
      {{0x01, 0x02, 0x03}, {0x02, 0x03, 0x01, 0x02, 0x03, 0x06}},
      {{0x80}, {0x02, 0x01, 0x80, 0x80}},
      {Bytes(256, 0xFF), concat({{0x02, 0x00}, Bytes(256, 0xFF), {0x00}})},
      {Bytes(255, 0x01), concat({{0x02, 0xFF}, Bytes(255, 0x01), {0xFF}})},
  };
  for (const Case& c : cases) {
    Bytes out(packet::kMaxYappCDataPacket, 0xAA);
    const size_t length = packet::make_yappc_data_packet(c.data, out);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + static_cast<long>(length)), c.expected)
        << c.data.size() << " bytes";
  }
  // Built in place, as the plain packet is.
  Bytes buffer(packet::kMaxYappCDataPacket);
  buffer[0] = 'x';
  buffer[1] = 'y';
  const size_t length = packet::make_yappc_data_packet(std::span(buffer).first(2), buffer);
  // The checksum is written as a sum of constants, 120 + 121 = 241, which still fits a byte and so
  // is allowed inside the braces.
  EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + static_cast<long>(length)),
            (Bytes{0x02, 0x02, 'x', 'y', 'x' + 'y'}));
}

TEST(Packet, EndOfFile) {
  EXPECT_EQ(packet::make_end_of_file(), (std::array<uint8_t, 2>{0x03, 0x01}));
}

TEST(Packet, ResumeRequest) {
  // The fourth byte counts from "R" to the last NUL: five fixed bytes plus the digits. Zero is
  // sent as one digit, giving 6; 512 gives 8 and 1000 gives 9.
  EXPECT_EQ(packet::make_resume_request(0),
            (Bytes{0x06, 0x01, 0x15, 0x06, 0x52, 0x00, 0x30, 0x00, 0x43, 0x00}));
  EXPECT_EQ(packet::make_resume_request(1000),
            (Bytes{0x06, 0x01, 0x15, 0x09, 0x52, 0x00, '1', '0', '0', '0', 0x00, 0x43, 0x00}));
  EXPECT_EQ(packet::make_resume_request(512),
            (Bytes{0x06, 0x01, 0x15, 0x08, 'R', 0x00, '5', '1', '2', 0x00, 'C', 0x00}));
  const Bytes longest = packet::make_resume_request(2147483647);
  // Ten digits: 5 + 10 = 15 counted bytes, or 0x0F, after the four leading ones.
  EXPECT_EQ(longest.size(), 19u);
  EXPECT_EQ(longest[3], 0x0F);
}

TEST(Packet, ResumeRequestParsed) {
  // Counts go through the builder and back; the last one needs more than 32 bits, so the parser
  // must not narrow it.
  for (int64_t count : {int64_t{0}, int64_t{7}, int64_t{512}, int64_t{1000}, int64_t{2147483647},
                        int64_t{9999999999}}) {
    EXPECT_EQ(packet::parse_resume_request(packet::make_resume_request(count)), count) << count;
  }
  // 1000 bytes received, written out by hand.
  EXPECT_EQ(packet::parse_resume_request(
                Bytes{0x06, 0x01, 0x15, 0x09, 0x52, 0x00, '1', '0', '0', '0', 0x00, 0x43, 0x00}),
            1000);
  const Bytes good = packet::make_resume_request(512);
  // Copies the valid request for 512 and replaces one byte, so a refusal can be put down to that
  // byte.
  const auto changed = [&](size_t at, uint8_t byte) {
    Bytes bytes = good;
    bytes[at] = byte;
    return bytes;
  };
  // Nothing may be missing or left over around a request. In the last entry the length byte is
  // right, 5 + 11 = 16 or 0x10, so it is the eleven digits that are refused; ten pass above.
  const Bytes refused[] = {
      {},
      Bytes(good.begin(), good.end() - 1),  // cut
      concat({good, {0x0D, 0x0A}}),         // a line end after it
      changed(0, 0x05),
      changed(2, 0x18),
      changed(3, 0x09),  // a length byte that does not count the bytes after it
      changed(4, 'r'),
      changed(6, '0'),  // a leading zero: "012"
      changed(7, 'x'),
      changed(10, 'T'),  // the standard form's letter place holds no C
      changed(11, 0x01),
      concat({{0x06, 0x01, 0x15, 0x04, 'R', 0x00}, {0x00, 'C', 0x00}}),  // no digits
      concat({{0x06, 0x01, 0x15, 0x10, 'R', 0x00}, bytes_of("12345678901"), {0x00, 'C', 0x00}}),
  };
  for (const Bytes& bytes : refused) {
    EXPECT_EQ(packet::parse_resume_request(bytes), std::nullopt) << test::text_of(bytes);
  }
}

}  // namespace
