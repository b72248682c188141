// Broken transfers: a YappC capture that ends between two packets keeps what
// arrived, as a damaged packet does; a wrong answer never costs the part a
// broken transfer saved; an answer that contradicts the capture is told the
// one that fits.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decoder/decoder_test.h"
#include "support/screen_rows.h"
#include "support/test_support.h"

namespace {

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

// What a run left: the screen (interactive) or its lines (batch), its exit
// code and every file but the capture's backup, whose bytes are the capture's.
struct Left {
  std::string shown;
  int exit_code = 0;
  std::map<std::string, Bytes> files;
  friend bool operator==(const Left&, const Left&) = default;
};

void PrintTo(const Left& left, std::ostream* os) {
  *os << "exit " << left.exit_code << ", files";
  for (const auto& [name, bytes] : left.files) *os << " " << name << " (" << bytes.size() << ")";
  *os << "\n" << left.shown;
}

class BrokenTransferTest : public test::DecoderTest {
 protected:
  // A fresh directory with `files`, then the capture decoded with `keys`, or
  // from a script with `args` when there are any.
  Left run(const std::map<std::string, Bytes>& inputs, const std::string& keys,
           const std::vector<std::string>& args = {}) {
    clear_dir();
    for (const auto& [name, bytes] : inputs) make_file(name, bytes);
    Left left;
    if (args.empty()) {
      left.exit_code = decode(keys);
      left.shown = screen->dump();
    } else {
      const test::CommandLineResult r = vornc(args);
      left.exit_code = r.exit_code;
      left.shown = r.out + "stderr: " + r.err;
    }
    left.files = files();
    if (left.files.count("YAPP.BAK") != 0) left.files["YAPP.BAK"] = {};
    return left;
  }
};

std::vector<std::string> rows_of(const std::string& dump) {
  std::vector<std::string> rows;
  for (size_t from = 0; from <= dump.size();) {
    const size_t to = std::min(dump.find('\n', from), dump.size());
    rows.push_back(dump.substr(from, to - from));
    from = to + 1;
  }
  if (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

std::string joined(const std::vector<std::string>& rows, size_t from, size_t to) {
  std::string text;
  for (size_t i = from; i < to && i < rows.size(); ++i) text += rows[i] + "\n";
  return text;
}

// A capture cut off also names that below its end (the damage named after a
// failed decode; a join's is not looked into); the rest is compared. On a
// screen the line takes the two rows above the cursor's and scrolls what
// stood there up by two.
Left without_ends_early(Left left, bool join) {
  if (join) return left;
  const std::string line = "damage: ends-early: the capture ends at byte ";
  const size_t at = left.shown.find(line);
  EXPECT_NE(at, std::string::npos) << left.shown;
  if (at == std::string::npos) return left;
  if (left.shown.find("stderr: ") != std::string::npos) {
    const size_t start = left.shown.rfind('\n', at) + 1;
    left.shown.erase(start, left.shown.find('\n', at) + 1 - start);
    return left;
  }
  const std::vector<std::string> rows = rows_of(left.shown);
  EXPECT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[22].rfind(line, 0), 0u) << left.shown;
  left.shown = joined(rows, 0, 22) + joined(rows, 24, 25);
  return left;
}

// The screen of a run without that line, as the run with it shows the rest.
Left scrolled_by_two(Left left, bool join) {
  if (join || left.shown.find("stderr: ") != std::string::npos) return left;
  left.shown = joined(rows_of(left.shown), 2, 25);
  return left;
}

// A YappC capture that ends where a start byte or a length byte is due, before
// the announced length, gets the break report that a checksum failure at that
// packet gives: the same screen or lines, the same files, the same exit code.
TEST_F(BrokenTransferTest, EndingBetweenPacketsIsTheBreakReportOfThatPacket) {
  const Bytes data = sample_data(1000, 5);
  const size_t joined = 300;
  const Bytes rest(data.begin() + joined, data.end());
  struct Case {
    const char* name;
    bool join;
    size_t complete;  // packets before the end
    bool stx;         // an STX after them
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"C after a packet", false, 2, false, {}},
      {"C after an STX", false, 2, true, {}},
      {"C after the first STX", false, 0, true, {}},
      {"J after a packet", true, 1, false, {}},
      {"J after an STX", true, 2, true, {}},
      {"-m c after a packet", false, 3, false, {"-m", "c"}},
      {"-m c after an STX", false, 1, true, {"-m", "c"}},
      {"auto after a packet", false, 2, false, {"YAPP.IN"}},
      {"-m j after a packet", true, 1, false, {"-m", "j"}},
      {"-m j after an STX", true, 2, true, {"--mode=j"}},
  };
  for (const Case& c : cases) {
    const Bytes packets = data_packets(c.join ? rest : data, true);
    const Bytes header = header_packet("A.TXT", "1000");
    const Bytes before = first_bytes(packets, c.complete * 259);
    Bytes damaged(packets.begin() + static_cast<long>(c.complete * 259), packets.end());
    damaged[2 + 7] ^= 0x08;  // a data byte of the packet that follows
    std::map<std::string, Bytes> cut{
        {"YAPP.IN", header + before + (c.stx ? Bytes{0x02} : Bytes{})}};
    std::map<std::string, Bytes> reference{{"YAPP.IN", header + before + damaged + kEndOfTransfer}};
    if (c.join) {
      for (auto* inputs : {&cut, &reference}) {
        (*inputs)["YAPP.BRK"] = first_bytes(data, joined);
        (*inputs)["YAPP.ERR"] = resume_request(joined);
      }
    }
    const std::string keys = c.join ? "J" : "C";
    const Left broken_off = without_ends_early(run(cut, keys, c.args), c.join);
    const Left checksum_break = scrolled_by_two(run(reference, keys, c.args), c.join);
    EXPECT_EQ(broken_off, checksum_break) << c.name << "\n"
                                          << broken_off.shown << "\n"
                                          << checksum_break.shown;
    // What that report is: the complete packets saved, the rest asked for.
    const size_t saved = (c.join ? joined : 0) + c.complete * 256;
    EXPECT_EQ(broken_off.files.at("YAPP.BRK"), first_bytes(data, saved)) << c.name;
    EXPECT_EQ(broken_off.files.at("YAPP.ERR"), resume_request(static_cast<int64_t>(saved)))
        << c.name;
    EXPECT_EQ(broken_off.exit_code, c.args.empty() ? 0 : 1) << c.name;
    EXPECT_EQ(broken_off.files.count("A.TXT"), 0u) << c.name;
    EXPECT_EQ(broken_off.files.count("YAPP.BAK"), 1u) << c.name;
    EXPECT_NE(broken_off.shown.find("Length               : " + std::to_string(saved)),
              std::string::npos)
        << c.name;
  }
}

// Standard YAPP has no resume: the stop of today, the complete packets under
// the decoded file's own name, no break files.
TEST_F(BrokenTransferTest, StandardCaptureEndingBetweenPacketsKeepsItsStop) {
  const Bytes data = sample_data(1000, 6);
  const Bytes packets = data_packets(data, false);
  for (const bool stx : {false, true}) {
    for (const bool batch : {false, true}) {
      const Left left =
          run({{"YAPP.IN", header_packet("A.TXT", "1000") + first_bytes(packets, 2 * 258) +
                               (stx ? Bytes{0x02} : Bytes{})}},
              "S", batch ? std::vector<std::string>{"-m", "s"} : std::vector<std::string>{});
      EXPECT_EQ(left.exit_code, batch ? 65 : 0);
      EXPECT_NE(left.shown.find("All bytes requested not received (disc error??)"),
                std::string::npos)
          << left.shown;
      EXPECT_EQ(left.files.at("A.TXT"), first_bytes(data, 512));
      EXPECT_EQ(left.files.count("YAPP.BRK"), 0u);
      EXPECT_EQ(left.files.count("YAPP.IN"), 1u);
    }
  }
}

// The partial data of a broken transfer wait for its resumption: a run in
// mode C writes nothing where its break report could put other bytes in
// their place, and names the answer that fits.
TEST_F(BrokenTransferTest, ModeCNeverCostsTheSavedPart) {
  const Bytes data = sample_data(1000, 7);
  const Bytes rest(data.begin() + 512, data.end());
  const Bytes header = header_packet("REPORT.TXT", "1000");
  const std::map<std::string, Bytes> waiting{{"YAPP.BRK", first_bytes(data, 512)},
                                             {"YAPP.ERR", resume_request(512)}};
  Bytes damaged = data_packets(rest, true);
  damaged[259 + 20] ^= 1;
  struct Case {
    const char* name;
    Bytes capture;
    const char* interactive;  // the stop's line
    const char* batch;
  };
  const Case cases[] = {
      {"the resumption", header + data_packets(rest, true) + kEndOfTransfer,
       "The capture resumes YAPP.BRK: answer J.", "The capture resumes YAPP.BRK: use -m j."},
      {"the resumption, damaged", header + damaged + kEndOfTransfer,
       "The capture resumes YAPP.BRK: answer J.", "The capture resumes YAPP.BRK: use -m j."},
      // No end-of-file packet: it may be the resumption, broken off again.
      {"broken off again", header + first_bytes(data_packets(rest, true), 259),
       "The capture may resume YAPP.BRK: answer J, or move YAPP.BRK away.",
       "The capture may resume YAPP.BRK: use -m j, or move YAPP.BRK away."},
      // A standard capture would break at its first packet.
      {"standard", header + data_packets(data, false) + kEndOfTransfer,
       "The capture reads as standard YAPP: answer S.",
       "The capture reads as standard YAPP: use -m s."},
  };
  for (const Case& c : cases) {
    std::map<std::string, Bytes> inputs = waiting;
    inputs["YAPP.IN"] = c.capture;
    const Left interactive = run(inputs, "C");
    EXPECT_EQ(interactive.exit_code, 0) << c.name;
    EXPECT_EQ(last_row(), c.interactive) << c.name << "\n" << interactive.shown;
    EXPECT_EQ(row(14), "") << c.name << ": no information lines";
    EXPECT_EQ(interactive.files, inputs) << c.name;
    const Left batch = run(inputs, "", {"-m", "c"});
    EXPECT_EQ(batch.exit_code, 65) << c.name;
    EXPECT_EQ(batch.shown, "stderr: vornc: YAPP.IN: " + std::string(c.batch) + "\n") << c.name;
    EXPECT_EQ(batch.files, inputs) << c.name;
  }
}

// Another transfer decodes in mode C as before: a download of the whole file,
// or any capture when the saved part is empty.
TEST_F(BrokenTransferTest, ModeCDecodesAnotherTransfer) {
  const Bytes data = sample_data(1000, 8);
  const Bytes whole = capture_of("REPORT.TXT", data, true);
  for (const int64_t saved : {int64_t{512}, int64_t{0}}) {
    const std::map<std::string, Bytes> inputs{
        {"YAPP.IN", whole},
        {"YAPP.BRK", first_bytes(data, static_cast<size_t>(saved))},
        {"YAPP.ERR", resume_request(saved)}};
    const Left left = run(inputs, "C");
    EXPECT_EQ(left.exit_code, 0);
    EXPECT_EQ(last_row(), "OK !") << saved;
    EXPECT_EQ(left.files.at("REPORT.TXT"), data) << saved;
    EXPECT_EQ(left.files.at("YAPP.BRK"), inputs.at("YAPP.BRK")) << saved;
    EXPECT_EQ(left.files.at("YAPP.ERR"), inputs.at("YAPP.ERR")) << saved;
  }
}

// An answer that contradicts the capture: the end it leads to, as before,
// with one more line naming the answer that fits. An answer that fits, or a
// capture that reads neither way, adds nothing.
TEST_F(BrokenTransferTest, AContradictingAnswerIsToldTheOneThatFits) {
  const Bytes data = sample_data(1000, 9);
  Bytes damaged = data_packets(data, true);
  damaged[2 * 259 + 3] ^= 2;
  struct Case {
    const char* name;
    Bytes capture;
    const char* keys;
    std::vector<std::string> last_rows;
  };
  const Case cases[] = {
      {"C for standard",
       capture_of("A.TXT", data, false),
       "C",
       {"Length               : 0", "The capture reads as standard YAPP: answer S."}},
      {"S for YappC",
       capture_of("A.TXT", data, true),
       "S",
       {"", "Start of block expected, not found! (trying to decode YappC as standard??)",
        "The capture reads as YappC: answer C."}},
      {"C for damaged YappC",
       header_packet("A.TXT", "1000") + damaged + kEndOfTransfer,
       "C",
       {"Partial file        ->YAPP.BRK created", "Length               : 512"}},
      {"S for text",
       header_packet("A.TXT", "1000") + Bytes{0x02, 0x05} + bytes_of("hello world"),
       "S",
       {"", "Start of block expected, not found! (trying to decode YappC as standard??)"}},
  };
  for (const Case& c : cases) {
    run({{"YAPP.IN", c.capture}}, c.keys);
    int last = 25;
    while (last > 1 && row(last).empty()) --last;
    EXPECT_TRUE(
        test::rows_are(*screen, last + 1 - static_cast<int>(c.last_rows.size()), c.last_rows))
        << c.name;
  }
}

}  // namespace

namespace {

// The saved part of a broken transfer is replaced only by its own
// resumption. Any other transfer that breaks while a non-empty YAPP.BRK
// waits, in every mode that makes a break report, leaves YAPP.BRK and
// YAPP.ERR as they were, its own data under the decoded file's name and the
// capture under its name; the line tells why, naming the join when the
// header announces more than YAPP.BRK holds.
TEST_F(BrokenTransferTest, AnotherTransfersBreakNeverReplacesTheSavedPart) {
  const Bytes saved = sample_data(1000, 21);
  const Bytes other = sample_data(1000, 22);
  const Bytes small = sample_data(300, 23);
  Bytes other_damaged = data_packets(other, true);
  other_damaged[2 * 259 + 40] ^= 0x01;  // the third packet
  Bytes small_damaged = data_packets(small, true);
  small_damaged[259 + 10] ^= 0x01;  // the second packet
  const Bytes rest(saved.begin() + 512, saved.end());
  Bytes rest_damaged = data_packets(rest, true);
  rest_damaged[259 + 10] ^= 0x01;  // the second packet
  const std::string waits = "This transfer cannot be resumed while YAPP.BRK waits: ";
  struct Case {
    const char* name;
    Bytes capture;
    std::optional<Bytes> request;  // YAPP.ERR beside the saved part
    const char* decoded;
    Bytes kept;  // what the decoded file holds afterwards
    bool may_resume;
  };
  const Case cases[] = {
      {"another file, no YAPP.ERR",
       header_packet("OTHER.TXT", "1000") + other_damaged + kEndOfTransfer, std::nullopt,
       "OTHER.TXT", first_bytes(other, 512), true},
      {"another file, YAPP.ERR asks elsewhere",
       header_packet("OTHER.TXT", "1000") + other_damaged + kEndOfTransfer, resume_request(100),
       "OTHER.TXT", first_bytes(other, 512), true},
      {"another file, YAPP.ERR asks for YAPP.BRK",
       header_packet("OTHER.TXT", "1000") + other_damaged + kEndOfTransfer, resume_request(512),
       "OTHER.TXT", first_bytes(other, 512), true},
      {"a smaller file", header_packet("SMALL.TXT", "300") + small_damaged + kEndOfTransfer,
       resume_request(512), "SMALL.TXT", first_bytes(small, 256), false},
      // The resumption decoded as a fresh transfer: its tail is not the
      // file's start and must not be saved as if it were.
      {"the resumption, cut before its end",
       header_packet("REPORT.TXT", "1000") + data_packets(rest, true), std::nullopt, "REPORT.TXT",
       rest, true},
      {"the resumption, damaged",
       header_packet("REPORT.TXT", "1000") + rest_damaged + kEndOfTransfer, resume_request(100),
       "REPORT.TXT", first_bytes(rest, 256), true},
  };
  struct Run {
    const char* how;
    std::string keys;
    std::vector<std::string> args;
  };
  const Run runs[] = {{"full-screen C", "C", {}},
                      {"-m c", "", {"-m", "c"}},
                      {"auto", "", {"YAPP.IN"}},
                      {"--follow", "", {"--follow", "--idle=1"}}};
  for (const Case& c : cases) {
    for (const Run& how : runs) {
      SCOPED_TRACE(std::string(c.name) + ", " + how.how);
      std::map<std::string, Bytes> inputs{{"YAPP.IN", c.capture},
                                          {"YAPP.BRK", first_bytes(saved, 512)}};
      if (c.request) inputs["YAPP.ERR"] = *c.request;
      const Left left = run(inputs, how.keys, how.args);
      const bool batch = !how.args.empty();
      const std::string line = waits + (!c.may_resume ? "move YAPP.BRK away."
                                        : batch       ? "use -m j to join them."
                                                      : "answer J to join them.");
      std::map<std::string, Bytes> expected = inputs;
      expected[c.decoded] = c.kept;
      EXPECT_EQ(left.files, expected);
      EXPECT_EQ(left.exit_code, batch ? 65 : 0);
      if (batch) {
        EXPECT_NE(left.shown.find("Partial file kept as " + std::string(c.decoded) + "\n"),
                  std::string::npos)
            << left.shown;
        EXPECT_NE(left.shown.find("stderr: vornc: YAPP.IN: " + line + "\n"), std::string::npos)
            << left.shown;
      } else {
        const int at = screen->find_row(line);
        ASSERT_GT(at, 0) << left.shown;
        EXPECT_EQ(row(at + 1), "Partial file kept as " + std::string(c.decoded)) << left.shown;
        EXPECT_EQ(left.shown.find("YAPP.BRK created"), std::string::npos) << left.shown;
      }
    }
  }
}

// An empty YAPP.BRK saves nothing: a break report replaces it as ever.
TEST_F(BrokenTransferTest, AnEmptySavedPartIsReplacedByABreak) {
  const Bytes data = sample_data(1000, 24);
  Bytes damaged = data_packets(data, true);
  damaged[2 * 259 + 40] ^= 0x01;
  for (const bool batch : {false, true}) {
    const Left left =
        run({{"YAPP.IN", header_packet("A.TXT", "1000") + damaged + kEndOfTransfer},
             {"YAPP.BRK", {}},
             {"YAPP.ERR", resume_request(0)}},
            "C", batch ? std::vector<std::string>{"-m", "c"} : std::vector<std::string>{});
    EXPECT_EQ(left.exit_code, batch ? 1 : 0);
    EXPECT_EQ(left.files.at("YAPP.BRK"), first_bytes(data, 512));
    EXPECT_EQ(left.files.at("YAPP.ERR"), resume_request(512));
    EXPECT_EQ(left.files.count("A.TXT"), 0u);
  }
}

}  // namespace
