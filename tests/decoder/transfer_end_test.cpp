// A transfer ends where its count meets the header's size: the end-of-file
// packet follows there, or the capture ends there. Anything else is a damaged
// transfer, in every mode, and never "OK !". And -m auto takes a dated header
// for YappC's, whatever its packets look like as standard YAPP.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decoder/decoder_test.h"
#include "encoder/command_line.h"
#include "support/test_support.h"

namespace {

using test::Bytes;
using test::bytes_of;
using test::data_packets;
using test::first_bytes;
using test::header_packet;
using test::kEndOfTransfer;
using test::resume_request;
using test::sample_data;
using test::vornc;
using test::operator+;

constexpr char kNotEnded[] = "End of file expected, not found! (damaged transfer??)";
constexpr char kNotEndedError[] =
    "vornc: YAPP.IN: End of file expected, not found! (damaged transfer??)";
constexpr char kChecksumError[] = "vornc: YAPP.IN: Checksum error!!    ->YAPP.ERR created";
constexpr char kNoStart[] =
    "vornc: YAPP.IN: Start of block expected, not found! (trying to decode YappC as standard??)";

// 2026-12-24 18:30, as FBB dates a YappC header.
constexpr uint32_t kDate = ((2026 - 1980) << 9 | 12 << 5 | 24) << 16 | (18 << 11 | 30 << 5);

Bytes dated_header(std::string_view name, uint32_t size) {
  const std::vector<uint8_t> header = yapp::packet::make_header(name, size, kDate);
  return Bytes(header.begin(), header.end());
}

std::string first_line(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

std::string last_line(const std::string& text) {
  const std::string body =
      text.empty() || text.back() != '\n' ? text : text.substr(0, text.size() - 1);
  return body.substr(body.rfind('\n') + 1);
}

class TransferEndTest : public test::DecoderTest {
 protected:
  struct Run {
    int exit_code;
    std::string first_err;  // the end's line; damage lines may follow it
    std::string last_out;
    std::map<std::string, Bytes> after;
  };
  void expect(const char* name, const std::map<std::string, Bytes>& inputs,
              const std::vector<std::string>& args, const Run& expected) {
    clear_dir();
    for (const auto& [file, bytes] : inputs) make_file(file, bytes);
    const test::CommandLineResult r = vornc(args);
    EXPECT_EQ(r.exit_code, expected.exit_code) << name << "\n" << r.out << r.err;
    EXPECT_EQ(first_line(r.err), expected.first_err) << name << "\n" << r.err;
    EXPECT_EQ(last_line(r.out), expected.last_out) << name << "\n" << r.out;
    if (expected.exit_code != 0) {
      EXPECT_EQ(r.out.find("OK !"), std::string::npos) << name;
    }
    EXPECT_EQ(files(), expected.after) << name;
  }
};

// The captures that decoded with "OK !", status 0 and a file that is not the
// one sent.
TEST_F(TransferEndTest, DamageThatMeetsTheCountIsNoTransfer) {
  // FBB's YappC sender, a CR of the first packet dropped on the way: as
  // standard YAPP the checksum byte makes up the count, and the end-of-file
  // packet follows.
  const Bytes text = bytes_of("Hello\r\nWorld\r\n");
  const Bytes sent = dated_header("HELLO.TXT", 14) + data_packets(text, true) + kEndOfTransfer;
  Bytes cr_dropped = sent;
  cr_dropped.erase(cr_dropped.begin() + static_cast<long>(dated_header("HELLO.TXT", 14).size()) +
                   7);
  expect("a dated YappC capture, a CR dropped", {{"YAPP.IN", cr_dropped}}, {"YAPP.IN"},
         {1,
          kChecksumError,
          "Length               : 0",
          {{"YAPP.BAK", cr_dropped}, {"YAPP.BRK", {}}, {"YAPP.ERR", resume_request(0)}}});

  // vornt -b 1 --yappc of 20 bytes 0x02: every packet is 02 01 02 02, and
  // with byte 28 of the capture 0x01 the standard reading reaches 20 and
  // stops there.
  make_dir("SRC");
  make_file("SRC/T.BIN", Bytes(20, 0x02));
  const test::CommandLineResult encoded = test::run_command_line(
      encoder::run_command_line, {"vornt", "-b", "1", "--yappc", "--no-description", "SRC/T.BIN"});
  ASSERT_EQ(encoded.exit_code, 0) << encoded.err;
  Bytes one_byte_packets = read_file("YAPP.HEA") + read_file("YAPP.OUT");
  ASSERT_EQ(one_byte_packets.size(), 20u + 20 * 4 + 2);
  ASSERT_EQ(one_byte_packets[28], 0x02);
  one_byte_packets[28] = 0x01;
  expect("vornt -b 1 --yappc, byte 28 changed", {{"YAPP.IN", one_byte_packets}}, {"YAPP.IN"},
         {65,
          kNoStart,
          "256 byte blocks      : 1/2",
          {{"YAPP.IN", one_byte_packets}, {"T.BIN", {0x02, 0x02}}}});

  // A 256-byte file whose checksum is 3, one byte changed, the capture closed
  // right after the checksum byte: as standard YAPP the count is met and the
  // checksum looks like an ETX.
  Bytes data = sample_data(256, 3);
  data[255] = static_cast<uint8_t>(data[255] + 3 - yapp::packet::yappc_checksum(data));
  ASSERT_EQ(yapp::packet::yappc_checksum(data), 3);
  Bytes closed = header_packet("B.BIN", "256") + data_packets(data, true);
  closed[header_packet("B.BIN", "256").size() + 2 + 100] ^= 0x40;
  const Bytes received(closed.end() - 257, closed.end() - 1);
  expect("-m auto, a lone ETX", {{"YAPP.IN", closed}}, {"YAPP.IN"},
         {1,
          kChecksumError,
          "Length               : 0",
          {{"YAPP.BAK", closed}, {"YAPP.BRK", {}}, {"YAPP.ERR", resume_request(0)}}});
  expect("-m s, a lone ETX", {{"YAPP.IN", closed}}, {"-m", "s", "YAPP.IN"},
         {65, kNotEndedError, kNotEnded, {{"YAPP.IN", closed}, {"B.BIN", received}}});

  // A standard capture whose last packet, past the bytes the form is read
  // from, lost a byte: the end-of-file packet's ETX is taken for data.
  const Bytes big = sample_data(3000, 4);
  Bytes lost = test::capture_of("BIG.BIN", big, false);
  const size_t last_packet = header_packet("BIG.BIN", "3000").size() + 11 * 258;
  ASSERT_GT(last_packet, 2000u);
  lost.erase(lost.begin() + static_cast<long>(last_packet) + 2 + 50);
  Bytes wrong = big;
  wrong.erase(wrong.begin() + 11 * 256 + 50);
  wrong.push_back(0x03);
  for (const char* mode : {"auto", "s"}) {
    expect(mode, {{"YAPP.IN", lost}}, {"-m", mode, "YAPP.IN"},
           {65, kNotEndedError, kNotEnded, {{"YAPP.IN", lost}, {"BIG.BIN", wrong}}});
  }
}

// Each mode on a clean transfer and on the same transfer with each end: the
// end-of-file packet whole, the capture closed after the last packet, or
// something else where the count is met.
TEST_F(TransferEndTest, EveryModeEndsWhereTheTransferEnds) {
  const Bytes data = sample_data(600, 5);
  const Bytes saved = first_bytes(data, 256);
  const Bytes rest(data.begin() + 256, data.end());
  const Bytes header = header_packet("F.BIN", "600");
  struct Form {
    const char* name;
    std::vector<std::string> args;
    Bytes packets;
    bool join;
  };
  // (-m auto's join of a resumption that does not end in its end-of-file
  // packet is refused before anything is made, as one that may resume the
  // saved part: auto_mode_test.)
  const Form forms[] = {
      {"C", {"-m", "c"}, data_packets(data, true), false},
      {"S", {"-m", "s"}, data_packets(data, false), false},
      {"J", {"-m", "j"}, data_packets(rest, true), true},
      {"auto YappC", {"-m", "auto"}, data_packets(data, true), false},
      {"auto standard", {"-m", "auto"}, data_packets(data, false), false},
  };
  struct End {
    const char* name;
    Bytes bytes;
    bool ends;
  };
  const End ends[] = {
      {"end-of-file packet and text", kEndOfTransfer, true},
      {"end-of-file packet alone", {0x03, 0x01}, true},
      {"the capture ends", {}, true},
      {"a lone ETX", {0x03}, false},
      {"ETX and another byte", {0x03, 0x02, 0x01}, false},
      {"text", bytes_of("\r\nBBS>"), false},
      {"one more packet", Bytes{0x02, 0x01, 'x'} + kEndOfTransfer, false},
  };
  for (const Form& form : forms) {
    for (const End& end : ends) {
      const std::string name = std::string(form.name) + ", " + end.name;
      const Bytes capture = header + form.packets + end.bytes;
      std::map<std::string, Bytes> inputs = {{"YAPP.IN", capture}};
      if (form.join) {
        inputs["YAPP.BRK"] = saved;
        inputs["YAPP.ERR"] = resume_request(256);
      }
      std::map<std::string, Bytes> after = inputs;
      if (end.ends) {
        after.erase("YAPP.IN");
        after.erase("YAPP.BRK");
        after.erase("YAPP.ERR");
        after["YAPP.BAK"] = capture;
        after["F.BIN"] = data;
        expect(name.c_str(), inputs, form.args, {0, "", "OK !", after});
      } else {
        // The decoded file as written, a join's saved part with it; nothing
        // else made, erased or renamed.
        after["F.BIN"] = data;
        expect(name.c_str(), inputs, form.args, {65, kNotEndedError, kNotEnded, after});
      }
    }
  }
}

// The full-screen run shows the line where "OK !" would stand, behind a
// bell, and ends as every handled failure ends.
TEST_F(TransferEndTest, OnTheScreenWhereOkWouldStand) {
  const Bytes data = sample_data(1000, 6);
  const Bytes capture = header_packet("REPORT.TXT", "1000") + data_packets(data, false) +
                        bytes_of("\r\n73 de BBS>\r\n");
  make_file("YAPP.IN", capture);
  EXPECT_EQ(decode("S"), 0);
  EXPECT_EQ(row(22), "Counted length       : 1000");
  EXPECT_EQ(row(23), "");
  EXPECT_EQ(row(24), kNotEnded);
  EXPECT_EQ(screen->console.screen().bells(), 1u);
  EXPECT_EQ(files(), (std::map<std::string, Bytes>{{"YAPP.IN", capture}, {"REPORT.TXT", data}}));
}

// -m auto: a header dated with a real DOS date and time is YappC's; the
// packets decide for an undated one, and for one whose field names no date.
TEST_F(TransferEndTest, ADatedHeaderIsYappC) {
  const Bytes data = sample_data(300, 7);
  const Bytes dated_standard =
      dated_header("D.BIN", 300) + data_packets(data, false) + kEndOfTransfer;
  const Bytes dated_yappc = dated_header("D.BIN", 300) + data_packets(data, true) + kEndOfTransfer;
  // Month 13: no date.
  Bytes not_a_date = header_packet("D.BIN", "300") + bytes_of("5DB89BC0") + Bytes{0x00};
  not_a_date[1] = static_cast<uint8_t>(not_a_date.size() - 2);
  const Bytes undated_standard = not_a_date + data_packets(data, false) + kEndOfTransfer;
  const Bytes dated_empty = dated_header("E.BIN", 0) + kEndOfTransfer;
  expect("dated, YappC packets", {{"YAPP.IN", dated_yappc}}, {"YAPP.IN"},
         {0, "", "OK !", {{"YAPP.BAK", dated_yappc}, {"D.BIN", data}}});
  // Read as YappC, the first packet's check takes the next packet's STX.
  expect("dated, standard packets", {{"YAPP.IN", dated_standard}}, {"YAPP.IN"},
         {1,
          kChecksumError,
          "Length               : 0",
          {{"YAPP.BAK", dated_standard}, {"YAPP.BRK", {}}, {"YAPP.ERR", resume_request(0)}}});
  expect("no date in the field", {{"YAPP.IN", undated_standard}}, {"YAPP.IN"},
         {0, "", "OK !", {{"YAPP.BAK", undated_standard}, {"D.BIN", data}}});
  expect("an empty file", {{"YAPP.IN", dated_empty}}, {"YAPP.IN"},
         {0, "", "OK !", {{"YAPP.BAK", dated_empty}, {"E.BIN", {}}}});
}

}  // namespace
