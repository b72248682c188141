// A capture of several transfers: --all decodes each into its own file with
// its own lines until one breaks; without it, the line that tells how many
// more the capture holds.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decoder/decoder_test.h"
#include "decoder/transfers.h"

namespace {

using test::Bytes;
using test::bytes_of;
using test::data_packets;
using test::header_packet;
using test::resume_request;
using test::sample_data;
using test::vornc;
using test::operator+;

// What follows every transfer here: the end-of-file packet and the BBS's
// prompt, 14 bytes.
const Bytes kAfter = Bytes{0x03, 0x01} + bytes_of("\r\n73 de BBS>\r\n");

// One transfer as a capture holds it: text, header, packets, end of file.
struct Transfer {
  std::string name;
  Bytes data;
  bool yappc = true;
  std::string text_before;
  Bytes bytes() const {
    return bytes_of(text_before) + header_packet(name, std::to_string(data.size())) +
           data_packets(data, yappc) + kAfter;
  }
  // Capture bytes before its first data packet, counted from where its own
  // bytes begin: what "Removing header" shows for it.
  size_t header_size() const {
    return text_before.size() + header_packet(name, std::to_string(data.size())).size();
  }
};

// The batch lines of a transfer that decoded completely.
std::string ok_lines(const Transfer& t, size_t removed, const char* form = "YappC") {
  const size_t blocks = (t.data.size() + 255) / 256;
  return std::string("Capture file type    : ") + form + "\n" + "Writing file         : " + t.name +
         "\n" + "Received length      : " + std::to_string(t.data.size()) + "\n" +
         "Removing header      : " + std::to_string(removed) + "\n" +
         "256 byte blocks      : " + std::to_string(blocks) + "/" + std::to_string(blocks) + "\n" +
         "Counted length       : " + std::to_string(t.data.size()) + "\n" + "OK !\n";
}

class AllTransfersTest : public test::DecoderTest {
 protected:
  Transfer first{"A.TXT", sample_data(1000, 1), true, "BBS text\r\n"};
  Transfer second{"B.TXT", sample_data(600, 2), true, "B.TXT follows\r\n"};
  Transfer third{"C.TXT", sample_data(300, 3), true, ""};
};

TEST_F(AllTransfersTest, EveryTransferIntoItsOwnFileInItsOwnForm) {
  second.yappc = false;  // -m auto chooses for each transfer
  make_file("YAPP.IN", first.bytes() + second.bytes() + third.bytes());
  const auto r = vornc({"--all"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // The later transfers' headers lie behind the previous end-of-file packet
  // and the prompt after it.
  EXPECT_EQ(r.out, ok_lines(first, first.header_size()) +
                       ok_lines(second, 14 + second.header_size(), "Yapp") +
                       ok_lines(third, 14 + third.header_size()));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(read_file("A.TXT"), first.data);
  EXPECT_EQ(read_file("B.TXT"), second.data);
  EXPECT_EQ(read_file("C.TXT"), third.data);
  EXPECT_FALSE(exists("YAPP.IN"));
  EXPECT_TRUE(exists("YAPP.BAK"));
}

TEST_F(AllTransfersTest, TheFirstThatBreaksEndsTheRunWithItsBreakReport) {
  Bytes damaged = second.bytes();
  // The checksum byte of the second packet: behind the text, the header, one
  // packet of 259 bytes and the STX, length byte and 256 data bytes.
  damaged[second.header_size() + 259 + 2 + 256] ^= 0xFF;
  make_file("YAPP.IN", first.bytes() + damaged + third.bytes());
  const auto r = vornc({"--all"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, ok_lines(first, first.header_size()) +
                       "Capture file type    : YappC\n"
                       "Writing file         : B.TXT\n"
                       "Received length      : 600\n"
                       "Removing header      : " +
                       std::to_string(14 + second.header_size()) +
                       "\n"
                       "256 byte blocks      : 3/1\n"
                       "Checksum error!!    ->YAPP.ERR created\n"
                       "Partial file        ->YAPP.BRK created\n"
                       "Length               : 256\n");
  EXPECT_EQ(r.err, "vornc: YAPP.IN: Checksum error!!    ->YAPP.ERR created\n");
  EXPECT_EQ(read_file("A.TXT"), first.data);
  EXPECT_EQ(read_file("YAPP.BRK"), test::first_bytes(second.data, 256));
  EXPECT_EQ(read_file("YAPP.ERR"), resume_request(256));
  EXPECT_FALSE(exists("B.TXT"));
  EXPECT_FALSE(exists("C.TXT"));
  EXPECT_TRUE(exists("YAPP.BAK"));
}

TEST_F(AllTransfersTest, AStopInALaterTransferIsTheRunsEnd) {
  // The second transfer, standard YAPP, is cut inside its second packet:
  // the capture ends early. The first was decoded completely, so the capture
  // gets its backup name all the same.
  const Bytes cut = bytes_of(second.text_before) + header_packet("B.TXT", "600") +
                    test::first_bytes(data_packets(second.data, false), 300);
  make_file("YAPP.IN", first.bytes() + cut);
  const auto r = vornc({"--all"});
  EXPECT_EQ(r.exit_code, 65) << r.out;
  EXPECT_EQ(r.err, "vornc: YAPP.IN: All bytes requested not received (disc error??)\n");
  EXPECT_EQ(read_file("A.TXT"), first.data);
  EXPECT_EQ(read_file("B.TXT"), test::first_bytes(second.data, 296));
  EXPECT_TRUE(exists("YAPP.BAK"));
}

// A transfer whose file bears the capture's backup name keeps the capture's
// name in its own run; the run over all transfers erases it for no backup
// either.
TEST_F(AllTransfersTest, ADecodedFileUnderTheBackupNameIsKept) {
  first.name = "CAPTURE.BAK";
  make_file("CAPTURE", first.bytes() + second.bytes());
  const auto r = vornc({"--all", "CAPTURE"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(read_file("CAPTURE.BAK"), first.data);
  EXPECT_EQ(read_file("B.TXT"), second.data);
  EXPECT_EQ(read_file("CAPTURE"), first.bytes() + second.bytes());
  // In the other order too: the later transfer's file bears the name.
  clear_dir();
  second.name = "CAPTURE.BAK";
  first.name = "A.TXT";
  make_file("CAPTURE", first.bytes() + second.bytes());
  EXPECT_EQ(vornc({"--all", "CAPTURE"}).exit_code, 0);
  EXPECT_EQ(read_file("CAPTURE.BAK"), second.data);
  EXPECT_TRUE(exists("CAPTURE"));
}

TEST_F(AllTransfersTest, AJoinIsTheFirstTransferOnlyAndTheOthersAreYappC) {
  const Bytes rest(first.data.begin() + 512, first.data.end());
  make_file("YAPP.IN", header_packet("A.TXT", "1000") + data_packets(rest, true) + kAfter +
                           second.bytes() + third.bytes());
  make_file("YAPP.BRK", test::first_bytes(first.data, 512));
  make_file("YAPP.ERR", resume_request(512));
  const auto r = vornc({"--all", "-m", "j"});
  EXPECT_EQ(r.exit_code, 0) << r.err << r.out;
  EXPECT_EQ(read_file("A.TXT"), first.data);
  EXPECT_EQ(read_file("B.TXT"), second.data);
  EXPECT_EQ(read_file("C.TXT"), third.data);
  EXPECT_FALSE(exists("YAPP.BRK"));
  EXPECT_FALSE(exists("YAPP.ERR"));
  EXPECT_NE(r.out.find(ok_lines(second, 14 + second.header_size())), std::string::npos) << r.out;
}

// A run never replaces a file it decoded itself: a later transfer whose file
// is one the run made (the same name, another spelling of it, or the
// resumption sent twice, whose second copy would cut the joined file) stops
// before anything is made, naming the earlier one; the earlier file keeps
// its bytes.
TEST_F(AllTransfersTest, NoTransferReplacesAFileDecodedEarlierInTheRun) {
  const Bytes rest(first.data.begin() + 512, first.data.end());
  const Bytes resumption = header_packet("A.TXT", "1000") + data_packets(rest, true) + kAfter;
  const struct {
    const char* name;
    Bytes capture;
    bool saved;  // YAPP.BRK and YAPP.ERR of the first 512 bytes wait
    std::vector<std::string> args;
    const char* later;  // the later transfer's name as its header gives it
    std::vector<std::string> left;
  } cases[] = {
      {"another spelling",
       first.bytes() + Transfer{"a.txt", sample_data(300, 4), true, ""}.bytes(),
       false,
       {"--all"},
       "a.txt",
       {"A.TXT", "YAPP.BAK"}},
      {"the same name, a transfer between",
       first.bytes() + third.bytes() + Transfer{"A.TXT", sample_data(50, 5), true, ""}.bytes(),
       false,
       {"--all"},
       "A.TXT",
       {"A.TXT", "C.TXT", "YAPP.BAK"}},
      // The join removed the saved part; the second copy, broken off,
      // would cut A.TXT to its tail and save that as YAPP.BRK.
      {"the resumption sent twice",
       resumption + test::first_bytes(resumption, 300),
       true,
       {"--all"},
       "A.TXT",
       {"A.TXT", "YAPP.BAK"}},
      {"the resumption sent twice, -m j",
       resumption + resumption,
       true,
       {"--all", "-m", "j"},
       "A.TXT",
       {"A.TXT", "YAPP.BAK"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clear_dir();
    make_file("YAPP.IN", c.capture);
    if (c.saved) {
      make_file("YAPP.BRK", test::first_bytes(first.data, 512));
      make_file("YAPP.ERR", resume_request(512));
    }
    const auto r = vornc(c.args);
    EXPECT_EQ(r.exit_code, 73) << r.out;
    EXPECT_EQ(r.err, std::string("vornc: ") + c.later + ": Unable to open file: " + c.later +
                         " (A.TXT was decoded earlier in this run)\n");
    EXPECT_EQ(read_file("A.TXT"), first.data);
    EXPECT_EQ(list(), c.left);
  }
}

// A download named YAPP.ERR or YAPP.BRK, decoded where no saved part waited,
// is a file the run wrote: a later YappC transfer that breaks makes no break
// report over it, and keeps its own data under its name.
TEST_F(AllTransfersTest, ABreakNeverReplacesAWorkFileDecodedEarlierInTheRun) {
  Bytes broken = second.bytes();
  broken[second.header_size() + 2 + 256] ^= 0x01;  // the first packet's checksum
  for (const char* work_file : {"YAPP.ERR", "YAPP.BRK"}) {
    SCOPED_TRACE(work_file);
    clear_dir();
    const Transfer download{work_file, sample_data(700, 6), false, ""};
    make_file("YAPP.IN", download.bytes() + broken);
    const auto r = vornc({"--all"});
    EXPECT_EQ(r.exit_code, 65) << r.out << r.err;
    EXPECT_EQ(r.err, std::string("vornc: YAPP.IN: This transfer cannot be resumed: its break "
                                 "report would replace ") +
                         work_file + ", decoded earlier in this run.\n");
    EXPECT_NE(r.out.find("Partial file kept as B.TXT\n"), std::string::npos) << r.out;
    EXPECT_EQ(read_file(work_file), download.data);
    EXPECT_EQ(read_file("B.TXT"), Bytes{});
  }
}

TEST_F(AllTransfersTest, WithoutAllOneLineTellsOfTheOthers) {
  Bytes damaged = second.bytes();
  damaged[second.header_size() + 259 + 2 + 256] ^= 0xFF;  // counted all the same
  const struct {
    Bytes capture;
    std::string line;
  } cases[] = {
      {first.bytes() + damaged + third.bytes(),
       "The capture holds 2 more transfers: decode it again with --all\n"},
      {first.bytes() + third.bytes(),
       "The capture holds 1 more transfer: decode it again with --all\n"},
      // Text after the end-of-file packet with no header in it: no line.
      {first.bytes() + bytes_of("More text\r\n"), ""},
  };
  for (const auto& c : cases) {
    clear_dir();
    make_file("YAPP.IN", c.capture);
    const auto r = vornc({"YAPP.IN"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, ok_lines(first, first.header_size()) + c.line);
    EXPECT_EQ(list(), (std::vector<std::string>{"A.TXT", "YAPP.BAK"}));
  }
  // A second header with no end-of-file packet before it: the first
  // transfer does not end where its count is met, and nothing is told of
  // what follows.
  clear_dir();
  make_file("YAPP.IN",
            test::first_bytes(first.bytes(), first.bytes().size() - kAfter.size()) + third.bytes());
  const auto unended = vornc({"YAPP.IN"});
  EXPECT_EQ(unended.exit_code, 65);
  std::string lines = ok_lines(first, first.header_size());
  lines.replace(lines.find("OK !"), 4, "End of file expected, not found! (damaged transfer??)");
  EXPECT_EQ(unended.out, lines);
  EXPECT_EQ(unended.err, "vornc: YAPP.IN: End of file expected, not found! (damaged transfer??)\n");
  EXPECT_EQ(list(), (std::vector<std::string>{"A.TXT", "YAPP.IN"}));
  // The interactive run offers the next below "OK !" by a key (the
  // full-screen run's offers are tested in screen_offers_test.cpp); another
  // key ends it.
  clear_dir();
  make_file("YAPP.IN", first.bytes() + damaged + third.bytes());
  EXPECT_EQ(decode("cx"), 0);
  const int ok = screen->find_row("OK !");
  ASSERT_GT(ok, 0) << screen->dump();
  EXPECT_EQ(row(ok + 1),
            "2 more transfers follow: press N to decode the next, any other key to end");
  EXPECT_EQ(list(), (std::vector<std::string>{"A.TXT", "YAPP.BAK"}));
}

// A later transfer's header may stand anywhere behind the end-of-file packet
// before it, past any length of BBS text: the header search's 2000 bytes are
// the first transfer's window. Cut by the edge of one window of the search,
// or far behind it, it is decoded with --all and counted without.
TEST_F(AllTransfersTest, ALaterHeaderMayStandPastAnyLengthOfText) {
  // The text in lines of 40 bytes, cut to the size asked.
  const auto text = [](size_t size) {
    std::string all;
    while (all.size() < size) all += "73 de the BBS, a line of its text.....\r\n";
    return all.substr(0, size);
  };
  for (const size_t size : {size_t{1995}, size_t{2100}, size_t{9000}}) {
    SCOPED_TRACE(size);
    Transfer late = second;
    late.text_before = text(size);
    clear_dir();
    make_file("YAPP.IN", first.bytes() + late.bytes() + third.bytes());
    const auto all = vornc({"--all"});
    EXPECT_EQ(all.exit_code, 0) << all.err;
    EXPECT_EQ(all.out, ok_lines(first, first.header_size()) +
                           ok_lines(late, 14 + late.header_size()) +
                           ok_lines(third, 14 + third.header_size()));
    EXPECT_EQ(read_file("B.TXT"), late.data);
    EXPECT_EQ(read_file("C.TXT"), third.data);
    clear_dir();
    make_file("YAPP.IN", first.bytes() + late.bytes() + third.bytes());
    const auto one = vornc({"YAPP.IN"});
    EXPECT_EQ(one.out, ok_lines(first, first.header_size()) +
                           "The capture holds 2 more transfers: decode it again with --all\n");
  }
}

TEST(FurtherTransfersLine, CountsInWords) {
  EXPECT_EQ(decoder::further_transfers_line(1),
            "The capture holds 1 more transfer: decode it again with --all");
  EXPECT_EQ(decoder::further_transfers_line(3),
            "The capture holds 3 more transfers: decode it again with --all");
}

}  // namespace
