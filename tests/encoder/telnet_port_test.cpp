// vornt for a Telnet BBS port, against the port as LinBPQ's behaves: what it
// receives is run through the port's receive transform, built here from what
// the port was seen to do, and must come out as the packets that went in.
#include "encoder/telnet_port.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "encoder/encoder.h"
#include "encoder/encoder_test.h"
#include "support/screen_rows.h"
#include "support/test_support.h"

namespace {

namespace telnet_port = encoder::telnet_port;
using test::Bytes;
using test::bytes_of;
using test::sample_data;
using test::operator+;
using test::EncoderTest;

// What LinBPQ's Telnet port passes on of the bytes it receives: LF is
// dropped; CR NUL becomes CR LF, whose LF is dropped; BS and DEL delete the
// byte before them and themselves; 0xFF goes with the byte after it.
Bytes port_receives(const Bytes& sent) {
  Bytes passed;
  for (size_t i = 0; i < sent.size(); ++i) {
    const uint8_t byte = sent[i];
    if (byte == 0xFF) {
      ++i;
    } else if (byte == 0x08 || byte == 0x7F) {
      if (!passed.empty()) passed.pop_back();
    } else if (byte == 0x0D && i + 1 < sent.size() && sent[i + 1] == 0x00) {
      passed.push_back(0x0D);  // CR LF, the LF dropped
      ++i;
    } else if (byte != 0x0A) {
      passed.push_back(byte);
    }
  }
  return passed;
}

TEST(TelnetPortTransform, DoesWhatThePortWasSeenToDo) {
  EXPECT_EQ(port_receives({'a', 0x0A, 'b', 0x0D, 0x00, 'c', 0x0D, 'd'}),
            (Bytes{'a', 'b', 0x0D, 'c', 0x0D, 'd'}));
  EXPECT_EQ(port_receives({'a', 'b', 0x08, 'c', 0x7F, 'd', 0xFF, 'e', 'f'}),
            (Bytes{'a', 'd', 'f'}));
}

// The packets of a header and data stream, read as a receiver reads them,
// without the program's code: the data bytes, or a failure.
struct Received {
  Bytes data;
  std::string failure;
  std::vector<size_t> lengths;
};

Received read_packets(const Bytes& stream, size_t header_length, bool yappc) {
  Received got;
  size_t at = header_length;
  while (at < stream.size()) {
    if (stream[at] == 0x03 && at + 2 == stream.size() && stream[at + 1] == 0x01) return got;
    if (stream[at] != 0x02 || at + 1 >= stream.size()) {
      got.failure = "no packet at " + std::to_string(at);
      return got;
    }
    const size_t n = stream[at + 1] == 0 ? 256 : stream[at + 1];
    if (at + 2 + n + (yappc ? 1 : 0) > stream.size()) {
      got.failure = "short packet at " + std::to_string(at);
      return got;
    }
    uint8_t sum = 0;
    for (size_t i = 0; i < n; ++i) {
      got.data.push_back(stream[at + 2 + i]);
      sum = static_cast<uint8_t>(sum + stream[at + 2 + i]);
    }
    if (yappc && stream[at + 2 + n] != sum) {
      got.failure = "checksum at " + std::to_string(at);
      return got;
    }
    got.lengths.push_back(n);
    at += 2 + n + (yappc ? 1 : 0);
  }
  got.failure = "no end-of-file packet";
  return got;
}

// A file free of the bytes the port changes: every value but LF, BS, DEL and
// 0xFF, CRs among them but never before a NUL.
Bytes clean_data(size_t size, uint32_t seed) {
  Bytes data;
  for (const uint8_t byte : sample_data(size * 2 + 16, seed)) {
    if (data.size() == size) break;
    if (telnet_port::changes(byte)) continue;
    if (byte == 0x00 && !data.empty() && data.back() == 0x0D) continue;
    data.push_back(byte);
  }
  return data;
}

bool length_byte_passes(size_t n) {
  return n <= 254 && n != 0x0A && n != 0x0D && n != 0x08 && n != 0x7F;
}

class TelnetUploadTest : public EncoderTest {
 protected:
  void SetUp() override {
    EncoderTest::SetUp();
    config.description = false;
    config.telnet = true;
    config.block_size = 254;
  }
};

// Every size where a length byte would meet the port (the full 254, the
// 255 of RF, lengths of LF, CR, BS and DEL left at the end), in both forms:
// the packets arrive exactly and carry the file; LinBPQ holds nothing back,
// since a LF ends each of the two files.
TEST_F(TelnetUploadTest, CleanFilesPassThePortUnchanged) {
  const size_t sizes[] = {1,   8,   10,  13,  127, 253, 254,       255,      256,
                          257, 262, 264, 267, 381, 508, 508 + 127, 1000 * 5, 20000};
  for (const bool yappc : {false, true}) {
    config.yappc = yappc;
    for (const size_t size : sizes) {
      SCOPED_TRACE(std::to_string(size) + (yappc ? " bytes, YappC" : " bytes"));
      const Bytes data = clean_data(size, static_cast<uint32_t>(size));
      ASSERT_EQ(data.size(), size);
      make_file("DATA.BIN", data);
      ASSERT_EQ(encode("DATA.BIN"), 0) << screen->dump();
      const Bytes header = read_file("YAPP.HEA");
      const Bytes out = read_file("YAPP.OUT");
      ASSERT_EQ(header.back(), 0x0A);
      ASSERT_EQ(out.back(), 0x0A);
      const Bytes packets =
          Bytes(header.begin(), header.end() - 1) + Bytes(out.begin(), out.end() - 1);
      EXPECT_EQ(port_receives(header + out), packets);
      const Received got = read_packets(packets, header.size() - 1, yappc);
      EXPECT_EQ(got.failure, "");
      EXPECT_EQ(got.data, data);
      for (const size_t n : got.lengths) EXPECT_TRUE(length_byte_passes(n)) << n;
      // The blocks line counts to the total it announced: the packets, and
      // as ever one read more that brings nothing after a full last block.
      const auto shows = [&](size_t total) {
        const std::string n = std::to_string(total);
        return find_row("254 byte  blocks     : " + n + "/" + n) != 0;
      };
      EXPECT_TRUE(shows(got.lengths.size()) || shows(got.lengths.size() + 1)) << screen->dump();
    }
  }
}

// The split the port needs, written out: a last packet of 13 bytes (CR)
// goes as 12 and 1.
TEST_F(TelnetUploadTest, LastPacketOfACrLengthIsSplit) {
  make_file("AB.TXT", std::string(254 + 13, 'A'));
  ASSERT_EQ(encode("AB.TXT"), 0) << screen->dump();
  const Bytes out = read_file("YAPP.OUT");
  const Bytes expected = Bytes{0x02, 0xFE} + Bytes(254, 'A') + Bytes{0x02, 0x0C} + Bytes(12, 'A') +
                         Bytes{0x02, 0x01, 'A', 0x03, 0x01, 0x0A};
  EXPECT_EQ(out, expected);
  EXPECT_TRUE(test::rows_are(*screen, find_row("Writing header file  : YAPP.HEA"),
                             {
                                 "Writing header file  : YAPP.HEA",
                                 "             length  : 14",
                                 "",
                                 "Writing data file    : AB.TXT",
                                 "into output  file    : YAPP.OUT",
                                 "             length  : 267",
                                 "254 byte  blocks     : 3/3",
                                 "",
                                 "Writing tailer       : 3",
                                 "",
                                 "OK !",
                             }))
      << screen->dump();
}

// YappC: a checksum the port would change (here 0xFF, of 0x80 and 0x7F's
// bytes... made of bytes it passes) is avoided by a shorter packet.
TEST_F(TelnetUploadTest, YappCPacketWhoseChecksumThePortChangesIsShortened) {
  config.yappc = true;
  config.block_size = 3;
  // 0x80 + 0x40 + 0x3F = 0xFF: three bytes would carry the checksum 0xFF.
  make_file("A.BIN", Bytes{0x80, 0x40, 0x3F});
  ASSERT_EQ(encode("A.BIN"), 0) << screen->dump();
  EXPECT_EQ(read_file("YAPP.OUT"),
            (Bytes{0x02, 0x02, 0x80, 0x40, 0xC0, 0x02, 0x01, 0x3F, 0x3F, 0x03, 0x01, 0x0A}));
  // A CR at a packet's end would meet a checksum of 0 as CR NUL.
  make_file("B.BIN", Bytes{0xF3, 0x0D, 'x'});
  ASSERT_EQ(encode("B.BIN"), 0) << screen->dump();
  const Bytes out = read_file("YAPP.OUT");
  EXPECT_EQ(port_receives(out), Bytes(out.begin(), out.end() - 1));
}

// A file the port would change is refused before anything is written, each
// kind of change named with its place; the old send files stay as they were
// (the old send request goes at the selection pass, before the check).
TEST_F(TelnetUploadTest, FileThePortChangesIsRefusedBeforeAnythingIsWritten) {
  struct Case {
    Bytes data;
    std::string line;
  };
  const Case cases[] = {
      {{'a', 'b', 0x0A}, "Telnet port changes  : 0x0A, byte 3 of the file"},
      {{0x08, 'a'}, "Telnet port changes  : 0x08, byte 1 of the file"},
      {Bytes(300, 'a') + Bytes{0x7F}, "Telnet port changes  : 0x7F, byte 301 of the file"},
      {{'a', 0xFF, 0x0A}, "Telnet port changes  : 0xFF, byte 2 of the file"},
      {{'a', 0x0D, 0x00}, "Telnet port changes  : 0x0D 0x00, byte 2 of the file"},
      // DOS text: its line ends hold LF.
      {bytes_of("line\r\n"), "Telnet port changes  : 0x0A, byte 6 of the file"},
  };
  for (const bool yappc : {false, true}) {
    config.yappc = yappc;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.line + (yappc ? ", YappC" : ""));
      make_file("YAPP.SND", "old request");
      make_file("YAPP.HEA", "old header");
      make_file("YAPP.OUT", "old data");
      make_file("BADFILE.BIN", c.data);
      EXPECT_EQ(encode("BADFILE.BIN"), 0);
      EXPECT_TRUE(test::rows_are(*screen, find_row(c.line),
                                 {c.line,
                                  yappc ? "The BBS refuses the file by its checksums."
                                        : "The BBS may report the file received and store nothing.",
                                  "", "", "File cannot arrive intact over a Telnet port!"}))
          << screen->dump();
      EXPECT_EQ(test::text_of(read_file("YAPP.SND")), "old request");
      EXPECT_EQ(test::text_of(read_file("YAPP.HEA")), "old header");
      EXPECT_EQ(test::text_of(read_file("YAPP.OUT")), "old data");
      // Forced, the files are made, and the port would indeed change them.
      config.telnet_forced = true;
      EXPECT_EQ(encode("BADFILE.BIN"), 0);
      EXPECT_NE(find_row("Forced: the files are made all the same."), 0) << screen->dump();
      EXPECT_EQ(last_row(), "OK !");
      const Bytes out = read_file("YAPP.OUT");
      EXPECT_NE(port_receives(out), Bytes(out.begin(), out.end() - 1));
      config.telnet_forced = false;
    }
  }
}

// An empty file whose header's length byte would be LF (ABC.TXT: 7 bytes of
// name, NUL, "0", NUL) is never answered by the BBS: refused likewise.
TEST_F(TelnetUploadTest, HeaderThePortChangesIsRefused) {
  make_file("ABC.TXT", "");
  EXPECT_EQ(encode("ABC.TXT"), 0);
  const std::string line = "Telnet port changes  : 0x0A, byte 2 of the header";
  EXPECT_TRUE(test::rows_are(*screen, find_row(line),
                             {line, "The BBS cannot take the header: it does not answer it.", "",
                              "", "File cannot arrive intact over a Telnet port!"}))
      << screen->dump();
  EXPECT_FALSE(exists("YAPP.SND"));
  EXPECT_FALSE(exists("YAPP.HEA"));
  // A name one longer gives a header it passes, and YAPP.OUT's end alone.
  make_file("ABCD.TXT", "");
  ASSERT_EQ(encode("ABCD.TXT"), 0) << screen->dump();
  EXPECT_EQ(read_file("YAPP.HEA"), test::header_packet("ABCD.TXT", "0") + Bytes{0x0A});
  EXPECT_EQ(read_file("YAPP.OUT"), (Bytes{0x03, 0x01, 0x0A}));
  EXPECT_NE(find_row("254 byte  blocks     : 1/1"), 0) << screen->dump();
}

// A file that grows or shrinks after it was found, its check read as it
// stood then: the sending tells it, with no OK !, as without the port.
TEST_F(TelnetUploadTest, FileThatChangesAfterTheCheckStopsWithoutOk) {
  for (const size_t now : {size_t{700}, size_t{300}, size_t{0}}) {
    SCOPED_TRACE(now);
    make_file("LOGFILE.TXT", std::string(512, 'a'));
    after_search = [&] { make_file("LOGFILE.TXT", std::string(now, 'b')); };
    EXPECT_EQ(encode("LOGFILE.TXT"), 1);
    EXPECT_EQ(last_row(), "File changed while reading: LOGFILE.TXT");
    EXPECT_EQ(find_row("OK !"), 0) << screen->dump();
    EXPECT_FALSE(exists("YAPP.OUT"));
  }
}

// The full-screen run takes the Telnet port from line 7 of VORN.CFG: a
// file the port would change ends the run at its line with the stop, and
// nothing but the old send request's removal has happened; FORCE makes the
// files.
class TelnetRunTest : public test::ProgramRunTest {
 protected:
  int run(std::string_view keys) { return run_program_with_keys(encoder::run, keys); }
};

TEST_F(TelnetRunTest, LineSevenOfTheConfiguration) {
  const std::string entries = " \r\nx\r\nYPUT\r\nNO\r\n255\r\nstandard\r\n";
  make_file("VORN.CFG", entries + "telnet\r\n");
  make_file("NOTES.TXT", "line\r\n");
  make_file("YAPP.SND", "old request");
  EXPECT_EQ(run("notes.txt\r"), 0);
  const int first = screen->find_row("Yapp send block size : 254");
  ASSERT_NE(first, 0) << screen->dump();
  EXPECT_TRUE(test::rows_are(
      *screen, first,
      {"Yapp send block size : 254", "Yapp send YappC      : FALSE", "Yapp send Telnet     : TRUE",
       "File to send [?=help]: notes.txt", "Telnet port changes  : 0x0A, byte 6 of the file",
       "The BBS may report the file received and store nothing.", "", "",
       "File cannot arrive intact over a Telnet port!"}))
      << screen->dump();
  for (const char* name : {"YAPP.SND", "YAPP.HEA", "YAPP.OUT"}) EXPECT_FALSE(exists(name)) << name;

  make_file("VORN.CFG", entries + "TELNET FORCE\r\n");
  EXPECT_EQ(run("notes.txt\r"), 0);
  EXPECT_NE(screen->find_row("Yapp send Telnet     : TRUE, forced"), 0) << screen->dump();
  EXPECT_NE(screen->find_row("Forced: the files are made all the same."), 0) << screen->dump();
  EXPECT_EQ(screen->last_row(), "OK !");
  EXPECT_EQ(read_file("YAPP.OUT"),
            (Bytes{0x02, 0x06} + bytes_of("line\r\n") + Bytes{0x03, 0x01, 0x0A}));
}

}  // namespace
