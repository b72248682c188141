// The break report and the join with the decoded-file path on another file
// system or drive than the YAPP path: on POSIX a tmpfs in /dev/shm; under
// Wine drive V: and C:\vorn-shm, which the test run maps onto another file
// system (wine_drives.sh). The partial data move to YAPP.BRK all the same,
// and a join that breaks again replaces YAPP.BRK with the joined bytes.
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "decoder/decoder_test.h"
#include "support/test_support.h"
#include "yapp/packet.h"

namespace {

namespace fs = std::filesystem;

using test::Bytes;
using test::data_packets;
using test::header_packet;
using test::sample_data;
using test::operator+;

using test::DecoderTest;

std::vector<fs::path> other_places() {
#ifdef _WIN32
  return {fs::path(L"V:\\"), fs::path(L"C:\\vorn-shm")};
#else
  return {fs::path("/dev/shm")};
#endif
}

TEST_F(DecoderTest, BreakReportAcrossFileSystems) {
  int places = 0;
  for (const fs::path& place : other_places()) {
    SCOPED_TRACE(place.string());
    std::error_code error;
    if (!fs::is_directory(place, error)) continue;
    ++places;
    clear_dir();
    const test::TempDir down_dir("vorn-down-", place);
    const fs::path& down = down_dir.path();
    decoded_path = test::dos_path(down) + "\\";
    const Bytes data = sample_data(3000, 21);
    Bytes packets = data_packets(data, true);
    packets[4 * 259 + 3] ^= 0x10;
    make_file("YAPP.IN", header_packet("A.TXT", "3000") + packets);
    // An empty YAPP.BRK saves nothing and is replaced; a saved part that
    // waits is replaced only by its own resumption, below.
    make_file("YAPP.BRK", "");
    EXPECT_EQ(decode("C"), 0) << screen->dump();
    EXPECT_EQ(last_row(), "Length               : 1024");
    EXPECT_EQ(read_file("YAPP.BRK"), Bytes(data.begin(), data.begin() + 1024));
    const auto request = yapp::packet::make_resume_request(1024);
    EXPECT_EQ(read_file("YAPP.ERR"), Bytes(request.begin(), request.end()));
    EXPECT_FALSE(fs::exists(down / "A.TXT"));

    // The resumed transfer breaks again after two packets.
    Bytes rest = data_packets(Bytes(data.begin() + 1024, data.end()), true);
    rest[2 * 259 + 3] ^= 0x10;
    make_file("YAPP.IN", header_packet("A.TXT", "3000") + rest);
    EXPECT_EQ(decode("J"), 0) << screen->dump();
    EXPECT_EQ(read_file("YAPP.BRK"), Bytes(data.begin(), data.begin() + 1536));
    const auto again = yapp::packet::make_resume_request(1536);
    EXPECT_EQ(read_file("YAPP.ERR"), Bytes(again.begin(), again.end()));
    EXPECT_TRUE(fs::is_empty(down));
  }
  if (places == 0) GTEST_SKIP() << "no other file system or drive here";
}

}  // namespace
