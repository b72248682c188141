// Both programs end to end: a file encoded by vornt, its header and data files
// sent as one capture, and that capture decoded by vornc gives the file back.
#include <gtest/gtest.h>

#include <random>

#include "decoder/decoder.h"
#include "encoder/encoder.h"
#include "support/test_support.h"

namespace {

namespace console = platform::console;

using test::Bytes;
using test::bytes_of;

using test::operator+;

// The packets of a plain "YAPP.OUT" with a YappC checksum after each one's
// data, as a BBS sends them in YappC.
Bytes with_checksums(const Bytes& plain) {
  Bytes out;
  size_t at = 0;
  while (at < plain.size() && plain[at] == 0x02) {
    const size_t n = plain[at + 1] == 0 ? 256 : plain[at + 1];
    unsigned sum = 0;
    for (size_t i = 0; i < n + 2; ++i) {
      out.push_back(plain[at + i]);
      if (i >= 2) sum += plain[at + i];
    }
    out.push_back(static_cast<uint8_t>(sum));
    at += n + 2;
  }
  return out + Bytes(plain.begin() + static_cast<long>(at), plain.end());
}

class RoundTripTest : public test::TempDirTest {
 protected:
  void SetUp() override { make_dir("SRC"); }

  int run_encoder(const std::string& typed_name) {
    test::ScriptedConsole s;
    s.keys.type(typed_name + "\r" + "a description\r");
    const int code = encoder::run(s.console);
    bool ok = false;
    for (int r = 1; r <= console::kRows; ++r) ok = ok || s.row(r) == "OK !";
    EXPECT_TRUE(ok) << s.dump();
    return code;
  }
  int run_decoder(char mode) {
    test::ScriptedConsole s;
    s.keys.type(std::string("\r") + mode);
    const int code = decoder::run(s.console);
    ok_shown = s.row(24) == "OK !";
    if (!ok_shown) ADD_FAILURE() << s.dump();
    return code;
  }
  bool ok_shown = false;
};

TEST_F(RoundTripTest, EncodedFilesDecodeToTheSameBytes) {
  std::mt19937 random(20261222);
  std::vector<size_t> sizes = {0, 1, 2, 255, 256, 257, 511, 512, 513, 1000, 4096, 65553};
  for (int i = 0; i < 12; ++i) sizes.push_back(1 + random() % 70000);

  for (const size_t size : sizes) {
    SCOPED_TRACE("size " + std::to_string(size));
    const Bytes data = test::sample_data(size, static_cast<uint32_t>(random()));
    make_file("SRC/DATA.BIN", data);
    ASSERT_EQ(run_encoder("src\\data.bin"), 0);
    const Bytes header = read_file("YAPP.HEA");
    const Bytes packets = read_file("YAPP.OUT");
    const Bytes text = bytes_of("Ready to send....... \x05\x01\r\n");

    make_file("YAPP.IN", text + header + packets + bytes_of("\r\nBBS>"));
    ASSERT_EQ(run_decoder('S'), 0);
    EXPECT_TRUE(ok_shown);
    EXPECT_EQ(read_file("DATA.BIN"), data);

    make_file("YAPP.IN", text + header + with_checksums(packets));
    ASSERT_EQ(run_decoder('C'), 0);
    EXPECT_TRUE(ok_shown);
    EXPECT_EQ(read_file("DATA.BIN"), data);
  }
}

// Every block size and YappC, set in VORN.CFG: the header and data files
// as one capture decode to the same bytes, in mode S, or in mode C for YappC,
// whose header carries the date and whose packets carry their checksums.
TEST_F(RoundTripTest, EveryBlockSizeAndYappCDecodeToTheSameBytes) {
  std::mt19937 random(20261225);
  for (const size_t block_size : {size_t{1}, size_t{2}, size_t{100}, size_t{255}, size_t{256}}) {
    for (const bool yappc : {false, true}) {
      make_file("VORN.CFG", "x\r\nx\r\nYPUT\r\nyes\r\n" + std::to_string(block_size) +
                                (yappc ? "\r\nYAPPC\r\n" : "\r\nstandard\r\n"));
      for (const size_t size : {size_t{0}, size_t{1}, block_size - 1, block_size, block_size + 1,
                                10 * block_size, 3000 + block_size / 2}) {
        SCOPED_TRACE("block size " + std::to_string(block_size) + (yappc ? ", YappC, " : ", ") +
                     std::to_string(size) + " bytes");
        const Bytes data = test::sample_data(size, static_cast<uint32_t>(random()));
        make_file("SRC/DATA.BIN", data);
        ASSERT_EQ(run_encoder("src\\data.bin"), 0);
        const Bytes text = bytes_of("Ready to send....... \x05\x01\r\n");
        make_file("YAPP.IN",
                  text + read_file("YAPP.HEA") + read_file("YAPP.OUT") + bytes_of("\r\nBBS>"));
        ASSERT_EQ(run_decoder(yappc ? 'C' : 'S'), 0);
        EXPECT_TRUE(ok_shown);
        EXPECT_EQ(read_file("DATA.BIN"), data);
      }
    }
  }
}

}  // namespace
