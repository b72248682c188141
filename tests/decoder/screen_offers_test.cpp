// The full-screen run's added keys: A at the mode question, which chooses the
// form from the capture as -m auto does; R, offered after a failed decoding
// that --repair would repair, before its break report or its stop, which
// decodes the capture as --repair does; N, offered after "OK !" when more
// transfers follow, which decodes the next as --all does. Each run here is
// weighed against the batch run it stands for, on the same files.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decoder/decoder_test.h"
#include "support/screen_rows.h"
#include "support/test_support.h"
#include "yapp/packet.h"

namespace {

using test::Bytes;
using test::bytes_of;
using test::capture_of;
using test::data_packets;
using test::header_packet;
using test::kEndOfTransfer;
using test::resume_request;
using test::sample_data;
using test::vornc;
using test::operator+;

using Files = std::map<std::string, Bytes>;

constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kLf = 0x0A;

// A TNC's AUTOLF: a LF after every CR.
Bytes lf_after_cr(const Bytes& in) {
  Bytes out;
  for (uint8_t b : in) {
    out.push_back(b);
    if (b == kCr) out.push_back(kLf);
  }
  return out;
}

// The capture opened at log-in: BBS lines before it push the header past
// the first 2000 bytes.
Bytes header_late(const Bytes& in) {
  Bytes text;
  while (text.size() < 3000) text = text + bytes_of("73 de the BBS, a line of its text\r");
  return text + in;
}

// 1000 bytes with a CR among them, for AUTOLF to double.
Bytes data_with_cr() {
  Bytes data = sample_data(1000, 9);
  data[10] = kCr;
  data[11] = 'A';
  return data;
}

// A YappC capture with a dated header, as LinBPQ sends it, after a line of
// BBS text.
Bytes dated_capture(const Bytes& data) {
  const uint32_t date = ((2026 - 1980) << 9 | 12 << 5 | 24) << 16 | (18 << 11 | 30 << 5);
  const std::vector<uint8_t> header =
      yapp::packet::make_header("REPORT.TXT", static_cast<uint32_t>(data.size()), date);
  return bytes_of("Ready to send REPORT.TXT\r") + Bytes(header.begin(), header.end()) +
         data_packets(data, true) + kEndOfTransfer;
}

class ScreenOffersTest : public test::DecoderTest {
 protected:
  // The files a run from a script with `args` leaves of `before`; the
  // directory holds `before` again afterwards, for the full-screen run.
  Files batch_files(const Files& before, const std::vector<std::string>& args,
                    test::CommandLineResult* result = nullptr) {
    set_files(before);
    const test::CommandLineResult r = vornc(args);
    if (result) *result = r;
    Files after = files();
    set_files(before);
    return after;
  }
  void set_files(const Files& all) {
    clear_dir();
    for (const auto& [name, bytes] : all) make_file(name, bytes);
  }
  // The first row below row `from` that reads `text`, or 0.
  int find_row_below(int from, std::string_view text) const {
    for (int r = from + 1; r <= 25; ++r) {
      if (row(r) == text) return r;
    }
    return 0;
  }
};

// A, a and F7 (0 and the code of A) choose the form as -m auto does: YappC
// and standard YAPP by their packets, and the join of a capture that
// resumes YAPP.BRK as YAPP.ERR asks; a wrong key first is shown and the
// question asked again, as for the other answers.
TEST_F(ScreenOffersTest, AnswerAChoosesTheFormFromTheCapture) {
  const Bytes data = sample_data(700, 4);
  const Bytes yappc = capture_of("A.TXT", data, true);
  const Bytes standard = capture_of("A.TXT", data, false);
  const Bytes rest(data.begin() + 512, data.end());
  const Bytes resumed = header_packet("A.TXT", "700") + data_packets(rest, true) + kEndOfTransfer;
  const Bytes saved(data.begin(), data.begin() + 512);
  const struct {
    const char* name;
    std::string keys;
    Files before;
    const char* type;  // as "Capture file type" shows it
    Files after;
  } cases[] = {
      {"YappC", "a", {{"YAPP.IN", yappc}}, "YappC", {{"A.TXT", data}, {"YAPP.BAK", yappc}}},
      {"standard", "A", {{"YAPP.IN", standard}}, "Yapp", {{"A.TXT", data}, {"YAPP.BAK", standard}}},
      {"standard after a wrong key",
       "xA",
       {{"YAPP.IN", standard}},
       "Yapp",
       {{"A.TXT", data}, {"YAPP.BAK", standard}}},
      {"F7",
       std::string{'\0', 'A'},
       {{"YAPP.IN", yappc}},
       "YappC",
       {{"A.TXT", data}, {"YAPP.BAK", yappc}}},
      // The saved part and its request go once the joined file is whole.
      {"resumption",
       "a",
       {{"YAPP.IN", resumed}, {"YAPP.BRK", saved}, {"YAPP.ERR", resume_request(512)}},
       "YappC",
       {{"A.TXT", data}, {"YAPP.BAK", resumed}}},
  };
  for (const auto& c : cases) {
    set_files(c.before);
    EXPECT_EQ(decode(c.keys), 0) << c.name;
    // A join the choice makes is told above "OK !", one more line.
    const bool joins = c.before.count("YAPP.BRK") != 0;
    const int up = joins ? 1 : 0;
    EXPECT_TRUE(test::rows_are(*screen, {{11 - up, "Yapp(C) or (S)tandard"},
                                         {12 - up, "or (J)oin to previous: A"},
                                         {14 - up, std::string("Capture file type    : ") + c.type},
                                         {24, "OK !"}}))
        << c.name << "\n"
        << screen->dump();
    if (joins) {
      EXPECT_EQ(row(23), "Joined YAPP.BRK      : 512 bytes") << screen->dump();
    }
    EXPECT_EQ(files(), c.after) << c.name;
    // The same as -m auto.
    EXPECT_EQ(batch_files(c.before, {"-m", "auto", "YAPP.IN"}), c.after) << c.name;
  }
  // The join's count goes on from the saved blocks: 3 of 3.
  set_files({{"YAPP.IN", resumed}, {"YAPP.BRK", saved}, {"YAPP.ERR", resume_request(512)}});
  ASSERT_EQ(decode("A"), 0);
  EXPECT_EQ(row(20), "256 byte blocks      : 3/3") << screen->dump();
}

// After a decoding that --repair would repair: one line offers it, before
// the break report or the stop. R (or r) decodes the capture as --repair
// does, to the same files and with its "Repaired" line, and makes no break
// files; any other key, an extended one too, goes on to the break report or
// the stop and the end as the run without the offer.
TEST_F(ScreenOffersTest, RepairOfferedBeforeTheBreakAndTakenByR) {
  const Bytes data = data_with_cr();
  const Bytes autolf = lf_after_cr(dated_capture(data));
  const Bytes late = header_late(dated_capture(data));
  const std::string offer_autolf =
      "Press R to repair (lf-after-cr) and decode again, any other key to go on";
  const std::string offer_late =
      "Press R to repair (header-late) and decode again, any other key to go on";
  const struct {
    const char* name;
    Bytes capture;
    std::string mode;  // the answer, and the -m of the batch runs
    std::string offer;
    const char* end;  // the declined run's end, below the offer
  } cases[] = {
      // The checksum breaks at the first packet: the offer comes before the
      // break report would save YAPP.BRK and YAPP.ERR.
      {"lf-after-cr, mode C", autolf, "C", offer_autolf, "Checksum error!!    ->YAPP.ERR created"},
      {"lf-after-cr, answer A", autolf, "A", offer_autolf,
       "Checksum error!!    ->YAPP.ERR created"},
      // No header in the first 2000 bytes: the offer comes before the stop.
      {"header-late, mode C", late, "C", offer_late, "Header is not complete !   File : YAPP.IN"},
  };
  for (const auto& c : cases) {
    const Files before = {{"YAPP.IN", c.capture}};
    const std::string option(1, static_cast<char>(c.mode[0] - 'A' + 'a'));
    const std::string mode = option == "a" ? "auto" : option;
    test::CommandLineResult repair;
    const Files repaired = batch_files(before, {"--repair", "-m", mode, "YAPP.IN"}, &repair);
    ASSERT_EQ(repair.exit_code, 0) << c.name << repair.err;
    // The repaired file is the data sent, and no break file is made.
    EXPECT_EQ(repaired, (Files{{"REPORT.TXT", data}, {"YAPP.BAK", c.capture}})) << c.name;
    const Files plain = batch_files(before, {"-m", mode, "YAPP.IN"});

    for (const char* key : {"R", "r"}) {
      set_files(before);
      EXPECT_EQ(decode(c.mode + key), 0) << c.name;
      const int offer = screen->find_row(c.offer);
      ASSERT_GT(offer, 0) << c.name << "\n" << screen->dump();
      // The repaired decoding's lines, below an empty one, end as
      // --repair's: the repair's line, then "OK !".
      EXPECT_EQ(row(offer + 1), "") << c.name;
      EXPECT_EQ(row(offer + 2), "Capture file type    : YappC") << c.name;
      const std::string repaired_line = repair.out.substr(
          repair.out.find("Repaired"), repair.out.find("\nOK !") - repair.out.find("Repaired"));
      const int line = find_row_below(offer, repaired_line);
      ASSERT_GT(line, 0) << c.name << "\n" << screen->dump();
      EXPECT_EQ(row(line + 1), "OK !") << c.name;
      EXPECT_EQ(screen->find_row(c.end), 0) << c.name << "\n" << screen->dump();
      EXPECT_EQ(files(), repaired) << c.name;
    }

    for (const std::string& key : {std::string("x"), std::string{'\0', 'R'}}) {
      set_files(before);
      EXPECT_EQ(decode(c.mode + key), 0) << c.name;
      const int offer = screen->find_row(c.offer);
      ASSERT_GT(offer, 0) << c.name << "\n" << screen->dump();
      EXPECT_GT(find_row_below(offer, c.end), 0) << c.name << "\n" << screen->dump();
      EXPECT_EQ(screen->find_row("OK !"), 0) << c.name;
      // The break files or nothing, as the run from a script makes them.
      EXPECT_EQ(files(), plain) << c.name;
    }
  }
}

// Two tokens make the offer too long for a line: it names no damage then.
TEST_F(ScreenOffersTest, RepairOfferFitsItsLine) {
  const Bytes capture = lf_after_cr(header_late(dated_capture(data_with_cr())));
  const Files before = {{"YAPP.IN", capture}};
  test::CommandLineResult repair;
  const Files repaired = batch_files(before, {"--repair", "-m", "c", "YAPP.IN"}, &repair);
  ASSERT_EQ(repair.exit_code, 0) << repair.out << repair.err;
  ASSERT_NE(repair.out.find("Repaired             : lf-after-cr, header-late, "), std::string::npos)
      << repair.out;
  EXPECT_EQ(decode("CR"), 0);
  EXPECT_GT(
      screen->find_row("Press R to repair the capture and decode again, any other key to go on"), 0)
      << screen->dump();
  EXPECT_EQ(files(), repaired);
}

// No offer, and no key waited for, where --repair would make no repair: a
// changed byte that no known damage explains, a clean capture, a join.
TEST_F(ScreenOffersTest, NoRepairOfferedWithoutAProvedRepair) {
  const Bytes data = data_with_cr();
  Bytes flipped = dated_capture(data);
  flipped[flipped.size() - 300] ^= 0x40;
  const Bytes rest(data.begin() + 512, data.end());
  const std::vector<uint8_t> header = yapp::packet::make_header("REPORT.TXT", 1000);
  // A resumption whose second packet breaks.
  Bytes resumed = Bytes(header.begin(), header.end()) + data_packets(rest, true) + kEndOfTransfer;
  resumed[header.size() + 259 + 5] ^= 0x01;
  const Bytes saved(data.begin(), data.begin() + 512);
  const struct {
    const char* name;
    std::string keys;
    Files before;
    std::vector<std::string> args;
  } cases[] = {
      {"a byte changed", "C", {{"YAPP.IN", flipped}}, {"-m", "c", "YAPP.IN"}},
      {"clean", "C", {{"YAPP.IN", dated_capture(data)}}, {"-m", "c", "YAPP.IN"}},
      {"a join that breaks",
       "J",
       {{"YAPP.IN", resumed}, {"YAPP.BRK", saved}, {"YAPP.ERR", resume_request(512)}},
       {"-m", "j", "YAPP.IN"}},
  };
  for (const auto& c : cases) {
    const Files plain = batch_files(c.before, c.args);
    // A key waited for would meet the script's end: a run-time error.
    EXPECT_EQ(decode(c.keys), 0) << c.name << "\n" << screen->dump();
    EXPECT_EQ(screen->find_row("Press R"), 0) << c.name;
    for (int r = 1; r <= 25; ++r) EXPECT_FALSE(row(r).starts_with("Press R")) << c.name;
    EXPECT_EQ(files(), plain) << c.name;
  }
}

// After "OK !", when more transfers follow: one line offers the next. N (or
// n) decodes it as --all does, with its own lines below an empty one, and
// the offer comes again while more follow; any other key ends the run, the
// capture given its backup name as without the offer.
TEST_F(ScreenOffersTest, NextTransferOfferedAndTakenByN) {
  const Bytes after = Bytes{0x03, 0x01} + bytes_of("\r\n73 de BBS>\r\n");
  const Bytes a = sample_data(1000, 1);
  const Bytes b = sample_data(600, 2);
  const Bytes c3 = sample_data(300, 3);
  const Bytes first =
      bytes_of("BBS text\r\n") + header_packet("A.TXT", "1000") + data_packets(a, true) + after;
  const Bytes second = header_packet("B.TXT", "600") + data_packets(b, true) + after;
  const Bytes third = header_packet("C.TXT", "300") + data_packets(c3, true) + after;
  const Bytes capture = first + second + third;
  const Files before = {{"YAPP.IN", capture}};
  const std::string two =
      "2 more transfers follow: press N to decode the next, any other key to end";
  const std::string one = "1 more transfer follows: press N to decode it, any other key to end";

  // Another key: the first alone, as before.
  set_files(before);
  EXPECT_EQ(decode("cq"), 0);
  // The key's line end scrolled the screen by one.
  EXPECT_EQ(row(23), "OK !") << screen->dump();
  EXPECT_EQ(row(24), two);
  EXPECT_EQ(files(), (Files{{"A.TXT", a}, {"YAPP.BAK", capture}}));

  // N, then another key: the second too.
  set_files(before);
  EXPECT_EQ(decode("cNx"), 0);
  int offer = screen->find_row(two);
  ASSERT_GT(offer, 0) << screen->dump();
  EXPECT_EQ(row(offer + 1), "");
  EXPECT_EQ(row(offer + 2), "Capture file type    : YappC");
  EXPECT_EQ(row(offer + 4), "Writing file         : B.TXT");
  const int ok = find_row_below(offer, "OK !");
  ASSERT_GT(ok, 0) << screen->dump();
  EXPECT_EQ(row(ok + 1), one);
  EXPECT_EQ(files(), (Files{{"A.TXT", a}, {"B.TXT", b}, {"YAPP.BAK", capture}}));

  // N each time: every transfer, as --all, and no offer after the last.
  const Files all = batch_files(before, {"--all", "-m", "c", "YAPP.IN"});
  EXPECT_EQ(all, (Files{{"A.TXT", a}, {"B.TXT", b}, {"C.TXT", c3}, {"YAPP.BAK", capture}}));
  EXPECT_EQ(decode("cnn"), 0) << screen->dump();
  EXPECT_EQ(last_row(), "OK !") << screen->dump();
  EXPECT_EQ(files(), all);

  // A later transfer that breaks ends the run with its break report, as in
  // --all; no repair is offered for it.
  Bytes broken = first + second;
  broken[first.size() + 16 + 259 + 40] ^= 0x01;
  const Files broken_before = {{"YAPP.IN", broken}};
  const Files broken_all = batch_files(broken_before, {"--all", "-m", "c", "YAPP.IN"});
  EXPECT_EQ(broken_all.count("YAPP.BRK"), 1u);
  EXPECT_EQ(decode("cn"), 0) << screen->dump();
  EXPECT_GT(screen->find_row("Checksum error!!    ->YAPP.ERR created"), 0) << screen->dump();
  EXPECT_EQ(files(), broken_all);
}

}  // namespace
