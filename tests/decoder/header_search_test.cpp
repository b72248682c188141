/*
 * Checks how decoder::find_header picks a transfer's header out of raw capture bytes. Each test
 * builds a capture in memory and passes it in one call, so no state or order links the tests. A
 * header counts only if its length byte leads to an STX, and header_size runs from the capture's
 * first byte to the header's end.
 */
#include "decoder/header_search.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace {

using test::Bytes;
using test::bytes_of;
using test::header_packet;
using test::operator+;

const Bytes kStx = {0x02, 0x01, 'x'};

TEST(HeaderSearch, HeaderAtStart) {
  const auto found = decoder::find_header(header_packet("TEST.TXT", "1000") + kStx);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->header_size, 16u);
  EXPECT_EQ(found->name, "TEST.TXT");
  EXPECT_EQ(found->announced_length, 1000);
}

TEST(HeaderSearch, TextBeforeHeaderIsSkipped) {
  // The 0x01 here is a decoy: its length would be the CR, 13, and offset 22 + 2 + 13 = 37 holds a
  // letter of the real header, not an STX. The result is 30 + 16 = 46.
  const Bytes text = bytes_of("Ready to send....... \x05\x01\r\nabcde");
  ASSERT_EQ(text.size(), 30u);
  const auto found = decoder::find_header(text + header_packet("TEST.TXT", "1000") + kStx);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->header_size, 46u);
}

TEST(HeaderSearch, StxBeyondTheBytesAtHandIsNotAccepted) {
  // A 0x01 at 1990 with L = 14 puts its STX at 2006: past the 2000 bytes read.
  Bytes capture(1990, 'a');
  capture = capture + header_packet("TEST.TXT", "1000") + kStx;
  // The caller sets the window: the same bytes uncut are searched past 2000.
  EXPECT_FALSE(decoder::find_header(std::span(capture).first(decoder::kHeaderSearchBytes)));
  EXPECT_TRUE(decoder::find_header(capture));
}

// A terminal that strips control bytes takes the header's SOH, its length
// byte (here 14), its NULs and the packets' STX with them: nothing is left to
// find, whatever the text around it.
TEST(HeaderSearch, CaptureWithItsControlBytesStrippedHasNoHeader) {
  const Bytes capture = bytes_of("Ready to send....... \x05\x01\r\n") +
                        header_packet("TEST.TXT", "1000") + kStx + Bytes(300, 'd');
  Bytes stripped;
  for (const uint8_t byte : capture) {
    if (byte >= 32 || byte == '\r' || byte == '\n') stripped.push_back(byte);
  }
  ASSERT_TRUE(decoder::find_header(capture));
  EXPECT_FALSE(decoder::find_header(stripped));
}

TEST(HeaderSearch, LaterHeaderAfterOneWhoseSizeDoesNotConvert) {
  // The letter O spoils the size, while the STX stands where the length byte points, so only the
  // number can rule this header out.
  const Bytes capture = header_packet("BAD.TXT", "10O0") + bytes_of("\x02 junk ") +
                        header_packet("GOOD.TXT", "77") + kStx;
  const auto found = decoder::find_header(capture);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->name, "GOOD.TXT");
  EXPECT_EQ(found->announced_length, 77);
  EXPECT_EQ(found->header_size, capture.size() - kStx.size());
}

TEST(HeaderSearch, MissingSizeFieldIsSkipped) {
  // L = 4 covers the name and its NUL, and the STX follows correctly.
  const Bytes no_size = {0x01, 0x04, 'A', '.', 'B', 0x00, 0x02};
  EXPECT_FALSE(decoder::find_header(no_size + kStx));
}

TEST(HeaderSearch, NameWithDirectoryPartGivesBareName) {
  for (const char* carried :
       {"..\\..\\EVIL.TXT", "C:EVIL.TXT", "/etc/EVIL.TXT", "A:\\X/Y\\EVIL.TXT"}) {
    const auto found = decoder::find_header(header_packet(carried, "5") + kStx);
    ASSERT_TRUE(found) << carried;
    EXPECT_EQ(found->name, "EVIL.TXT") << carried;
  }
}

TEST(HeaderSearch, NothingToFind) {
  EXPECT_FALSE(decoder::find_header({}));
  EXPECT_FALSE(decoder::find_header(Bytes(2000, 'x')));
  EXPECT_FALSE(decoder::find_header(Bytes{0x01}));
  // A length of 255 points far past the end.
  EXPECT_FALSE(decoder::find_header(Bytes{0x01, 0xFF}));
  // Length 8 and the STX at offset 10 agree; the CR inside the name is what rules it out.
  const Bytes with_cr = {0x01, 0x08, 'A', '.', 'B', 0x0D, '1', 0x00, '2', 0x00, 0x02};
  EXPECT_FALSE(decoder::find_header(with_cr));
}

}  // namespace
