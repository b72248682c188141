#include "decoder/block_decoder.h"

#include <gtest/gtest.h>

#include "platform/program_end.h"
#include "platform/routines.h"
#include "support/test_support.h"

namespace {

namespace console = platform::console;
namespace dosfs = platform::dosfs;
using platform::routines::run_program;

using test::Bytes;

using test::operator+;

struct PacketCase {
  const char* name;
  int checksum_bytes;
  int32_t announced;
  Bytes packets;
  Bytes written;          // the decoded file afterwards ("YAPP.BRK" after a break)
  const char* last_line;  // empty when the loop returned
};

// Test listings name the case, not its bytes.
void PrintTo(const PacketCase& c, std::ostream* os) {
  *os << c.name;
}

class BlockDecoderTest : public test::TempDirTest,
                         public ::testing::WithParamInterface<PacketCase> {};

TEST_P(BlockDecoderTest, Packets) {
  const PacketCase& c = GetParam();
  make_file("CAP.IN", c.packets);
  test::ScriptedConsole screen;
  decoder::Decoder d;
  d.capture_name = "CAP.IN";
  d.decoded_name = "OUT.BIN";
  d.checksum_bytes = c.checksum_bytes;
  d.announced_length = c.announced;
  d.counter.column = 30;
  d.counter.row = 21;
  bool returned = false;
  const int exit_code = run_program(screen.console, [&] {
    dosfs::File capture = dosfs::open_read("CAP.IN");
    dosfs::File decoded = dosfs::create("OUT.BIN");
    const decoder::BlockEnd end = decoder::decode_blocks(screen.console, d, capture, decoded);
    decoder::handle_block_end(screen.console, d, end, capture, decoded);
    returned = true;
  });
  EXPECT_EQ(exit_code, 0);
  EXPECT_EQ(returned, std::string(c.last_line).empty()) << screen.dump();
  if (returned) {
    EXPECT_EQ(read_file("OUT.BIN"), c.written);
    EXPECT_EQ(d.counted_length, static_cast<int64_t>(c.written.size()));
  } else {
    const bool broke = exists("YAPP.BRK");
    EXPECT_EQ(read_file(broke ? "YAPP.BRK" : "OUT.BIN"), c.written);
    int r = console::kRows;
    while (r > 1 && screen.row(r).empty()) --r;
    EXPECT_EQ(screen.row(r), c.last_line);
  }
}

const Bytes k256(256, 0xFF);

INSTANTIATE_TEST_SUITE_P(
    Decoder, BlockDecoderTest,
    ::testing::Values(
        PacketCase{"yappc_one_byte", 1, 1, {0x02, 0x01, 0x41, 0x41}, {0x41}, ""},
        PacketCase{
            "yappc_bad_checksum", 1, 1, {0x02, 0x01, 0x41, 0x42}, {}, "Length               : 0"},
        PacketCase{"yappc_sum_wraps", 1, 2, {0x02, 0x02, 0xFF, 0x02, 0x01}, {0xFF, 0x02}, ""},
        PacketCase{"yappc_length_zero_is_256", 1, 256, Bytes{0x02, 0x00} + k256 + Bytes{0x00}, k256,
                   ""},
        PacketCase{"standard_length_zero_is_256", 0, 256, Bytes{0x02, 0x00} + k256, k256, ""},
        PacketCase{
            "stops_at_the_announced_length", 0, 1, {0x02, 0x01, 0x41, 0x07, 0x07}, {0x41}, ""},
        PacketCase{"missing_start",
                   0,
                   5,
                   {0x03, 0x01},
                   {},
                   "Start of block expected, not found! (trying to decode YappC as standard??)"},
        PacketCase{
            "empty_capture", 1, 5, {}, {}, "All bytes requested not received (disc error??)"},
        PacketCase{
            "missing_length", 1, 5, {0x02}, {}, "All bytes requested not received (disc error??)"},
        PacketCase{
            "yappc_checksum_missing", 1, 5, {0x02, 0x01, 0x41}, {}, "Length               : 0"},
        PacketCase{
            "yappc_no_data_after_length", 1, 5, {0x02, 0x05}, {}, "Length               : 0"},
        PacketCase{"standard_short_data_is_kept",
                   0,
                   5,
                   {0x02, 0x05, 'a', 'b'},
                   {'a', 'b'},
                   "All bytes requested not received (disc error??)"},
        PacketCase{"standard_no_data_ends_loop", 0, 5, {0x02, 0x01, 'a', 0x02, 0x05}, {'a'}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
