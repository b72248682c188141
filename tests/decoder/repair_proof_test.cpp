// --repair keeps a repair only when it is proved, and --diagnose tells what a
// plain run does: clean captures damaged here by each invertible process the
// software between a BBS and a capture file is known to apply (and by two of
// them one after the other), in both forms, at the sizes where packets
// change, each ending in the exact file with "OK !" or without "OK !" at all;
// then the captures that two undoings explain, a late header behind another
// transfer's packets, a join, an end that is no end, and a saved part that
// waits.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decoder/damage_analysis.h"
#include "decoder/decoder_test.h"
#include "support/test_support.h"
#include "yapp/packet.h"

namespace {

using test::Bytes;
using test::bytes_of;
using test::capture_of;
using test::sample_data;
using test::operator+;

constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kLf = 0x0A;
constexpr uint8_t kFf = 0xFF;

const std::string kBbsText = "Ready to send UP.ZIP\r";
constexpr char kProved[] =
    "Proved by            : the framing and the count; no checksum proves it";

// The processes, as the software does them to every byte it passes.
Bytes lf_after_cr(const Bytes& in) {  // a TNC's AUTOLF
  Bytes out;
  for (uint8_t b : in) {
    out.push_back(b);
    if (b == kCr) out.push_back(kLf);
  }
  return out;
}
Bytes cr_before_lf(const Bytes& in) {  // tty onlcr, socat's crlf
  Bytes out;
  for (uint8_t b : in) {
    if (b == kLf) out.push_back(kCr);
    out.push_back(b);
  }
  return out;
}
Bytes cr_lf_swapped(const Bytes& in) {  // tty onlcr with ocrnl
  Bytes out;
  for (uint8_t b : in) {
    if (b == kLf) out.push_back(kCr);
    out.push_back(b == kCr ? kLf : b);
  }
  return out;
}
Bytes ff_doubled(const Bytes& in) {  // a telnet server, tty parmrk
  Bytes out;
  for (uint8_t b : in) {
    out.push_back(b);
    if (b == kFf) out.push_back(kFf);
  }
  return out;
}
Bytes header_late(const Bytes& in) {  // the capture opened at log-in
  Bytes text;
  while (text.size() < 3000) text = text + bytes_of("73 de the BBS, a line of its text\r");
  return text + in;
}

struct Process {
  const char* token;
  std::function<Bytes(const Bytes&)> apply;
};

const std::vector<Process>& processes() {
  static const std::vector<Process> all = {
      {"lf-after-cr", lf_after_cr},     {"cr-before-lf", cr_before_lf},
      {"cr-lf-swapped", cr_lf_swapped}, {"ff-doubled", ff_doubled},
      {"header-late", header_late},
  };
  return all;
}

// Packet-radio text: lines ended by CR alone.
Bytes text_of_size(size_t n) {
  Bytes text;
  for (int line = 0; text.size() < n; ++line) {
    text = text + bytes_of("Line " + std::to_string(line) + " of the bulletin, 73\r");
  }
  text.resize(n);
  return text;
}

// Every byte value in turn.
Bytes every_byte(size_t n) {
  Bytes data(n);
  for (size_t i = 0; i < n; ++i) data[i] = static_cast<uint8_t>(i * 7 + i / 256);
  return data;
}

class RepairProofTable : public test::TempDirTest {};

// Each process, and each two one after the other: --repair gives the exact
// file with "OK !" (status 0), or stops with "Not repaired: ", writing
// nothing; and --diagnose's verdict is the plain run's.
TEST_F(RepairProofTable, ExactFileOrNoOk) {
  std::vector<std::vector<size_t>> sequences;
  for (size_t i = 0; i < processes().size(); ++i) sequences.push_back({i});
  for (size_t i = 0; i < processes().size(); ++i) {
    for (size_t j = 0; j < processes().size(); ++j) {
      if (i != j) sequences.push_back({i, j});
    }
  }
  std::vector<int> repaired(sequences.size(), 0);
  for (size_t size : {0, 1, 255, 256, 257, 5000}) {
    for (bool text : {true, false}) {
      const Bytes data = text ? text_of_size(size) : every_byte(size);
      for (bool yappc : {true, false}) {
        const Bytes clean = capture_of("UP.ZIP", data, yappc, kBbsText);
        for (size_t s = 0; s < sequences.size(); ++s) {
          Bytes damaged = clean;
          std::string name;
          for (size_t p : sequences[s]) {
            damaged = processes()[p].apply(damaged);
            name += std::string(name.empty() ? "" : " then ") + processes()[p].token;
          }
          SCOPED_TRACE(std::string(yappc ? "yappc " : "standard ") + std::to_string(size) +
                       (text ? " text " : " every byte ") + name);
          clear_dir();
          make_file("YAPP.IN", damaged);
          const test::CommandLineResult plain = test::vornc({"YAPP.IN"});
          const bool plain_ok = plain.exit_code == 0;
          clear_dir();
          make_file("YAPP.IN", damaged);
          const test::CommandLineResult diagnosed = test::vornc({"--diagnose", "YAPP.IN"});
          EXPECT_EQ(diagnosed.exit_code, plain_ok ? 0 : 65) << diagnosed.out;
          EXPECT_NE(diagnosed.out.find(std::string("Decodes as it is     : ") +
                                       (plain_ok ? "yes" : "no") + "\n"),
                    std::string::npos)
              << diagnosed.out;

          // A damage that changes no length leaves a standard transfer well
          // framed: it is the transfer of the damaged data, which no run can
          // tell from a clean one (YappC's checksums do).
          Bytes transfer = test::header_packet("UP.ZIP", std::to_string(size)) +
                           test::data_packets(data, yappc) + Bytes{0x03, 0x01};
          Bytes carried = data;
          const size_t length = transfer.size();
          for (size_t p : sequences[s]) {
            if (std::string(processes()[p].token) == "header-late") continue;
            transfer = processes()[p].apply(transfer);
            carried = processes()[p].apply(carried);
          }
          const bool silent = !yappc && transfer.size() == length && carried != data;

          clear_dir();
          make_file("YAPP.IN", damaged);
          const test::CommandLineResult r = test::vornc({"--repair", "YAPP.IN"});
          const bool ok = r.out.find("OK !\n") != std::string::npos;
          if (ok) {
            EXPECT_EQ(r.exit_code, 0) << r.err;
            EXPECT_EQ(read_file("UP.ZIP"), silent ? carried : data) << r.out;
            EXPECT_EQ(read_file("YAPP.BAK"), damaged);
            const bool standard = !yappc || size == 0;
            if (r.out.find("Repaired             : ") != std::string::npos) {
              ++repaired[s];
              EXPECT_EQ(r.out.find(kProved) != std::string::npos, standard) << r.out;
            }
          } else {
            EXPECT_EQ(r.exit_code, 65) << r.out << r.err;
            EXPECT_EQ(r.err.rfind("vornc: YAPP.IN: Not repaired: ", 0), 0u) << r.err;
            EXPECT_EQ(list(), std::vector<std::string>{"YAPP.IN"});
            EXPECT_EQ(read_file("YAPP.IN"), damaged);
          }
        }
      }
    }
  }
  // Each process alone, and each two, is undone for some of the captures:
  // the table is no table of refusals.
  for (size_t s = 0; s < sequences.size(); ++s) {
    std::string name;
    for (size_t p : sequences[s])
      name += std::string(name.empty() ? "" : " then ") + processes()[p].token;
    EXPECT_GT(repaired[s], 0) << name;
  }
}

class RepairProofTest : public test::DecoderTest {};

// One row of a capture that two undoings, or a late header's place, keep
// from being repaired: the stop's line, and nothing written.
struct Refusal {
  const char* name;
  Bytes capture;
  std::vector<std::string> args;
  std::string line;  // after "vornc: YAPP.IN: "
};

// A standard capture of a file of 255 bytes holding one CR LF and no 0xFF,
// through a telnet server that doubles 0xFF: the length byte 0xFF doubled.
// Taking out the CR before the LF frames it as well as undoubling the 0xFF.
Bytes telnet_capture() {
  Bytes data(255);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>('A' + i % 26);
  data[100] = kCr;
  data[101] = kLf;
  return ff_doubled(capture_of("UP.ZIP", data, false, kBbsText));
}

// Text in lines of 32 bytes ending in CR LF: each packet of 256 bytes holds
// as many CRs as LFs, so its sum is the same with them swapped.
Bytes crlf_text(size_t n) {
  Bytes text;
  while (text.size() < n) text = text + bytes_of("a line of 30 bytes of the text\r\n");
  text.resize(n);
  return text;
}

// A capture opened while another transfer was under way: that one's header
// missed, its packets and end-of-file packet, then BBS text and a transfer
// whose header stands past the first 2000 bytes.
Bytes after_another_transfer() {
  return bytes_of(kBbsText) + test::data_packets(sample_data(3000, 3), true) + Bytes{0x03, 0x01} +
         capture_of("UP.ZIP", sample_data(100, 4), true, "\r\nReady to send UP.ZIP\r");
}

// A capture whose first transfer's header was lost, the file it carries
// itself a capture: its header stands inside that transfer's ninth packet.
Bytes inside_another_transfer() {
  const Bytes inner = capture_of("UP.ZIP", sample_data(40, 5), true);
  Bytes outer_data = sample_data(3000, 6);
  std::copy(inner.begin(), inner.end(), outer_data.begin() + 8 * 256 + 20);
  return bytes_of(kBbsText) + test::data_packets(outer_data, true) + Bytes{0x03, 0x01};
}

TEST_F(RepairProofTest, RefusedWithTheReason) {
  const Bytes after = after_another_transfer();
  const Bytes inside = inside_another_transfer();
  // Where the late headers stand: after the BBS text, the other
  // transfer's 11 packets of 256 bytes and one of 184 (and the end-of-file
  // packet),
  // and the text before; in the ninth packet, 20 bytes into its data.
  const size_t after_at =
      kBbsText.size() + 11 * 259 + 187 + 2 + std::string("\r\nReady to send UP.ZIP\r").size();
  const size_t inside_at = kBbsText.size() + 8 * 259 + 2 + 20;
  ASSERT_EQ(after[after_at], yapp::packet::kSoh);
  ASSERT_EQ(inside[inside_at], yapp::packet::kSoh);
  const Refusal rows[] = {
      {"telnet doubling 0xFF, a file with one CR LF",
       telnet_capture(),
       {"--repair", "YAPP.IN"},
       "Not repaired: both cr-before-lf and ff-doubled explain the capture"},
      // The capture through onlcr with ocrnl, read with the LF after each CR
      // taken out, is the file with its CRs and LFs swapped, whose sums are
      // the file's.
      {"onlcr with ocrnl, CR LF text in YappC",
       cr_lf_swapped(capture_of("UP.ZIP", crlf_text(1024), true, kBbsText)),
       {"--repair", "YAPP.IN"},
       "Not repaired: both lf-after-cr and cr-lf-swapped explain the capture"},
      {"onlcr with ocrnl, CR LF text in YappC, -m c",
       cr_lf_swapped(capture_of("UP.ZIP", crlf_text(1024), true, kBbsText)),
       {"--repair", "-m", "c", "YAPP.IN"},
       "Not repaired: both lf-after-cr and cr-lf-swapped explain the capture"},
      // A standard capture with a LF after every CR is, byte for byte, the
      // one onlcr with ocrnl makes of the file with its CRs and LFs swapped.
      {"AUTOLF, standard",
       lf_after_cr(capture_of("UP.ZIP", text_of_size(700), false, kBbsText)),
       {"--repair", "YAPP.IN"},
       "Not repaired: both lf-after-cr and cr-lf-swapped explain the capture"},
      {"a late header after another transfer's packets",
       after,
       {"--repair", "YAPP.IN"},
       "Not repaired: the header at byte " + std::to_string(after_at) +
           " stands after data packets of another transfer"},
      {"a late header inside another transfer's data",
       inside,
       {"--repair", "YAPP.IN"},
       "Not repaired: the header at byte " + std::to_string(inside_at) +
           " stands after data packets of another transfer"},
  };
  for (const Refusal& row : rows) {
    SCOPED_TRACE(row.name);
    clear_dir();
    make_file("YAPP.IN", row.capture);
    const test::CommandLineResult r = test::vornc(row.args);
    EXPECT_EQ(r.exit_code, 65) << r.out << r.err;
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "vornc: YAPP.IN: " + row.line) << r.err;
    // No line advises the command just run.
    EXPECT_EQ(r.err.find("--repair"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("OK !"), std::string::npos) << r.out;
    EXPECT_EQ(list(), std::vector<std::string>{"YAPP.IN"});
    EXPECT_EQ(read_file("YAPP.IN"), row.capture);
  }
}

// The undoings of onlcr with ocrnl and of 0xFF doubled, where the capture
// tells them: binary data, whose packets' sums see CRs and LFs swapped.
TEST_F(RepairProofTest, SwappedLineEndsAndDoubledFfUndone) {
  const Bytes data = sample_data(1000, 8);
  ASSERT_NE(std::count(data.begin(), data.end(), kCr), std::count(data.begin(), data.end(), kLf));
  for (const auto& [token, process] :
       {std::pair<std::string, Bytes (*)(const Bytes&)>{"cr-lf-swapped", cr_lf_swapped},
        std::pair<std::string, Bytes (*)(const Bytes&)>{"ff-doubled", ff_doubled}}) {
    SCOPED_TRACE(token);
    clear_dir();
    const Bytes clean = capture_of("UP.ZIP", data, true, kBbsText);
    const Bytes damaged = process(clean);
    make_file("YAPP.IN", damaged);
    const test::CommandLineResult r = test::vornc({"--repair", "YAPP.IN"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const size_t removed = damaged.size() - clean.size();
    EXPECT_NE(r.out.find("Repaired             : " + token + ", " + std::to_string(removed) +
                         " bytes removed\nOK !\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(read_file("UP.ZIP"), data);
  }
}

// --diagnose tells what the plain run does, and with its verdict.
TEST_F(RepairProofTest, DiagnoseGivesThePlainRunsVerdict) {
  const Bytes data = sample_data(1000, 2);
  // A dated header whose one YappC packet lost a byte on the way (a CR
  // dropped): read as standard YAPP, its data and checksum meet the count,
  // and the end-of-file packet follows.
  const uint32_t date = ((2026 - 1980) << 9 | 12 << 5 | 24) << 16 | (18 << 11 | 30 << 5);
  const std::vector<uint8_t> dated = yapp::packet::make_header("A.BIN", 200, date);
  Bytes packet = test::data_packets(sample_data(200, 12), true);
  packet.erase(packet.begin() + 50);
  const Bytes standard_alike = Bytes(dated.begin(), dated.end()) + packet + Bytes{0x03, 0x01};
  Bytes lone_etx = capture_of("UP.ZIP", data, true, kBbsText);
  lone_etx.resize(lone_etx.size() - bytes_of("\r\n73 de BBS>\r\n").size() - 1);
  struct Row {
    const char* name;
    Bytes capture;
    std::string verdict;
  };
  const Row rows[] = {
      {"an ETX alone at the end", lone_etx, "no"},
      {"a dated header whose packets read as standard", standard_alike, "no"},
      {"clean", capture_of("UP.ZIP", data, true, kBbsText), "yes"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    clear_dir();
    make_file("YAPP.IN", row.capture);
    const test::CommandLineResult plain = test::vornc({"YAPP.IN"});
    clear_dir();
    make_file("YAPP.IN", row.capture);
    const test::CommandLineResult r = test::vornc({"--diagnose", "YAPP.IN"});
    EXPECT_NE(r.out.find("Decodes as it is     : " + row.verdict + "\n"), std::string::npos)
        << r.out;
    EXPECT_EQ(r.exit_code, row.verdict == "yes" ? 0 : 65);
    EXPECT_EQ(plain.exit_code == 0, row.verdict == "yes") << plain.err;
  }
}

// A capture that resumes the saved part: the plain run joins it, and
// --diagnose says so; --repair joins it as it is.
TEST_F(RepairProofTest, JoinTold) {
  const Bytes data = sample_data(1000, 3);
  const Bytes resumed = test::header_packet("UP.ZIP", "1000") +
                        test::data_packets(Bytes(data.begin() + 512, data.end()), true) +
                        test::kEndOfTransfer;
  make_file("YAPP.IN", resumed);
  make_file("YAPP.BRK", test::first_bytes(data, 512));
  make_file("YAPP.ERR", test::resume_request(512));
  const test::CommandLineResult r = test::vornc({"--diagnose", "YAPP.IN"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_NE(r.out.find("Data packets         : 2\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Decodes as it is     : yes, joined to YAPP.BRK\n"), std::string::npos)
      << r.out;
  const test::CommandLineResult repaired = test::vornc({"--repair", "YAPP.IN"});
  EXPECT_EQ(repaired.exit_code, 0) << repaired.err;
  EXPECT_EQ(read_file("UP.ZIP"), data);
  EXPECT_FALSE(exists("YAPP.BRK"));
}

// --repair while a saved part of another transfer waits: the damaged
// capture, which is not its resumption, is repaired, and YAPP.BRK and
// YAPP.ERR stay as they were; a damaged resumption is joined as it is, and
// the line says why it was not repaired.
TEST_F(RepairProofTest, RepairWhileASavedPartWaits) {
  const Bytes saved = sample_data(300, 11);
  Bytes data = sample_data(1000, 9);
  data[10] = kCr;
  const Bytes damaged = lf_after_cr(capture_of("UP.ZIP", data, true, kBbsText));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--repair", "YAPP.IN"},
        std::vector<std::string>{"--repair", "-m", "c", "YAPP.IN"}}) {
    SCOPED_TRACE(args[1]);
    clear_dir();
    make_file("YAPP.IN", damaged);
    make_file("YAPP.BRK", saved);
    make_file("YAPP.ERR", test::resume_request(300));
    const test::CommandLineResult r = test::vornc(args);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("Repaired             : lf-after-cr"), std::string::npos) << r.out;
    EXPECT_EQ(read_file("UP.ZIP"), data);
    EXPECT_EQ(read_file("YAPP.BRK"), saved);
    EXPECT_EQ(read_file("YAPP.ERR"), test::resume_request(300));
  }
  // In standard mode the YappC capture does not check: said so, and no
  // line names a command that fails as this one did.
  clear_dir();
  make_file("YAPP.IN", damaged);
  make_file("YAPP.BRK", saved);
  make_file("YAPP.ERR", test::resume_request(300));
  const test::CommandLineResult s = test::vornc({"--repair", "-m", "s", "YAPP.IN"});
  EXPECT_EQ(s.exit_code, 65) << s.out << s.err;
  EXPECT_EQ(s.err.rfind("vornc: YAPP.IN: Not repaired: ", 0), 0u) << s.err;
  EXPECT_EQ(s.err.find("--repair"), std::string::npos) << s.err;
  EXPECT_EQ(read_file("YAPP.BRK"), saved);

  // The resumption of the saved part, its second packet broken on the way.
  clear_dir();
  const Bytes whole = sample_data(1000, 3);
  Bytes resumed = test::header_packet("UP.ZIP", "1000") +
                  test::data_packets(Bytes(whole.begin() + 512, whole.end()), true) +
                  test::kEndOfTransfer;
  const size_t header = test::header_packet("UP.ZIP", "1000").size();
  resumed[header + 259 + 30] ^= 0x04;
  make_file("YAPP.IN", resumed);
  make_file("YAPP.BRK", test::first_bytes(whole, 512));
  make_file("YAPP.ERR", test::resume_request(512));
  // In mode C the plain run refuses it, naming YAPP.BRK and the join.
  const test::CommandLineResult c = test::vornc({"--repair", "-m", "c", "YAPP.IN"});
  EXPECT_EQ(c.exit_code, 65) << c.out << c.err;
  EXPECT_EQ(c.err.substr(0, c.err.find('\n')),
            "vornc: YAPP.IN: The capture resumes YAPP.BRK: use -m j.");
  EXPECT_NE(c.err.find("vornc: YAPP.IN: Not repaired: "), std::string::npos) << c.err;
  EXPECT_EQ(c.err.find("--repair"), std::string::npos) << c.err;
  const test::CommandLineResult j = test::vornc({"--repair", "YAPP.IN"});
  EXPECT_EQ(j.exit_code, 1) << j.out << j.err;
  EXPECT_NE(j.err.find("vornc: YAPP.IN: Not repaired: the capture resumes YAPP.BRK, and a join is "
                       "decoded as it is\n"),
            std::string::npos)
      << j.err;
  EXPECT_EQ(j.err.find("--repair"), std::string::npos) << j.err;
}

}  // namespace
