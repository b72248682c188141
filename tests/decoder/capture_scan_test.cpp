// Reading a capture's packets both ways, and counting a YappC capture's data
// to its end-of-file packet.
#include "decoder/capture_scan.h"

#include <algorithm>
#include <optional>
#include <span>

#include <gtest/gtest.h>

#include "decoder/decoder_test.h"
#include "support/test_support.h"

namespace {

namespace capture_scan = decoder::capture_scan;
namespace dosfs = platform::dosfs;
using capture_scan::Form;
using test::Bytes;
using test::bytes_of;
using test::data_packets;
using test::first_bytes;
using test::kEndOfTransfer;
using test::sample_data;
using test::operator+;

struct FormCase {
  const char* name;
  Bytes packets;  // from the first STX on
  int32_t announced;
  Form form;
};

void PrintTo(const FormCase& c, std::ostream* os) {
  *os << c.name;
}

Bytes repeated(const Bytes& part, size_t times) {
  Bytes out;
  for (size_t i = 0; i < times; ++i) out = out + part;
  return out;
}

// Packets with one data byte changed: its YappC checksum no longer holds.
Bytes damaged_at(Bytes packets, size_t data_byte) {
  packets[data_byte] ^= 0x10;
  return packets;
}

const Bytes k1000 = sample_data(1000);

class ReadForms : public ::testing::TestWithParam<FormCase> {};

TEST_P(ReadForms, Table) {
  const FormCase& c = GetParam();
  EXPECT_EQ(capture_scan::read_forms(c.packets, c.announced), c.form);
}

// The bytes of a window that is still growing: a form given as settled is
// the one the whole window gives, at every length the bytes reach.
TEST_P(ReadForms, SettledFormIsTheWholeWindowsForm) {
  const FormCase& c = GetParam();
  const size_t window = std::min(c.packets.size(), capture_scan::kWindowBytes);
  const std::span<const uint8_t> bytes(c.packets.data(), window);
  const Form whole = capture_scan::read_forms(bytes, c.announced);
  for (size_t n = 0; n <= window; ++n) {
    const std::optional<Form> settled = capture_scan::settled_form(bytes.first(n), c.announced);
    if (settled) {
      EXPECT_EQ(*settled, whole) << n << " bytes";
    }
  }
}

TEST(SettledForm, ComesWithTheFirstPackets) {
  const Bytes yappc = data_packets(k1000, true) + kEndOfTransfer;
  const Bytes standard = data_packets(k1000, false) + kEndOfTransfer;
  // The standard reading of YappC packets stops at the first checksum byte,
  // the YappC reading of standard packets at the second packet's length
  // byte; the other reading must then have read its second packet whole,
  // or more bytes could stop it at the same packet.
  EXPECT_EQ(capture_scan::settled_form(first_bytes(yappc, 2 * 259), 1000), Form::YappC);
  EXPECT_EQ(capture_scan::settled_form(first_bytes(standard, 2 * 258), 1000), Form::Standard);
  EXPECT_EQ(capture_scan::settled_form(first_bytes(yappc, 2 * 259 - 1), 1000), std::nullopt);
  EXPECT_EQ(capture_scan::settled_form(first_bytes(standard, 258 + 2), 1000), std::nullopt);
  EXPECT_EQ(capture_scan::settled_form(first_bytes(yappc, 100), 1000), std::nullopt);
  // A whole small transfer with its end-of-file packet is settled.
  const Bytes small = data_packets(bytes_of("ab"), false) + Bytes{0x03, 0x01};
  EXPECT_EQ(capture_scan::settled_form(small, 2), capture_scan::read_forms(small, 2));
}

INSTANTIATE_TEST_SUITE_P(
    Decoder, ReadForms,
    ::testing::Values(
        FormCase{"standard", data_packets(k1000, false) + kEndOfTransfer, 1000, Form::Standard},
        FormCase{"yappc", data_packets(k1000, true) + kEndOfTransfer, 1000, Form::YappC},
        // A bad checksum leaves the framing whole: still YappC.
        FormCase{"yappc_damaged_in_third_packet",
                 damaged_at(data_packets(k1000, true), 2 * 259 + 40) + kEndOfTransfer, 1000,
                 Form::YappC},
        FormCase{"yappc_damaged_in_first_packet",
                 damaged_at(data_packets(k1000, true), 40) + kEndOfTransfer, 1000, Form::YappC},
        FormCase{"standard_broken_off_between_packets",
                 first_bytes(data_packets(k1000, false), 2 * 258), 1000, Form::Standard},
        FormCase{"yappc_broken_off_after_an_stx",
                 first_bytes(data_packets(k1000, true), 2 * 259 + 1), 1000, Form::YappC},
        // Block sizes an uploading program may choose.
        FormCase{"standard_blocks_of_1", data_packets(sample_data(10), false, 1) + kEndOfTransfer,
                 10, Form::Standard},
        FormCase{"yappc_blocks_of_1", data_packets(sample_data(10), true, 1) + kEndOfTransfer, 10,
                 Form::YappC},
        FormCase{"standard_blocks_of_2", data_packets(sample_data(600), false, 2) + kEndOfTransfer,
                 600, Form::Standard},
        FormCase{"yappc_blocks_of_255", data_packets(sample_data(600), true, 255) + kEndOfTransfer,
                 600, Form::YappC},
        FormCase{"standard_one_byte", data_packets(bytes_of("a"), false) + kEndOfTransfer, 1,
                 Form::Standard},
        FormCase{"yappc_one_byte", data_packets(bytes_of("a"), true) + kEndOfTransfer, 1,
                 Form::YappC},
        // The standard reading has its data once the packet's are read: the
        // end-of-file packet must follow, not a checksum byte.
        FormCase{"yappc_one_packet_ending_the_capture", data_packets(bytes_of("ab"), true), 2,
                 Form::YappC},
        // The checksum never came: both read the data alike.
        FormCase{"one_packet_cut_before_its_checksum", {0x02, 0x02, 'a', 'b'}, 2, Form::Alike},
        FormCase{"cut_after_the_length_byte", {0x02, 0x00, 'a'}, 1000, Form::Alike},
        FormCase{"no_packets", kEndOfTransfer, 0, Form::Alike},
        // Both stop where the second packet should start.
        FormCase{"text_after_one_packet", Bytes{0x02, 0x05} + bytes_of("hello world"), 1000,
                 Form::Neither},
        // Both readings hold through the window; only the checksums tell.
        FormCase{"both_frame_checksums_fail", repeated({0x02, 0x02, 0x02, 0x02}, 600), 100000,
                 Form::Standard},
        FormCase{"both_frame_checksums_hold", repeated({0x02, 0x01, 0x02, 0x02}, 600), 100000,
                 Form::Alike},
        // Where the data reach the announced length only the end-of-file
        // packet may follow.
        FormCase{"standard_more_than_announced", data_packets(k1000, false) + kEndOfTransfer, 256,
                 Form::Neither}),
    [](const auto& info) { return std::string(info.param.name); });

class CountYappcData : public test::TempDirTest {
 protected:
  capture_scan::DataCount count(const Bytes& packets, int64_t limit = 1'000'000) {
    make_file("CAP.IN", bytes_of("BBS") + packets);
    dosfs::File capture = dosfs::open_read("CAP.IN");
    capture.seek(3);
    return capture_scan::count_yappc_data(capture, buffer, limit);
  }
  std::array<uint8_t, 300> buffer{};
};

TEST_F(CountYappcData, ToTheEndOfFilePacket) {
  const Bytes packets = data_packets(k1000, true);
  struct Case {
    const char* name;
    Bytes bytes;
    int64_t limit;
    int64_t counted;
    bool end_of_file;
  };
  const Case cases[] = {
      {"whole", packets + kEndOfTransfer, 1000, 1000, true},
      {"end_of_file_cut_after_its_etx", packets + Bytes{0x03}, 1000, 1000, true},
      {"broken_off_between_packets", first_bytes(packets, 2 * 259), 1000, 512, false},
      {"broken_off_after_an_stx", first_bytes(packets, 2 * 259 + 1), 1000, 512, false},
      {"broken_off_inside_a_packet", first_bytes(packets, 2 * 259 + 100), 1000, 512, false},
      {"checksums_unchecked", damaged_at(packets, 40) + kEndOfTransfer, 1000, 1000, true},
      {"etx_followed_by_other", packets + Bytes{0x03, 0x03}, 1000, 1000, false},
      {"standard_capture", data_packets(k1000, false) + kEndOfTransfer, 1000, 256, false},
      // Past the limit the count stops at once.
      {"beyond_the_limit", packets + kEndOfTransfer, 300, 512, false},
      {"no_packets", kEndOfTransfer, 0, 0, true},
  };
  for (const Case& c : cases) {
    const capture_scan::DataCount counted = count(c.bytes, c.limit);
    EXPECT_EQ(counted.bytes, c.counted) << c.name;
    EXPECT_EQ(counted.end_of_file, c.end_of_file) << c.name;
  }
}

TEST_F(CountYappcData, ReadFormsLeavesTheCaptureAtTheFirstPacket) {
  make_file("CAP.IN", bytes_of("BBS") + data_packets(k1000, true) + kEndOfTransfer);
  dosfs::File capture = dosfs::open_read("CAP.IN");
  std::array<uint8_t, capture_scan::kWindowBytes> window{};
  EXPECT_EQ(capture_scan::read_forms(capture, window, 3, 1000), Form::YappC);
  std::array<uint8_t, 2> next{};
  ASSERT_EQ(capture.read_block(next), 2u);
  EXPECT_EQ(next[0], 0x02);
  EXPECT_EQ(next[1], 0x00);
}

// What follows the window is never read: captures that both readings frame
// for its 2000 bytes read alike, whatever comes after.
TEST_F(CountYappcData, ReadFormsReadsTheWindowOnly) {
  const Bytes both = repeated({0x02, 0x01, 0x02, 0x02}, 600) + bytes_of("and then text");
  ASSERT_EQ(capture_scan::read_forms(both, 100000), Form::Standard);
  make_file("CAP.IN", bytes_of("BBS") + both);
  dosfs::File capture = dosfs::open_read("CAP.IN");
  std::array<uint8_t, capture_scan::kWindowBytes> window{};
  EXPECT_EQ(capture_scan::read_forms(capture, window, 3, 100000), Form::Alike);
}

}  // namespace
