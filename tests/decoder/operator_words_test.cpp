// The words a new operator meets and acts on: every line says what is true
// and names the answer or option that is then taken.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decoder/decoder_test.h"
#include "frontend/run_end.h"
#include "yapp/packet.h"

namespace {

using test::Bytes;
using test::bytes_of;
using test::capture_of;
using test::data_packets;
using test::header_packet;
using test::sample_data;
using test::vornc;
using test::operator+;

// The batch lines of a YappC transfer of `size` bytes that decoded
// completely, `removed` bytes before its first packet.
std::string ok_lines(const std::string& name, size_t size, size_t removed,
                     const char* form = "YappC") {
  const size_t blocks = (size + 255) / 256;
  return std::string("Capture file type    : ") + form + "\nWriting file         : " + name +
         "\nReceived length      : " + std::to_string(size) +
         "\nRemoving header      : " + std::to_string(removed) +
         "\n256 byte blocks      : " + std::to_string(blocks) + "/" + std::to_string(blocks) +
         "\nCounted length       : " + std::to_string(size) + "\nOK !\n";
}

class OperatorWordsTest : public test::DecoderTest {};

// A run from a script ends its blocks line in the count, also where nothing
// was counted and the run's lines have scrolled past a screen.
TEST_F(OperatorWordsTest, ABatchRunsBlocksLineEndsInItsCount) {
  Bytes all;
  std::string ok;
  for (const char* name : {"A.TXT", "B.TXT", "C.TXT"}) {
    all = all + capture_of(name, sample_data(700, name[0]), true, "BBS text\r\n");
    // Behind the first, the 14 bytes after the end-of-file packet too.
    ok += ok_lines(name, 700, (ok.empty() ? 0 : 14) + 10 + 12);
  }
  Bytes broken = capture_of("D.TXT", sample_data(700, 4), true, "BBS text\r\n");
  broken[10 + 12 + 2 + 256] ^= 1;  // the first packet's checksum
  make_file("YAPP.IN", all + broken);
  const auto r = vornc({"-m", "c", "--all"});
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_EQ(r.out, ok + "Capture file type    : YappC\n"
                        "Writing file         : D.TXT\n"
                        "Received length      : 700\n"
                        "Removing header      : 36\n"
                        "256 byte blocks      : 3/0\n"
                        "Checksum error!!    ->YAPP.ERR created\n"
                        "Partial file        ->YAPP.BRK created\n"
                        "Length               : 0\n");
}

// An empty file's transfer among others: its lines in their order, its
// "OK !", and the next transfer's lines after them.
TEST_F(OperatorWordsTest, AllOverAnEmptyFilesTransferTellsItInOrder) {
  make_file("YAPP.IN", capture_of("A.TXT", sample_data(700, 1), true, "BBS text\r\n") +
                           capture_of("E.TXT", {}, true, "") +
                           capture_of("B.TXT", sample_data(300, 2), true, ""));
  const auto r = vornc({"--all"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, ok_lines("A.TXT", 700, 22) + ok_lines("E.TXT", 0, 14 + 10, "Yapp") +
                       ok_lines("B.TXT", 300, 14 + 12));
  EXPECT_EQ(read_file("E.TXT"), Bytes{});
}

// After an answer that does not fit the capture, the line names the answer
// that is then taken, and that answer decodes it.
TEST_F(OperatorWordsTest, TheHintAfterAWrongAnswerNamesTheAnswerTaken) {
  const Bytes data = sample_data(3000, 5);
  const Bytes rest(data.begin() + 1000, data.end());
  struct Case {
    const char* name;
    Bytes capture;
    const char* wrong;
    const char* hint;
    const char* right;
  };
  const Case cases[] = {
      {"a resumption answered S",
       bytes_of("BBS\r\n") + header_packet("A.TXT", "3000") + data_packets(rest, true) +
           test::kEndOfTransfer,
       "S", "The capture resumes YAPP.BRK: answer J.", "J"},
      {"a full download of another file answered J",
       capture_of("OTHER.TXT", sample_data(2000, 9), true), "J",
       "The capture does not resume YAPP.BRK: answer C.", "C"},
      {"a standard capture answered J", capture_of("OTHER.TXT", sample_data(2000, 9), false), "J",
       "The capture reads as standard YAPP: answer S.", "S"},
      // Unchanged: a YappC capture that does not resume YAPP.BRK, answered S.
      {"another YappC capture answered S", capture_of("OTHER.TXT", sample_data(2000, 9), true), "S",
       "The capture reads as YappC: answer C.", "C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clear_dir();
    make_file("YAPP.BRK", test::first_bytes(data, 1000));
    make_file("YAPP.ERR", test::resume_request(1000));
    make_file("YAPP.IN", c.capture);
    decode(c.wrong);
    EXPECT_NE(screen->find_row(c.hint), 0) << screen->dump();
    // The answer named is taken: the capture decodes.
    clear_dir();
    make_file("YAPP.BRK", test::first_bytes(data, 1000));
    make_file("YAPP.ERR", test::resume_request(1000));
    make_file("YAPP.IN", c.capture);
    EXPECT_EQ(decode(c.right), 0) << screen->dump();
    EXPECT_NE(screen->find_row("OK !"), 0) << screen->dump();
  }
}

// A YappC capture of 1000 bytes with a CR among its data, dated, so that it
// reads as YappC whatever its packets show.
Bytes dated_capture_with_cr() {
  Bytes data = sample_data(1000, 9);
  data[10] = '\r';
  data[11] = 'A';
  const uint32_t date = ((2026 - 1980) << 9 | 12 << 5 | 24) << 16 | (18 << 11 | 30 << 5);
  const std::vector<uint8_t> header = yapp::packet::make_header("REPORT.TXT", 1000, date);
  return bytes_of("Ready to send\r") + Bytes(header.begin(), header.end()) +
         data_packets(data, true) + test::kEndOfTransfer;
}

// The damage lines of a full-screen run wider than a row go on to the next
// row at a blank, never inside a word: below a break report, and below a stop.
TEST_F(OperatorWordsTest, DamageLinesWiderThanARowBreakAtAWord) {
  Bytes lf_after_cr;
  for (const uint8_t b : dated_capture_with_cr()) {
    lf_after_cr.push_back(b);
    if (b == '\r') lf_after_cr.push_back('\n');
  }
  Bytes header_late;
  while (header_late.size() < 3000) {
    header_late = header_late + bytes_of("73 de the BBS, a line of its text\r");
  }
  header_late = header_late + dated_capture_with_cr();
  const struct {
    const char* name;
    Bytes capture;
    const char* start;  // of the line, whose words may change
  } cases[] = {
      {"below a break report", lf_after_cr, "damage: lf-after-cr: "},
      {"below a stop", header_late, "damage: header-late: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clear_dir();
    make_file("YAPP.IN", c.capture);
    decode("Cx");  // x: the repair offered is declined
    int first = 1;
    while (first < 25 && !row(first).starts_with("damage: ")) ++first;
    ASSERT_GT(first, 0) << screen->dump();
    // The blank at the break begins the second row: the two rows read on as
    // the line.
    const std::string line = row(first) + row(first + 1);
    EXPECT_TRUE(line.starts_with(c.start)) << screen->dump();
    EXPECT_TRUE(line.ends_with("; vornc --repair undoes it")) << screen->dump();
    EXPECT_GT(line.size(), 80u);
    EXPECT_EQ(row(first + 2), "") << screen->dump();
    EXPECT_NE(row(first).back(), ' ');
    EXPECT_EQ(row(first + 1).front(), ' ') << screen->dump();
    EXPECT_LT(row(first).size(), 80u);
  }
}

// The helper those lines are written with: a word wider than a row is cut at
// the row's end, blanks in a row stay, and a line that fits is one row.
TEST(LineAtWords, BreaksBeforeABlankAndCutsOnlyAWordWiderThanARow) {
  const std::string long_word(100, 'w');
  const struct {
    std::string text;
    std::vector<std::string> rows;
  } cases[] = {
      {"short line", {"short line"}},
      {std::string(79, 'a'), {std::string(79, 'a')}},
      {std::string(70, 'a') + " bbbbbbbbbb", {std::string(70, 'a'), " bbbbbbbbbb"}},
      {long_word, {std::string(79, 'w'), std::string(21, 'w')}},
      {"x " + long_word, {"x", " " + std::string(78, 'w'), std::string(22, 'w')}},
  };
  for (const auto& c : cases) {
    test::ScriptedConsole sc;
    frontend::run_end::write_line_at_words(sc.console, c.text);
    for (size_t i = 0; i < c.rows.size(); ++i)
      EXPECT_EQ(sc.row(static_cast<int>(i) + 1), c.rows[i]);
    EXPECT_EQ(sc.row(static_cast<int>(c.rows.size()) + 1), "");
    EXPECT_EQ(sc.console.row(), static_cast<int>(c.rows.size()) + 1);
  }
}

}  // namespace
