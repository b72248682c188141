// The decoder from a chosen capture to its end: mode question, header, info
// lines, block decoding, verdict, and the break, resume and join files.
#include "decoder/decoder.h"

#include <algorithm>
#include <fstream>

#include <gtest/gtest.h>

#include "decoder/decoder_test.h"
#include "platform/console/screen_text.h"
#include "platform/console/terminal.h"
#include "platform/files/dosfs.h"
#include "platform/files/memory_host.h"
#include "platform/files/routines.h"
#include "platform/process/program_end.h"
#include "support/screen_rows.h"
#include "support/test_support.h"

namespace {

namespace console = platform::console;
namespace dosfs = platform::dosfs;
using frontend::run_end::run_program;
using platform::DosError;

using test::Bytes;
using test::bytes_of;
using test::capture_of;
using test::data_packets;
using test::header_packet;
using test::sample_data;

using test::operator+;

using test::DecoderRunTest;
using test::DecoderTest;

TEST_F(DecoderTest, YappcCaptureDecodesWithInfoLinesAtTheirRows) {
  const Bytes data = sample_data(1000);
  const std::string text(30, 't');
  make_file("YAPP.IN", capture_of("TEST.TXT", data, true, text));

  ASSERT_EQ(decode("C"), 0) << screen->dump();
  EXPECT_TRUE(test::rows_are(*screen, {{11, "Yapp(C) or (S)tandard"},
                                       {12, "or (J)oin to previous: C"},
                                       {14, "Capture file type    : YappC"},
                                       {16, "Writing file         : TEST.TXT"},
                                       {17, "Received length      : 1000"},
                                       {19, "Removing header      : 46"},
                                       {21, "256 byte blocks      : 4/4"},
                                       {22, "Counted length       : 1000"},
                                       {24, "OK !"}}));
  EXPECT_EQ(read_file("TEST.TXT"), data);
  EXPECT_FALSE(exists("YAPP.IN"));
  EXPECT_EQ(read_file("YAPP.BAK"), capture_of("TEST.TXT", data, true, text));
}

TEST_F(DecoderTest, ModeQuestionAnswers) {
  // Each answer decodes a capture of its own form: a YappC capture reads as
  // such only with checksums, and a join puts YAPP.BRK in front and removes
  // it afterwards.
  struct Case {
    std::string keys;
    bool yappc;
    bool join;
  };
  const Case cases[] = {
      {"c", true, false},
      {"s", false, false},
      {"J", true, true},
      {"x?S", false, false},
      // F9 and Delete give 0 and then the codes of C and S.
      {std::string{'\0', 67}, true, false},
      {std::string{'\0', 83}, false, false},
  };
  for (const Case& c : cases) {
    clear_dir();
    make_file("YAPP.IN", capture_of("A.TXT", Bytes{'a'}, c.yappc));
    if (c.join) {
      // The resumed transfer's header announces the whole file.
      make_file("YAPP.IN", header_packet("A.TXT", "8") + data_packets(Bytes{'a'}, true));
      make_file("YAPP.BRK", "joined ");
    }
    EXPECT_EQ(decode(c.keys), 0);
    EXPECT_EQ(row(12),
              std::string("or (J)oin to previous: ") + static_cast<char>(toupper(c.keys.back())));
    EXPECT_EQ(row(14), "Capture file type    : " + std::string(c.yappc ? "YappC" : "Yapp"));
    EXPECT_EQ(last_row(), "OK !") << c.keys;
    EXPECT_EQ(test::text_of(read_file("A.TXT")), c.join ? "joined a" : "a") << c.keys;
    EXPECT_FALSE(exists("YAPP.BRK")) << c.keys;
  }
}

TEST_F(DecoderTest, OtherKeyIsShownAndAskedAgain) {
  make_file("YAPP.IN", "");
  decode("x\rc");
  const auto& waits = screen->keys.screens_at_waits();
  const auto row_12 = [&](size_t wait) {
    std::string text = waits.at(wait).row_text(12);
    return text.erase(text.find_last_not_of(' ') + 1);
  };
  EXPECT_EQ(row_12(0), "or (J)oin to previous: \xFA");
  EXPECT_EQ(row_12(2), "or (J)oin to previous: X");
  EXPECT_EQ(row_12(4), "or (J)oin to previous: \x0D");
  EXPECT_EQ(waits.at(4).column(), 24);
  EXPECT_EQ(row(12), "or (J)oin to previous: C");
}

TEST_F(DecoderTest, NoHeaderInCapture) {
  for (const Bytes& capture :
       {Bytes{}, bytes_of("just text\r\n"),
        Bytes(1990, 'a') + header_packet("TEST.TXT", "1000") + Bytes{2, 1, 'x'}}) {
    make_file("YAPP.IN", capture);
    EXPECT_EQ(decode("C"), 0);
    EXPECT_EQ(list(), std::vector<std::string>{"YAPP.IN"});
    if (capture.size() < 1990) {
      EXPECT_EQ(last_row(), "Header is not complete !   File : YAPP.IN");
      continue;
    }
    // The header stands where the search does not look, and the capture ends
    // inside its first packet: both named below the stop's message (and no
    // repair offered, since taking the header there would not check).
    const int stop = screen->find_row("Header is not complete !   File : YAPP.IN");
    ASSERT_GT(stop, 0) << screen->dump();
    EXPECT_EQ(row(stop + 1) + row(stop + 2),
              "damage: header-late: the header stands at byte 1990, the packet after it at byte "
              "2006, past the first 2000: open the capture just before the download");
    EXPECT_EQ(row(stop + 3) + row(stop + 4),
              "damage: ends-early: the capture ends at byte 2009, in packet 1 (0 of 1000 bytes): "
              "close it after the end-of-file packet");
  }
}

TEST_F(DecoderTest, CaptureThatCannotBeOpenedIsARuntimeError) {
  EXPECT_EQ(decode("C", "MISSING.IN"), 2);
  EXPECT_EQ(last_row(), "Runtime error 002 at open MISSING.IN.");

  make_file("RO.IN", capture_of("A.TXT", sample_data(10), true), true);
  EXPECT_EQ(decode("C", "RO.IN"), 5);
  EXPECT_FALSE(exists("A.TXT"));

  make_dir("ADIR");
  EXPECT_EQ(decode("C", "ADIR"), 5);
}

// A header name the file service refuses for a reason the name does not tell
// gets a line saying why below the stop; a run from a script gives it in the
// stop's line. Windows keeps CON, AUX.TXT and COM² (0xFD) for devices and
// takes σ.TXT (0xE5, which code page 437 does not fold) for Σ.TXT (0xE4); the
// memory host folds as Windows does and holds a device of its own. Nothing
// is made or replaced.
class RefusedNameTest : public DecoderTest {
 protected:
#ifdef _WIN32
  RefusedNameTest() : DecoderTest(test::HostKind::Real) {}
#else
  RefusedNameTest() : DecoderTest(test::HostKind::Memory) {}
  ~RefusedNameTest() override {
    platform::memory_host::set_shape({});
  }
#endif
};

TEST_F(RefusedNameTest, TheStopSaysWhyTheNameIsRefused) {
  struct Case {
    std::string carried;  // code page 437
    std::string reason;
  };
  std::vector<Case> cases = {
      {"\xE5.TXT", "The file system takes \xE5.TXT for the existing \xE4.TXT"},
  };
#ifdef _WIN32
  for (const char* device : {"CON", "AUX.TXT", "COM\xFD", "nul"}) {
    cases.push_back({device, std::string(device) + " names a device, not a file"});
  }
#else
  platform::memory_host::Shape shape;
  shape.fold_case = true;
  platform::memory_host::set_shape(shape);
  cases.push_back({"PORT", "PORT names a device, not a file"});
#endif
  const Bytes data = sample_data(300);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.carried);
    clear_dir();
    make_file("\xCE\xA3.TXT", "keep");
#ifndef _WIN32
    platform::memory_host::make_device(dir().string() + "/PORT");
#endif
    make_file("YAPP.IN", capture_of(c.carried, data, true));
    const std::vector<std::string> before = list();
    EXPECT_EQ(decode("C"), 0);
    EXPECT_EQ(screen->find_row("Unable to open file: " + c.carried) + 1, screen->find_row(c.reason))
        << screen->dump();
    EXPECT_EQ(last_row(), c.reason);
    const test::CommandLineResult r = test::vornc({"YAPP.IN"});
    EXPECT_EQ(r.exit_code, 73);
    // Standard error shows code page 437 as the screen would.
    const std::string line =
        "vornc: " + c.carried + ": Unable to open file: " + c.carried + " (" + c.reason + ")";
    const auto& glyphs = platform::screen_text::glyphs(platform::terminal::locale_is_utf8());
    std::string shown;
    for (char ch : line) shown += glyphs[static_cast<uint8_t>(ch)];
    EXPECT_EQ(r.err, shown + "\n");
    EXPECT_EQ(list(), before);
    EXPECT_EQ(read_file("\xCE\xA3.TXT"), bytes_of("keep"));
  }
}

TEST_F(DecoderTest, DecodedFileNeverReplacesTheCapture) {
  const Bytes capture = capture_of("YAPP.IN", sample_data(100), true);
  make_file("YAPP.IN", capture);
  EXPECT_EQ(decode("C"), 0);
  EXPECT_EQ(last_row(), "Unable to open file: YAPP.IN");
  EXPECT_EQ(read_file("YAPP.IN"), capture);
}

// A download whose header names YAPP.BRK never replaces the saved part of a
// broken transfer, in any mode; with no saved part it is a name as any other.
TEST_F(DecoderTest, ADownloadNamedYappBrkNeverReplacesTheSavedPart) {
  const Bytes partial = sample_data(300, 7);
  for (const char* mode : {"C", "S", "J"}) {
    SCOPED_TRACE(mode);
    clear_dir();
    make_file("YAPP.BRK", partial);
    make_file("YAPP.IN", capture_of("yapp.brk", sample_data(100), *mode != 'S'));
    EXPECT_EQ(decode(mode), 0);
    EXPECT_EQ(last_row(), "Unable to open file: yapp.brk");
    EXPECT_EQ(read_file("YAPP.BRK"), partial);
    EXPECT_TRUE(exists("YAPP.IN"));
  }
  clear_dir();
  const Bytes data = sample_data(100, 8);
  make_file("YAPP.IN", capture_of("yapp.brk", data, true));
  EXPECT_EQ(decode("C"), 0);
  EXPECT_EQ(last_row(), "OK !");
  EXPECT_EQ(read_file("YAPP.BRK"), data);
}

// Nor one whose header names YAPP.ERR, while the saved part it asks the rest
// of waits, in any mode; with no saved part it is a name as any other.
TEST_F(DecoderTest, ADownloadNamedYappErrNeverReplacesAWaitingRequest) {
  const Bytes partial = sample_data(300, 9);
  const Bytes request = test::resume_request(300);
  for (const char* mode : {"C", "S", "J", "-m auto"}) {
    SCOPED_TRACE(mode);
    clear_dir();
    make_file("YAPP.BRK", partial);
    make_file("YAPP.ERR", request);
    make_file("YAPP.IN", capture_of("yapp.err", sample_data(100), *mode != 'S'));
    if (*mode == '-') {
      const test::CommandLineResult r = test::vornc({"-m", "auto"});
      EXPECT_EQ(r.exit_code, 73);
      EXPECT_EQ(r.err, "vornc: yapp.err: Unable to open file: yapp.err\n");
    } else {
      EXPECT_EQ(decode(mode), 0);
      EXPECT_EQ(last_row(), "Unable to open file: yapp.err");
    }
    EXPECT_EQ(read_file("YAPP.ERR"), request);
    EXPECT_EQ(read_file("YAPP.BRK"), partial);
    EXPECT_TRUE(exists("YAPP.IN"));
  }
  clear_dir();
  const Bytes data = sample_data(100, 10);
  make_file("YAPP.IN", capture_of("yapp.err", data, true));
  make_file("YAPP.ERR", request);  // left over, with nothing to resume
  EXPECT_EQ(decode("C"), 0);
  EXPECT_EQ(last_row(), "OK !");
  EXPECT_EQ(read_file("YAPP.ERR"), data);
}

// A YAPP.BRK that cannot be read stops the join before the decoded file is
// made: a file of the decoded name keeps its bytes.
TEST_F(DecoderTest, AnUnreadableSavedPartLeavesTheDecodedFileAsItWas) {
  const Bytes data = sample_data(1000, 11);
  const Bytes rest(data.begin() + 512, data.end());
  const Bytes capture =
      header_packet("A.TXT", "1000") + data_packets(rest, true) + test::kEndOfTransfer;
  const Bytes earlier = bytes_of("an earlier A.TXT\r\n");
  struct Case {
    const char* how;
    std::vector<std::string> args;  // none: the full-screen J
  };
  for (const Case& c : {Case{"J", {}}, Case{"-m j", {"-m", "j"}}, Case{"auto", {"YAPP.IN"}}}) {
    SCOPED_TRACE(c.how);
    clear_dir();
    make_file("YAPP.IN", capture);
    make_file("YAPP.BRK", test::first_bytes(data, 512), true);
    make_file("YAPP.ERR", test::resume_request(512));
    make_file("A.TXT", earlier);
    if (c.args.empty()) {
      EXPECT_EQ(decode("J"), 5);
      // At the cursor, behind the block total, where the join would begin.
      EXPECT_EQ(last_row(), "256 byte blocks      : 4/Runtime error 005 at open YAPP.BRK.");
    } else {
      const test::CommandLineResult r = test::vornc(c.args);
      EXPECT_EQ(r.exit_code, 66);
      EXPECT_EQ(r.err, "vornc: Runtime error 005 at open YAPP.BRK.\n");
    }
    EXPECT_EQ(read_file("A.TXT"), earlier);
    EXPECT_EQ(read_file("YAPP.BRK"), test::first_bytes(data, 512));
    EXPECT_EQ(read_file("YAPP.IN"), capture);
  }
}

TEST_F(DecoderTest, DecodedFileNamedLikeMissingPartialDataIsNotJoinedToItself) {
  make_file("YAPP.IN", capture_of("YAPP.BRK", sample_data(500), true));
  EXPECT_EQ(decode("J"), 0);
  EXPECT_EQ(last_row(), "To JOIN ??? Can`t find YAPP.BRK !");
  EXPECT_FALSE(exists("YAPP.BRK"));  // not made: there is nothing to join
  EXPECT_TRUE(exists("YAPP.IN"));
}

TEST_F(DecoderTest, DecodedFileThatCannotBeCreated) {
  // An empty name field: two NULs after the length byte.
  make_file("YAPP.IN",
            Bytes{0x01, 0x04, 0x00, 0x00, '5', 0x00} + data_packets(sample_data(5), true));
  decoded_path = "NODIR\\";
  EXPECT_EQ(decode("C"), 0);
  EXPECT_EQ(last_row(), "Unable to open file: NODIR\\");
  EXPECT_TRUE(exists("YAPP.IN"));
}

TEST_F(DecoderTest, NameWithDirectoryPartIsWrittenUnderBareName) {
  make_dir("DOWN");
  const Bytes data = sample_data(20);
  make_file("YAPP.IN", capture_of("..\\..\\EVIL.TXT", data, false));
  decoded_path = "DOWN\\";
  EXPECT_EQ(decode("S"), 0) << screen->dump();
  EXPECT_EQ(row(16), "Writing file         : DOWN\\EVIL.TXT");
  EXPECT_EQ(read_file("DOWN/EVIL.TXT"), data);
}

TEST_F(DecoderTest, StandardCaptureInYappcModeFailsItsFirstChecksum) {
  const Bytes data(300, 0x01);  // the first packet sums to 0, not 2
  make_file("YAPP.IN", capture_of("A.TXT", data, false));
  EXPECT_EQ(decode("C"), 0);
  EXPECT_EQ(read_file("YAPP.BRK"), Bytes{});
  EXPECT_EQ(test::text_of(read_file("YAPP.ERR")), std::string("\x06\x01\x15\x06R\0"
                                                              "0\0C\0",
                                                              10));
  // The break report, and one more line that names the answer that fits.
  EXPECT_EQ(row(23), "Length               : 0");
  EXPECT_EQ(row(24), "The capture reads as standard YAPP: answer S.");
}

TEST_F(DecoderTest, YappcCaptureInStandardModeMissesTheNextStart) {
  make_file("YAPP.IN", capture_of("A.TXT", Bytes(600, 0x01), true));
  EXPECT_EQ(decode("S"), 0);
  EXPECT_EQ(row(23), "Start of block expected, not found! (trying to decode YappC as standard??)");
  EXPECT_EQ(row(24), "The capture reads as YappC: answer C.");
  EXPECT_EQ(read_file("A.TXT"), Bytes(256, 0x01));  // the first packet was written
  EXPECT_TRUE(exists("YAPP.IN"));
}

TEST_F(DecoderTest, PacketsCarryingMoreThanAnnouncedRunIntoTheEndOfFilePacket) {
  const Bytes data = sample_data(1024);
  make_file("YAPP.IN",
            header_packet("A.TXT", "1000") + data_packets(data, true) + Bytes{0x03, 0x01});
  EXPECT_EQ(decode("C"), 0);
  EXPECT_EQ(row(21), "256 byte blocks      : 4/4");
  EXPECT_EQ(last_row(),
            "Start of block expected, not found! (trying to decode YappC as standard??)");
  EXPECT_EQ(read_file("A.TXT"), data);
}

TEST_F(DecoderTest, ShortPacketsMakeTheCounterPassTheTotal) {
  const Bytes data = sample_data(600);
  make_file("YAPP.IN",
            header_packet("A.TXT", "600") + data_packets(data, false, 100) + Bytes{0x03, 0x01});
  EXPECT_EQ(decode("S"), 0);
  EXPECT_EQ(row(21), "256 byte blocks      : 3/6");
  EXPECT_EQ(row(24), "OK !");
  EXPECT_EQ(read_file("A.TXT"), data);
}

TEST_F(DecoderTest, StandardCaptureCutInsideAPacket) {
  const Bytes data = sample_data(1000);
  const Bytes packets = data_packets(data, false);
  // Cut 100 bytes into the third packet: those bytes are written, then the
  // capture ends where a start byte is expected.
  make_file("YAPP.IN", header_packet("A.TXT", "1000") +
                           Bytes(packets.begin(), packets.begin() + 2 * 258 + 102));
  EXPECT_EQ(decode("S"), 0);
  const int stop = screen->find_row("All bytes requested not received (disc error??)");
  ASSERT_GT(stop, 0) << screen->dump();
  EXPECT_EQ(row(stop + 1) + row(stop + 2),
            "damage: ends-early: the capture ends at byte 631, in packet 3 (512 of 1000 bytes): "
            "close it after the end-of-file packet");
  EXPECT_EQ(row(stop + 3), "");
  EXPECT_EQ(read_file("A.TXT"), Bytes(data.begin(), data.begin() + 612));
}

TEST_F(DecoderTest, StandardCaptureEndingAfterALengthByteGoesToTheBreakReport) {
  const Bytes data = sample_data(1000);
  const Bytes packets = data_packets(data, false);
  make_file("YAPP.IN",
            header_packet("A.TXT", "1000") + Bytes(packets.begin(), packets.begin() + 258 + 2));
  make_file("YAPP.BRK", "old partial data");
  make_file("YAPP.ERR", "old request");
  EXPECT_EQ(decode("S"), 0);
  // The report leaves one more empty row after the verdict and scrolls; the
  // damage named below it scrolls two rows more.
  EXPECT_TRUE(
      test::rows_are(*screen, 17,
                     {"Counted length       : 256", "", "", "Length   error!!    ->Try again!",
                      "Standard yapp does not", "support RESUME !"}));
  EXPECT_EQ(row(23) + row(24),
            "damage: ends-early: the capture ends at byte 273, in packet 2 (256 of 1000 bytes): "
            "close it after the end-of-file packet");
  // What arrived is dropped; an earlier YappC attempt's saved part and its
  // request stay for that transfer's resumption.
  EXPECT_FALSE(exists("A.TXT"));
  EXPECT_EQ(test::text_of(read_file("YAPP.BRK")), "old partial data");
  EXPECT_EQ(test::text_of(read_file("YAPP.ERR")), "old request");
  EXPECT_TRUE(exists("YAPP.IN"));  // a short decoding keeps the capture's name
}

TEST_F(DecoderTest, TotalPastTheAnnouncedLengthIsTooBig) {
  const Bytes data = sample_data(512);
  make_file("YAPP.IN",
            header_packet("A.TXT", "300") + data_packets(data, false) + Bytes{0x02, 0x10});
  EXPECT_EQ(decode("S"), 0);
  EXPECT_EQ(row(22), "Counted length       : 512");
  EXPECT_EQ(row(24), "File size is too BIG!");
  EXPECT_EQ(screen->console.screen().bells(), 1u);
  EXPECT_EQ(read_file("A.TXT"), data);
  EXPECT_TRUE(exists("YAPP.BAK"));
}

// A YappC download broken in its third packet, then resumed and joined.
class ResumeCycleTest : public DecoderTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ResumeCycleTest, BreakThenJoin) {
  yapp_path = "WORK\\";
  make_dir("WORK");
  const Bytes data = sample_data(1000, 3);
  const Bytes packets = data_packets(data, true);
  Bytes broken =
      header_packet("TEST.TXT", "1000") + Bytes(packets.begin(), packets.begin() + 2 * 259);
  if (std::string(GetParam()) == "damaged") {
    Bytes third(packets.begin() + 2 * 259, packets.end());
    third[2 + 10] ^= 0x40;
    broken = broken + third;
  } else {
    broken = broken + Bytes(packets.begin() + 2 * 259, packets.begin() + 2 * 259 + 100);
  }
  make_file("WORK/YAPP.ERR", std::string(40, 'x'));
  make_file("WORK/YAPP.IN", broken);

  ASSERT_EQ(decode("C", "WORK\\YAPP.IN"), 0) << screen->dump();
  EXPECT_EQ(read_file("WORK/YAPP.BRK"), Bytes(data.begin(), data.begin() + 512));
  EXPECT_EQ(test::text_of(read_file("WORK/YAPP.ERR")), std::string("\x06\x01\x15\x08R\0"
                                                                   "512\0C\0",
                                                                   12));
  EXPECT_FALSE(exists("WORK/YAPP.IN"));
  EXPECT_EQ(read_file("WORK/YAPP.BAK"), broken);
  EXPECT_FALSE(exists("TEST.TXT"));
  // A capture cut off names that below the report, two rows more.
  const int report = std::string(GetParam()) == "damaged" ? 22 : 20;
  EXPECT_TRUE(
      test::rows_are(*screen, report - 1,
                     {"256 byte blocks      : 4/2", "Checksum error!!    ->YAPP.ERR created",
                      "Partial file        ->YAPP.BRK created", "Length               : 512"}));
  if (report == 20) {
    EXPECT_EQ(row(23) + row(24),
              "damage: ends-early: the capture ends at byte 634, in packet 3 (512 of 1000 bytes): "
              "close it after the end-of-file packet");
  }

  const Bytes rest(data.begin() + 512, data.end());
  // The resumed transfer announces the whole file.
  make_file("WORK/YAPP.IN", bytes_of("resumed\r\n") + header_packet("TEST.TXT", "1000") +
                                data_packets(rest, true) + Bytes{0x03, 0x01});
  ASSERT_EQ(decode("J", "WORK\\YAPP.IN"), 0) << screen->dump();
  EXPECT_EQ(read_file("TEST.TXT"), data);
  EXPECT_TRUE(test::rows_are(
      *screen,
      {{21, "256 byte blocks      : 4/4"}, {22, "Counted length       : 1000"}, {24, "OK !"}}));
  EXPECT_FALSE(exists("WORK/YAPP.BRK"));
  EXPECT_FALSE(exists("WORK/YAPP.ERR"));
  EXPECT_FALSE(exists("WORK/YAPP.IN"));
  EXPECT_TRUE(exists("WORK/YAPP.BAK"));
}

INSTANTIATE_TEST_SUITE_P(Decoder, ResumeCycleTest, ::testing::Values("damaged", "cut_off"));

TEST_F(DecoderTest, JoinCopiesPartialDataOfEverySize) {
  for (size_t partial_size : {0u, 1u, 2000u, 2001u, 2002u, 4002u, 5000u}) {
    const Bytes data = sample_data(partial_size + 300, static_cast<uint32_t>(partial_size));
    make_file("YAPP.BRK", Bytes(data.begin(), data.begin() + static_cast<long>(partial_size)));
    make_file(
        "YAPP.IN",
        header_packet("A.TXT", std::to_string(data.size())) +
            data_packets(Bytes(data.begin() + static_cast<long>(partial_size), data.end()), true));
    ASSERT_EQ(decode("J"), 0);
    EXPECT_EQ(read_file("A.TXT"), data) << partial_size;
    EXPECT_EQ(row(24), "OK !") << partial_size;
    // The counter goes on from the blocks already held: two more packets.
    EXPECT_EQ(row(21), "256 byte blocks      : " + std::to_string((data.size() + 255) / 256) + "/" +
                           std::to_string((partial_size + 255) / 256 + 2));
  }
}

// YAPP.BRK is looked for before the decoded file is made: a file of the
// header's name keeps its bytes, and none is made where there was none.
TEST_F(DecoderTest, JoinWithoutPartialDataMakesNoFile) {
  make_file("YAPP.IN", capture_of("A.TXT", sample_data(10), true));
  make_file("B.TXT", "keep");
  make_file("YAPP2.IN", capture_of("B.TXT", sample_data(10), true));
  for (const char* capture : {"YAPP.IN", "YAPP2.IN"}) {
    EXPECT_EQ(decode("J", capture), 0);
    EXPECT_EQ(last_row(), "To JOIN ??? Can`t find YAPP.BRK !");
    EXPECT_TRUE(exists(capture));
  }
  EXPECT_FALSE(exists("A.TXT"));
  EXPECT_EQ(read_file("B.TXT"), test::bytes_of("keep"));
}

TEST_F(DecoderTest, ChecksumFailureAfterAJoinReplacesThePartialData) {
  const Bytes data = sample_data(6000, 9);
  make_file("YAPP.BRK", Bytes(data.begin(), data.begin() + 5000));
  Bytes packets = data_packets(Bytes(data.begin() + 5000, data.end()), true);
  packets[2 * 259 + 5] ^= 1;
  make_file("YAPP.IN", header_packet("A.TXT", "6000") + packets);
  EXPECT_EQ(decode("J"), 0);
  EXPECT_EQ(read_file("YAPP.BRK"), Bytes(data.begin(), data.begin() + 5512));
  EXPECT_EQ(test::text_of(read_file("YAPP.ERR")), std::string("\x06\x01\x15\x09R\0"
                                                              "5512\0C\0",
                                                              13));
  EXPECT_EQ(last_row(), "Length               : 5512");
}

TEST_F(DecoderTest, BackupNameNamingTheDecodedFileLeavesBoth) {
  const Bytes data = sample_data(10);
  make_file("YAPP.IN", capture_of("YAPP.BAK", data, true));
  EXPECT_EQ(decode("C"), 0);
  EXPECT_EQ(row(24), "OK !");
  EXPECT_EQ(read_file("YAPP.BAK"), data);
  EXPECT_TRUE(exists("YAPP.IN"));
}

TEST_F(DecoderTest, CaptureThatAlreadyBearsItsBackupNameIsKept) {
  const Bytes capture = capture_of("A.TXT", sample_data(10), false);
  make_file("CAP.Bak", capture);
  EXPECT_EQ(decode("S", "CAP.Bak"), 0);
  EXPECT_EQ(row(24), "OK !");
  EXPECT_EQ(read_file("CAP.Bak"), capture);
}

TEST_F(DecoderTest, OlderBackupIsReplaced) {
  make_file("YAPP.BAK", "older capture");
  const Bytes capture = capture_of("A.TXT", sample_data(10), false);
  make_file("YAPP.IN", capture);
  EXPECT_EQ(decode("S"), 0);
  EXPECT_EQ(read_file("YAPP.BAK"), capture);
}

TEST_F(DecoderTest, HiddenFileReachedByItsAliasKeepsItsBytes) {
  make_file(".profile", "export PATH=/usr/bin\n");
  make_file("YAPP.IN", capture_of("PROFIL~1", sample_data(100), true));
  EXPECT_EQ(decode("C"), 0);
  EXPECT_EQ(last_row(), "Unable to open file: PROFIL~1");
  EXPECT_EQ(test::text_of(read_file(".profile")), "export PATH=/usr/bin\n");
  EXPECT_TRUE(exists("YAPP.IN"));
}

// A capture named like a file that a break or a join erases or replaces is
// refused before anything is written, so its bytes are never lost.
TEST_F(DecoderTest, CaptureUnderAWorkFileNameIsRefused) {
  const Bytes data = sample_data(1000);
  const Bytes packets = data_packets(data, true);
  // Cut inside the third packet: every mode ends in a break or a join.
  const Bytes broken =
      header_packet("A.TXT", "1000") + Bytes(packets.begin(), packets.begin() + 2 * 259 + 50);
  struct Case {
    const char* capture;
    const char* keys;
  };
  for (const Case c : {Case{"YAPP.BRK", "S"}, Case{"YAPP.BRK", "C"}, Case{"yapp.brk", "J"},
                       Case{"YAPP.ERR", "C"}, Case{"YAPP.ERR", "J"}}) {
    for (const std::string& name : list()) std::filesystem::remove(dir() / name);
    make_file(c.capture, broken);
    EXPECT_EQ(decode(c.keys, c.capture), 0);
    EXPECT_EQ(last_row(), std::string("Capture file is a work file: ") + c.capture) << c.keys;
    EXPECT_EQ(list(), std::vector<std::string>{c.capture}) << c.capture << " " << c.keys;
    EXPECT_EQ(read_file(c.capture), broken) << c.capture << " " << c.keys;
  }
  // Standard YAPP never writes a resume request: a capture called YAPP.ERR
  // decodes there.
  for (const std::string& name : list()) std::filesystem::remove(dir() / name);
  make_file("YAPP.ERR", capture_of("A.TXT", data, false));
  EXPECT_EQ(decode("S", "YAPP.ERR"), 0);
  EXPECT_EQ(row(24), "OK !");
  EXPECT_EQ(read_file("A.TXT"), data);
}

TEST_F(DecoderTest, NameWithDelIsDecodedUnderIt) {
  const Bytes data = sample_data(300);
  make_file("YAPP.IN", capture_of("A\x7F"
                                  "B.TXT",
                                  data, true));
  EXPECT_EQ(decode("C"), 0) << screen->dump();
  EXPECT_EQ(row(16),
            "Writing file         : A\x7F"
            "B.TXT");
  EXPECT_EQ(row(24), "OK !");
  EXPECT_EQ(read_file("A\x7F"
                      "B.TXT"),
            data);
  dosfs::Search search;
  ASSERT_EQ(search.first_match("*.TXT", dosfs::kPlainFiles), DosError::None);
  EXPECT_EQ(search.record().name,
            "A\x7F"
            "B.TXT");
}

// A BBS sends an empty file as its header, announcing 0, and at once the
// end-of-file packet.
TEST_F(DecoderTest, EmptyFileIsACompleteTransfer) {
  for (const char* mode : {"S", "C"}) {
    make_file("YAPP.IN", bytes_of("Ready\r\n") + header_packet("EMPTY.TXT", "0") +
                             Bytes{0x03, 0x01} + bytes_of("\r\nFBB>"));
    make_file("EMPTY.TXT", "old contents");
    ASSERT_EQ(decode(mode), 0) << screen->dump();
    EXPECT_TRUE(test::rows_are(*screen, {{17, "Received length      : 0"},
                                         {21, "256 byte blocks      : 0/"},
                                         {22, "Counted length       : 0"},
                                         {24, "OK !"}}))
        << mode;
    EXPECT_EQ(read_file("EMPTY.TXT"), Bytes{}) << mode;
    EXPECT_FALSE(exists("YAPP.IN")) << mode;
    EXPECT_TRUE(exists("YAPP.BAK")) << mode;
  }
  // Any other size before the end-of-file packet is no header.
  make_file("YAPP.IN", header_packet("EMPTY.TXT", "5") + Bytes{0x03, 0x01});
  EXPECT_EQ(decode("S"), 0);
  EXPECT_EQ(last_row(), "Header is not complete !   File : YAPP.IN");
}

// DOS cuts a typed name to 8.3 and drops blanks at its end: what the search
// finds that way is what is decoded.
TEST_F(DecoderRunTest, TypedNameCutToEightThreeIsOpened) {
  const Bytes data = sample_data(300);
  for (const char* typed : {"testfile1.txt", "testfile.txt "}) {
    make_file("TESTFILE.TXT", capture_of("A.TXT", data, true));
    ASSERT_EQ(run(std::string(typed) + "\rC"), 0) << screen->dump();
    EXPECT_EQ(screen->row(24), "OK !") << typed << "\n" << screen->dump();
    EXPECT_EQ(read_file("A.TXT"), data) << typed;
  }
}

// A backup name the capture cannot get stops the run before the decoded
// file is made, with the stop the rename would have given, never after
// "OK !"; in every mode.
TEST_F(DecoderTest, BackupNameThatCannotBeGivenStopsBeforeDecoding) {
  const Bytes data = sample_data(600);
  for (const char* mode : {"C", "S", "J"}) {
    clear_dir();
    make_file("YAPP.IN", capture_of("A.TXT", data, std::string(mode) != "S"));
    make_file("YAPP.BRK", "");
    make_file("YAPP.BAK", "old backup", true);
    EXPECT_EQ(decode(mode), 5) << mode;
    // The run-time error at the cursor, behind the blocks line.
    EXPECT_EQ(last_row(), "256 byte blocks      : 3/Runtime error 005 at erase YAPP.BAK.") << mode;
    EXPECT_EQ(screen->find_row("OK !"), 0) << mode;
    EXPECT_FALSE(exists("A.TXT")) << mode;
    EXPECT_TRUE(exists("YAPP.IN")) << mode;
    EXPECT_EQ(read_file("YAPP.BAK"), test::bytes_of("old backup")) << mode;
  }
}

// A header's name is cut as DOS cuts a name (trailing blanks and dots of
// each part dropped): the file made is the one shown, and an existing file
// of that name is replaced rather than joined by a second. A name with
// nothing left is refused with the name as the header gave it.
TEST_F(DecoderTest, HeaderNamesAreCutAsDosCutsThem) {
  struct Case {
    std::string carried;
    std::string made;  // empty: refused
    std::string last_row;
  };
  const Case cases[] = {
      {"REPORT.TXT ", "REPORT.TXT", "OK !"},       {"REPORT ", "REPORT", "OK !"},
      {"REPORT.TXT..", "REPORT.TXT", "OK !"},      {"   ", "", "Unable to open file: \"   \""},
      {"DIR\\", "", "Unable to open file: DIR\\"},
  };
  const Bytes data = sample_data(300);
  for (const Case& c : cases) {
    clear_dir();
    make_file("REPORT.TXT", "older file");
    make_file("YAPP.IN", header_packet(c.carried, "300") + data_packets(data, true));
    EXPECT_EQ(decode("C"), 0) << c.carried;
    EXPECT_EQ(screen->row(16), "Writing file         :" + (c.made.empty() ? "" : " " + c.made))
        << c.carried;
    EXPECT_EQ(last_row(), c.last_row) << screen->dump();
    if (!c.made.empty()) {
      EXPECT_EQ(read_file(c.made), data) << c.carried;
      // No host name ends in a blank or a dot.
      for (const std::string& name : list()) {
        EXPECT_NE(name.back(), ' ') << c.carried;
        EXPECT_NE(name.back(), '.') << c.carried;
      }
    } else {
      EXPECT_EQ(read_file("REPORT.TXT"), test::bytes_of("older file"));
      EXPECT_EQ(list(), (std::vector<std::string>{"REPORT.TXT", "YAPP.IN"}));
    }
  }
}

}  // namespace
