/*
 * Runs decoder::decode_blocks by itself over small hand-written captures and checks how the packet
 * loop ends, what it writes and what its on-screen counter shows. Each table entry supplies raw
 * packet bytes, a mode and an announced length; the single parameterized test turns them into
 * files in a temporary directory, calls the loop and compares the results. The captures carry no
 * header packet, so the announced length is set directly in the Decoder, and byte 0 of the capture
 * is where the first packet's start byte is due.
 */
#include "decoder/block_decoder.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace {

namespace dosfs = platform::dosfs;
using decoder::BlockEnd;
using decoder::Mode;

using test::Bytes;

using test::operator+;

// The table below fills this struct by position, so a change in the order of the fields has to be
// made in each entry too.
struct PacketCase {
  // Also becomes the suffix of the test's name, for which GoogleTest requires unique names of
  // letters, digits and underscores.
  const char* name;
  Mode mode;
  // Counts file bytes, not packets or capture bytes. A value above what the packets carry keeps
  // the loop asking for more, which is how the cases with 5 reach a capture that runs out.
  int32_t announced;
  // Per packet: 0x02, a length byte, the data and, in YappC and Join, one checksum byte. A length
  // of 0 stands for 256.
  Bytes packets;
  Bytes written;  // the decoded file afterwards
  BlockEnd end;
  int packets_written;  // what the block counter shows: 0 leaves it unwritten
};

// Test listings name the case, not its bytes.
void PrintTo(const PacketCase& c, std::ostream* os) {
  *os << c.name;
}

// WithParamInterface adds only the parameter, since the fixture gets its test base from
// TempDirTest.
class BlockDecoderTest : public test::TempDirTest,
                         public ::testing::WithParamInterface<PacketCase> {};

TEST_P(BlockDecoderTest, Packets) {
  const PacketCase& c = GetParam();
  make_file("CAP.IN", c.packets);
  test::ScriptedConsole screen;
  decoder::Decoder d;
  d.capture_name = "CAP.IN";
  d.decoded_name = "OUT.BIN";
  d.mode = c.mode;
  d.announced_length = c.announced;
  // Screen positions count from 1, so column 30 puts 29 blanks before the number expected below.
  d.counter.column = 30;
  d.counter.row = 21;
  {
    // Both File objects end with this block, before OUT.BIN is read back.
    dosfs::File capture = dosfs::open_read("CAP.IN");
    dosfs::File decoded = dosfs::create("OUT.BIN");
    EXPECT_EQ(decoder::decode_blocks(screen.console, d, capture, decoded), c.end);
  }
  EXPECT_EQ(read_file("OUT.BIN"), c.written);
  // The counter counts the packets written, at its place in column 30.
  EXPECT_EQ(screen.row(21),
            c.packets_written == 0 ? "" : std::string(29, ' ') + std::to_string(c.packets_written));
}

// The sum of these bytes is 256 * 255 = 65280 = 0xFF00, whose low byte is 0; hence the 0x00
// checksum in the YappC case that uses them.
const Bytes k256(256, 0xFF);

// The checksum is the data's sum modulo 256: in yappc_sum_wraps 0xFF + 0x02 = 0x101, stored as
// 0x01. A YappC packet cut short writes nothing and ends in ChecksumError, while a standard one,
// having no checksum, keeps the bytes that arrived and counts as a packet. With no data at all
// after the length, standard mode gives DataEnded and leaves the counter at the packets before it.
INSTANTIATE_TEST_SUITE_P(
    Decoder, BlockDecoderTest,
    ::testing::Values(
        PacketCase{"yappc_one_byte",
                   Mode::YappC,
                   1,
                   {0x02, 0x01, 0x41, 0x41},
                   {0x41},
                   BlockEnd::Reached,
                   1},
        PacketCase{"yappc_bad_checksum",
                   Mode::YappC,
                   1,
                   {0x02, 0x01, 0x41, 0x42},
                   {},
                   BlockEnd::ChecksumError,
                   0},
        PacketCase{"yappc_sum_wraps",
                   Mode::YappC,
                   2,
                   {0x02, 0x02, 0xFF, 0x02, 0x01},
                   {0xFF, 0x02},
                   BlockEnd::Reached,
                   1},
        PacketCase{"join_checks_sums",
                   Mode::Join,
                   1,
                   {0x02, 0x01, 0x41, 0x40},
                   {},
                   BlockEnd::ChecksumError,
                   0},
        PacketCase{"yappc_length_zero_is_256", Mode::YappC, 256,
                   Bytes{0x02, 0x00} + k256 + Bytes{0x00}, k256, BlockEnd::Reached, 1},
        PacketCase{"standard_length_zero_is_256", Mode::Standard, 256, Bytes{0x02, 0x00} + k256,
                   k256, BlockEnd::Reached, 1},
        // The end-of-file packet, then bytes the loop never reads.
        PacketCase{"stops_at_the_announced_length",
                   Mode::Standard,
                   1,
                   {0x02, 0x01, 0x41, 0x03, 0x01, 0x07},
                   {0x41},
                   BlockEnd::Reached,
                   1},
        // Where the count is met the transfer must end: its end-of-file
        // packet whole, or the capture's end.
        PacketCase{"capture_ends_at_the_count",
                   Mode::Standard,
                   1,
                   {0x02, 0x01, 0x41},
                   {0x41},
                   BlockEnd::Reached,
                   1},
        PacketCase{"other_bytes_at_the_count",
                   Mode::Standard,
                   1,
                   {0x02, 0x01, 0x41, 0x07, 0x07},
                   {0x41},
                   BlockEnd::NotEnded,
                   1},
        PacketCase{"a_lone_etx_at_the_end_is_no_end_of_file",
                   Mode::Standard,
                   1,
                   {0x02, 0x01, 0x41, 0x03},
                   {0x41},
                   BlockEnd::NotEnded,
                   1},
        PacketCase{"etx_then_another_byte",
                   Mode::YappC,
                   1,
                   {0x02, 0x01, 0x41, 0x41, 0x03, 0x02},
                   {0x41},
                   BlockEnd::NotEnded,
                   1},
        PacketCase{"another_packet_at_the_count",
                   Mode::Join,
                   1,
                   {0x02, 0x01, 0x41, 0x41, 0x02, 0x01, 0x42, 0x42, 0x03, 0x01},
                   {0x41},
                   BlockEnd::NotEnded,
                   1},
        PacketCase{"yappc_end_of_file_packet",
                   Mode::YappC,
                   1,
                   {0x02, 0x01, 0x41, 0x41, 0x03, 0x01},
                   {0x41},
                   BlockEnd::Reached,
                   1},
        PacketCase{"missing_start", Mode::Standard, 5, {0x03, 0x01}, {}, BlockEnd::NoStart, 0},
        PacketCase{"empty_capture", Mode::YappC, 5, {}, {}, BlockEnd::CaptureEnded, 0},
        PacketCase{"missing_length", Mode::YappC, 5, {0x02}, {}, BlockEnd::CaptureEnded, 0},
        PacketCase{"yappc_checksum_missing",
                   Mode::YappC,
                   5,
                   {0x02, 0x01, 0x41},
                   {},
                   BlockEnd::ChecksumError,
                   0},
        PacketCase{"yappc_no_data_after_length",
                   Mode::YappC,
                   5,
                   {0x02, 0x05},
                   {},
                   BlockEnd::ChecksumError,
                   0},
        PacketCase{"standard_short_data_is_kept",
                   Mode::Standard,
                   5,
                   {0x02, 0x05, 'a', 'b'},
                   {'a', 'b'},
                   BlockEnd::CaptureEnded,
                   1},
        PacketCase{"standard_no_data_ends_loop",
                   Mode::Standard,
                   5,
                   {0x02, 0x01, 'a', 0x02, 0x05},
                   {'a'},
                   BlockEnd::DataEnded,
                   1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
