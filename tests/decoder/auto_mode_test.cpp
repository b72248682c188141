// vornc -m auto, the default of a run from a script: the form the capture's
// packets follow, the join when YAPP.BRK, YAPP.ERR and the capture agree; and
// the header's date as the decoded file's time, in every mode.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decoder/decoder_test.h"
#include "platform/files/dosfs.h"
#include "support/test_support.h"

namespace {

namespace dosfs = platform::dosfs;
using platform::dos_time::DosDateTime;
using test::Bytes;
using test::bytes_of;
using test::capture_of;
using test::data_packets;
using test::first_bytes;
using test::header_packet;
using test::kEndOfTransfer;
using test::resume_request;
using test::sample_data;
using test::vornc;
using test::operator+;

struct AutoCase {
  const char* name;
  std::map<std::string, Bytes> files;
  std::vector<std::string> args;
  int exit_code;
  std::vector<std::string> out;  // the lines on standard output
  std::string err;
  std::map<std::string, Bytes> after;  // every file afterwards
};

class AutoModeTest : public test::DecoderTest {
 protected:
  void check(const AutoCase& c) {
    clear_dir();
    for (const auto& [name, bytes] : c.files) make_file(name, bytes);
    const test::CommandLineResult r = vornc(c.args);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.name << "\n" << r.out << r.err;
    std::string out;
    for (const std::string& line : c.out) out += line + "\n";
    EXPECT_EQ(r.out, out) << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
    EXPECT_EQ(files(), c.after) << c.name;
  }
};

// The information lines up to the blocks line.
std::vector<std::string> info_lines(const char* type, const std::string& name, int length,
                                    size_t header_size, const std::string& blocks) {
  return {"Capture file type    : " + std::string(type), "Writing file         : " + name,
          "Received length      : " + std::to_string(length),
          "Removing header      : " + std::to_string(header_size),
          "256 byte blocks      : " + blocks};
}

// Those of a decoding that went through, and its verdict.
std::vector<std::string> decoded_lines(const char* type, const std::string& name, int length,
                                       size_t header_size, const std::string& blocks) {
  std::vector<std::string> lines = info_lines(type, name, length, header_size, blocks);
  lines.push_back("Counted length       : " + std::to_string(length));
  lines.push_back("OK !");
  return lines;
}

// The lines of an automatic join that went through: `joined` of the file came
// from YAPP.BRK.
std::vector<std::string> joined_lines(const std::string& name, int length, size_t header_size,
                                      const std::string& blocks, const std::string& joined) {
  std::vector<std::string> lines = info_lines("YappC", name, length, header_size, blocks);
  lines.push_back("Counted length       : " + std::to_string(length));
  lines.push_back("Joined YAPP.BRK      : " + joined);
  lines.push_back("OK !");
  return lines;
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(AutoModeTest, TheFormWhosePacketsFollowOneAnother) {
  const Bytes data = sample_data(1000, 11);
  const Bytes standard = capture_of("A.TXT", data, false);
  const Bytes yappc = capture_of("A.TXT", data, true);
  Bytes damaged = data_packets(data, true);
  damaged[2 * 259 + 30] ^= 4;  // the third packet's checksum fails
  const Bytes damaged_capture = header_packet("A.TXT", "1000") + damaged + kEndOfTransfer;
  // A file that fits in a packet, its checksum not captured: both read it.
  const Bytes too_short = header_packet("A.TXT", "2") + Bytes{0x02, 0x02, 'a', 'b'};
  // Text where the second packet should start: neither reads beyond it.
  const Bytes unreadable =
      header_packet("A.TXT", "1000") + Bytes{0x02, 0x05} + bytes_of("hello, this is no packet");
  const Bytes empty = header_packet("E.TXT", "0") + kEndOfTransfer;
  const AutoCase cases[] = {
      {"standard, the default",
       {{"YAPP.IN", standard}},
       {"YAPP.IN"},
       0,
       decoded_lines("Yapp", "A.TXT", 1000, 13, "4/4"),
       "",
       {{"A.TXT", data}, {"YAPP.BAK", standard}}},
      {"YappC, -m a",
       {{"YAPP.IN", yappc}},
       {"-m", "a"},
       0,
       decoded_lines("YappC", "A.TXT", 1000, 13, "4/4"),
       "",
       {{"A.TXT", data}, {"YAPP.BAK", yappc}}},
      {"YappC, --mode=AUTO",
       {{"YAPP.IN", yappc}},
       {"--mode=AUTO"},
       0,
       decoded_lines("YappC", "A.TXT", 1000, 13, "4/4"),
       "",
       {{"A.TXT", data}, {"YAPP.BAK", yappc}}},
      {"damaged YappC",
       {{"YAPP.IN", damaged_capture}},
       {"-m", "auto"},
       1,
       {"Capture file type    : YappC", "Writing file         : A.TXT",
        "Received length      : 1000", "Removing header      : 13", "256 byte blocks      : 4/2",
        "Checksum error!!    ->YAPP.ERR created", "Partial file        ->YAPP.BRK created",
        "Length               : 512"},
       "vornc: YAPP.IN: Checksum error!!    ->YAPP.ERR created\n",
       {{"YAPP.BRK", first_bytes(data, 512)},
        {"YAPP.ERR", resume_request(512)},
        {"YAPP.BAK", damaged_capture}}},
      {"too short",
       {{"YAPP.IN", too_short}},
       {"YAPP.IN"},
       65,
       {},
       "vornc: YAPP.IN: The capture reads alike as YappC and as standard YAPP: use -m c or -m s\n",
       {{"YAPP.IN", too_short}}},
      {"unreadable",
       {{"YAPP.IN", unreadable}},
       {"YAPP.IN"},
       65,
       {},
       "vornc: YAPP.IN: The capture reads neither as YappC nor as standard YAPP: try -m c or -m "
       "s\n",
       {{"YAPP.IN", unreadable}}},
      // An empty file has no packets to read, and nothing to check.
      {"empty file",
       {{"YAPP.IN", empty}},
       {"YAPP.IN"},
       0,
       decoded_lines("Yapp", "E.TXT", 0, 10, "0/0"),
       "",
       {{"E.TXT", {}}, {"YAPP.BAK", empty}}},
      {"one byte, standard",
       {{"YAPP.IN", capture_of("A.TXT", {'x'}, false)}},
       {"YAPP.IN"},
       0,
       decoded_lines("Yapp", "A.TXT", 1, 10, "1/1"),
       "",
       {{"A.TXT", {'x'}}, {"YAPP.BAK", capture_of("A.TXT", {'x'}, false)}}},
      {"one byte, YappC",
       {{"YAPP.IN", capture_of("A.TXT", {'x'}, true)}},
       {"YAPP.IN"},
       0,
       decoded_lines("YappC", "A.TXT", 1, 10, "1/1"),
       "",
       {{"A.TXT", {'x'}}, {"YAPP.BAK", capture_of("A.TXT", {'x'}, true)}}},
  };
  for (const AutoCase& c : cases) check(c);
}

// The join when YAPP.BRK exists, YAPP.ERR asks for exactly its size and the
// capture's data up to its end-of-file packet are the header's size less it;
// each condition failing, and a capture that cannot tell.
TEST_F(AutoModeTest, JoinWhenTheWorkFilesAndTheCaptureAgree) {
  const Bytes data = sample_data(1000, 12);
  const Bytes rest(data.begin() + 512, data.end());
  const Bytes header = header_packet("REPORT.TXT", "1000");
  const Bytes resumed = header + data_packets(rest, true) + kEndOfTransfer;
  const Bytes whole = capture_of("REPORT.TXT", data, true);
  const Bytes broken_again = header + first_bytes(data_packets(rest, true), 259);
  const Bytes saved = first_bytes(data, 512);
  // What does not fit the saved part, and -m j only where the capture does.
  const std::string not_asked = "YAPP.ERR does not ask for the rest after its 512 bytes";
  const std::string not_resumed = "the capture does not resume its 512 bytes";
  // Decoded as YappC the rest alone runs into the end-of-file packet short of
  // the header's size.
  const std::string no_start =
      "vornc: YAPP.IN: Start of block expected, not found! (trying to decode YappC as "
      "standard??)\n";
  const AutoCase cases[] = {
      {"all three hold",
       {{"YAPP.IN", resumed}, {"YAPP.BRK", saved}, {"YAPP.ERR", resume_request(512)}},
       {"YAPP.IN"},
       0,
       joined_lines("REPORT.TXT", 1000, 18, "4/4", "512 bytes"),
       "",
       {{"REPORT.TXT", data}, {"YAPP.BAK", resumed}}},
      // Without YAPP.BRK there is nothing to join and nothing to say: the
      // capture is a transfer short of its header's size.
      {"no YAPP.BRK",
       {{"YAPP.IN", resumed}, {"YAPP.ERR", resume_request(512)}},
       {"YAPP.IN"},
       65,
       info_lines("YappC", "REPORT.TXT", 1000, 18, "4/2"),
       no_start,
       {{"YAPP.IN", resumed}, {"YAPP.ERR", resume_request(512)}, {"REPORT.TXT", rest}}},
      {"YAPP.ERR asks for another size",
       {{"YAPP.IN", resumed}, {"YAPP.BRK", saved}, {"YAPP.ERR", resume_request(256)}},
       {"YAPP.IN"},
       65,
       std::vector<std::string>{"YAPP.BRK not joined: " + not_asked + " (-m j joins it)"} +
           info_lines("YappC", "REPORT.TXT", 1000, 18, "4/2"),
       no_start,
       {{"YAPP.IN", resumed},
        {"YAPP.BRK", saved},
        {"YAPP.ERR", resume_request(256)},
        {"REPORT.TXT", rest}}},
      {"no YAPP.ERR",
       {{"YAPP.IN", whole}, {"YAPP.BRK", saved}},
       {"YAPP.IN"},
       0,
       std::vector<std::string>{"YAPP.BRK not joined: " + not_asked + "; " + not_resumed} +
           decoded_lines("YappC", "REPORT.TXT", 1000, 18, "4/4"),
       "",
       {{"REPORT.TXT", data}, {"YAPP.BAK", whole}, {"YAPP.BRK", saved}}},
      // The whole file again: its data are not the rest after YAPP.BRK.
      {"the capture's data differ",
       {{"YAPP.IN", whole}, {"YAPP.BRK", saved}, {"YAPP.ERR", resume_request(512)}},
       {"YAPP.IN"},
       0,
       std::vector<std::string>{"YAPP.BRK not joined: " + not_resumed} +
           decoded_lines("YappC", "REPORT.TXT", 1000, 18, "4/4"),
       "",
       {{"REPORT.TXT", data},
        {"YAPP.BAK", whole},
        {"YAPP.BRK", saved},
        {"YAPP.ERR", resume_request(512)}}},
      {"a standard capture",
       {{"YAPP.IN", capture_of("REPORT.TXT", data, false)},
        {"YAPP.BRK", saved},
        {"YAPP.ERR", resume_request(512)}},
       {"YAPP.IN"},
       0,
       std::vector<std::string>{
           "YAPP.BRK not joined: the capture is standard YAPP, which cannot resume it"} +
           decoded_lines("Yapp", "REPORT.TXT", 1000, 18, "4/4"),
       "",
       {{"REPORT.TXT", data},
        {"YAPP.BAK", capture_of("REPORT.TXT", data, false)},
        {"YAPP.BRK", saved},
        {"YAPP.ERR", resume_request(512)}}},
      // Broken off again before its end-of-file packet: the rest may follow
      // the saved part or not, and a break report would replace it.
      {"cannot tell",
       {{"YAPP.IN", broken_again}, {"YAPP.BRK", saved}, {"YAPP.ERR", resume_request(512)}},
       {"YAPP.IN"},
       65,
       {},
       "vornc: YAPP.IN: The capture may resume YAPP.BRK: use -m j, or move YAPP.BRK away.\n",
       {{"YAPP.IN", broken_again}, {"YAPP.BRK", saved}, {"YAPP.ERR", resume_request(512)}}},
      // An empty YAPP.BRK asks for the whole file: joining it is decoding it.
      {"empty YAPP.BRK",
       {{"YAPP.IN", whole}, {"YAPP.BRK", {}}, {"YAPP.ERR", resume_request(0)}},
       {"YAPP.IN"},
       0,
       decoded_lines("YappC", "REPORT.TXT", 1000, 18, "4/4"),
       "",
       {{"REPORT.TXT", data}, {"YAPP.BAK", whole}}},
  };
  for (const AutoCase& c : cases) check(c);
}

// The header's date, 8 hexadecimal digits after the size, becomes the decoded
// file's time once the file is complete, in every mode; a field that is no
// DOS date and time changes nothing.
class FileTimeTest : public test::DecoderTest {
 protected:
  static Bytes dated_header(std::string_view name, std::string_view size, std::string_view date) {
    Bytes out = header_packet(name, size) + bytes_of(date) + Bytes{0x00};
    out[1] = static_cast<uint8_t>(out.size() - 2);
    return out;
  }
  // The time a file made now gets.
  DosDateTime now() {
    make_file("NOW", "");
    const auto time = dosfs::modification_time("NOW");
    std::filesystem::remove(dir() / "NOW");
    return time.value_or(DosDateTime{});
  }
};

TEST_F(FileTimeTest, TheHeadersDateInEveryMode) {
  const Bytes data = sample_data(1000, 13);
  const Bytes rest(data.begin() + 300, data.end());
  const DosDateTime christmas_eve{0x5D98, 0x9BC0};  // 2026-12-24 19:30:00, worked out by hand
  struct Case {
    const char* name;
    const char* keys;  // empty: from a script
    std::vector<std::string> args;
    bool yappc;
    bool join;
  };
  const Case cases[] = {
      {"C", "C", {}, true, false},
      {"S", "S", {}, false, false},
      {"J", "J", {}, true, true},
      {"auto", "", {"YAPP.IN"}, true, false},
      {"auto join", "", {"YAPP.IN"}, true, true},
      {"-m s", "", {"-m", "s"}, false, false},
  };
  for (const char* date : {"5D989BC0", "5d989bc0"}) {
    for (const Case& c : cases) {
      clear_dir();
      const Bytes& carried = c.join ? rest : data;
      make_file("YAPP.IN", dated_header("A.TXT", "1000", date) + data_packets(carried, c.yappc) +
                               kEndOfTransfer);
      if (c.join) {
        make_file("YAPP.BRK", first_bytes(data, 300));
        make_file("YAPP.ERR", resume_request(300));
      }
      const int code = *c.keys ? decode(c.keys) : vornc(c.args).exit_code;
      EXPECT_EQ(code, 0) << c.name;
      EXPECT_EQ(read_file("A.TXT"), data) << c.name;
      EXPECT_EQ(dosfs::modification_time("A.TXT"), christmas_eve) << c.name << " " << date;
    }
  }
}

TEST_F(FileTimeTest, AFileTooBigGetsItToo) {
  make_file("YAPP.IN", dated_header("A.TXT", "300", "5D989BC0") +
                           data_packets(sample_data(512), false) + Bytes{0x02, 0x10});
  EXPECT_EQ(decode("S"), 0);
  EXPECT_EQ(last_row(), "File size is too BIG!");
  EXPECT_EQ(dosfs::modification_time("A.TXT"), (DosDateTime{0x5D98, 0x9BC0}));
}

TEST_F(FileTimeTest, AFieldThatIsNoDateChangesNothing) {
  for (const char* field : {"5DB89BC0",     // month 13
                            "5D989BC",      // 7 digits
                            "5D989BC0F",    // 9 digits
                            "5D98 9BC",     // a blank
                            "5D989FC0"}) {  // minute 62
    clear_dir();
    const DosDateTime before = now();
    make_file("YAPP.IN", dated_header("A.TXT", "10", field) + data_packets(sample_data(10), true) +
                             kEndOfTransfer);
    ASSERT_EQ(decode("C"), 0) << field;
    EXPECT_EQ(last_row(), "OK !") << field;
    const auto time = dosfs::modification_time("A.TXT");
    ASSERT_TRUE(time) << field;
    EXPECT_GE(time->packed(), before.packed()) << field << ": the time of its writing";
  }
}

// A break keeps the data, not the date: YAPP.BRK is no finished file.
TEST_F(FileTimeTest, ABreakGivesNoTime) {
  const DosDateTime before = now();
  Bytes packets = data_packets(sample_data(1000), true);
  packets[259 + 5] ^= 1;
  make_file("YAPP.IN", dated_header("A.TXT", "1000", "00210000") + packets);  // 1980-01-01
  EXPECT_EQ(decode("C"), 0);
  EXPECT_EQ(last_row(), "Length               : 256");
  const auto time = dosfs::modification_time("YAPP.BRK");
  ASSERT_TRUE(time);
  EXPECT_GE(time->packed(), before.packed());
}

}  // namespace
