// Both programs end to end: a file encoded by vornt, its header and data files
// sent as one capture, and that capture decoded by vornc gives the file back.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "decoder/command_line.h"
#include "decoder/decoder.h"
#include "encoder/command_line.h"
#include "encoder/encoder.h"
#include "platform/files/dos_time.h"
#include "platform/files/dosfs.h"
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
  // Larger than the encoder's gathered writes (256 KiB) and several of the
  // decoder's reads (64 KiB): packets are built across a write-out and read
  // across the read buffer's end.
  sizes.push_back(300000);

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

// vornt's forms, each encoded from a script and decoded by vornc -m auto as
// one capture: the form the packets carry is the one chosen, and the bytes
// come back. vornt's further block sizes and YappC packets are rows of this
// table as vornt gains them.
struct EncoderForm {
  const char* name;
  std::vector<std::string> options;  // vornt's, before the file
  size_t block_size;
  bool checksums;  // YAPP.OUT carries YappC checksums
};

const EncoderForm kEncoderForms[] = {
    {"standard, blocks of 256", {}, 256, false},
    {"standard, blocks of 255", {"--block-size=255"}, 255, false},
    {"standard, blocks of 2", {"-b", "2"}, 2, false},
    {"standard, blocks of 1", {"-b1"}, 1, false},
    {"YappC, blocks of 256", {"--yappc"}, 256, true},
    {"YappC, blocks of 255", {"--yappc", "--block-size=255"}, 255, true},
    {"YappC, blocks of 1", {"--yappc", "-b", "1"}, 1, true},
};

test::CommandLineResult command(test::CommandLine program, const char* name,
                                const std::vector<std::string>& args) {
  std::vector<std::string> argv = {name};
  argv.insert(argv.end(), args.begin(), args.end());
  return test::run_command_line(program, argv);
}

TEST_F(RoundTripTest, EveryEncoderFormDecodesInModeAuto) {
  for (const EncoderForm& form : kEncoderForms) {
    const size_t n = form.block_size;
    const std::set<size_t> sizes = {0, 1, n - 1, n, n + 1, 10 * n, 1000, 65553};
    for (const size_t size : sizes) {
      SCOPED_TRACE(std::string(form.name) + ", size " + std::to_string(size));
      clear_dir();
      make_dir("SRC");
      const Bytes data = test::sample_data(size, static_cast<uint32_t>(size + n));
      make_file("SRC/DATA.BIN", data);
      std::vector<std::string> args = form.options;
      args.insert(args.end(), {"--no-description", "SRC/DATA.BIN"});
      const auto encoded = command(encoder::run_command_line, "vornt", args);
      ASSERT_EQ(encoded.exit_code, 0) << encoded.err;
      const Bytes header = read_file("YAPP.HEA");
      const Bytes packets = read_file("YAPP.OUT");
      const Bytes text = bytes_of("Ready to send....... \x05\x01\r\n");
      // A standard transfer, and the same packets as a YappC one.
      std::vector<std::pair<Bytes, bool>> captures = {{packets, form.checksums}};
      if (!form.checksums) captures.emplace_back(with_checksums(packets), true);
      for (const auto& [sent, yappc] : captures) {
        make_file("YAPP.IN", text + header + sent + bytes_of("\r\nBBS>"));
        const auto decoded = command(decoder::run_command_line, "vornc", {"-m", "auto", "YAPP.IN"});
        ASSERT_EQ(decoded.exit_code, 0) << decoded.out << decoded.err;
        // An empty file has no packets: it is decoded as standard YAPP.
        const bool shown_yappc = yappc && size > 0;
        EXPECT_EQ(decoded.out.rfind(std::string("Capture file type    : ") +
                                        (shown_yappc ? "YappC" : "Yapp") + "\n",
                                    0),
                  0u)
            << decoded.out;
        EXPECT_TRUE(decoded.out.ends_with("\nOK !\n")) << decoded.out;
        EXPECT_EQ(read_file("DATA.BIN"), data);
      }
    }
  }
}

// A checked upload carries the file's time in its header, and the file
// decoded from it gets that time again, in each form vornc reads it.
TEST_F(RoundTripTest, AYappCUploadGivesTheDecodedFileTheSentFilesTime) {
  namespace dos_time = platform::dos_time;
  const dos_time::DosDateTime times[] = {
      dos_time::from_fields({1980, 1, 1, 0, 0, 0}),
      dos_time::from_fields({2019, 7, 4, 13, 45, 30}),
      dos_time::from_fields({2107, 12, 31, 23, 59, 58}),
  };
  for (const dos_time::DosDateTime& time : times) {
    for (const char* mode : {"auto", "c"}) {
      SCOPED_TRACE(std::to_string(time.packed()) + ", -m " + mode);
      clear_dir();
      make_dir("SRC");
      make_file("SRC/DATA.BIN", test::sample_data(1000, time.packed()));
      ASSERT_EQ(platform::dosfs::try_set_modification_time("SRC\\DATA.BIN", time),
                platform::DosError::None);
      const auto encoded = command(encoder::run_command_line, "vornt",
                                   {"--yappc", "--no-description", "SRC/DATA.BIN"});
      ASSERT_EQ(encoded.exit_code, 0) << encoded.err;
      make_file("YAPP.IN", read_file("YAPP.HEA") + read_file("YAPP.OUT"));
      const auto decoded = command(decoder::run_command_line, "vornc", {"-m", mode, "YAPP.IN"});
      ASSERT_EQ(decoded.exit_code, 0) << decoded.out << decoded.err;
      EXPECT_EQ(read_file("DATA.BIN"), read_file("SRC/DATA.BIN"));
      EXPECT_EQ(platform::dosfs::modification_time("DATA.BIN"), time);
    }
  }
}

}  // namespace
