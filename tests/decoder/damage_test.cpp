// The damage terminals and TNCs do to captures: clean captures damaged here
// by each known transformation (and by two at once), in YappC and standard
// form and at the sizes where packets change, named by their tokens, never
// named on a clean capture or one with a flipped byte; --repair giving the
// exact file for the damage it can undo and nothing for the rest;
// --diagnose's lines and status; the lines an interactive run adds.
#include "decoder/damage_report.h"

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decoder/decoder_test.h"
#include "support/damage_processes.h"
#include "support/test_support.h"

namespace {

namespace damage = decoder::damage;
using test::Bytes;
using test::bytes_of;
using test::capture_of;
using test::sample_data;
using test::operator+;

constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kLf = 0x0A;

// What a BBS sends before the header: lines ending in CR, as packet radio
// ends them.
const std::string kBbsText = "Ready to send UP.ZIP\r";

using Transform = std::function<Bytes(const Bytes&)>;

Bytes lf_after_cr(const Bytes& in) {
  Bytes out;
  for (uint8_t b : in) {
    out.push_back(b);
    if (b == kCr) out.push_back(kLf);
  }
  return out;
}

Bytes cr_before_lf(const Bytes& in) {
  Bytes out;
  for (uint8_t b : in) {
    if (b == kLf) out.push_back(kCr);
    out.push_back(b);
  }
  return out;
}

// A tty with onlcr and ocrnl: CR to LF, LF to CR LF.
Bytes cr_lf_swapped(const Bytes& in) {
  Bytes out;
  for (uint8_t b : in) {
    if (b == kLf) out.push_back(kCr);
    out.push_back(b == kCr ? kLf : b);
  }
  return out;
}

// A telnet server's 0xFF doubled (or a tty's parmrk).
Bytes ff_doubled(const Bytes& in) {
  Bytes out;
  for (uint8_t b : in) {
    out.push_back(b);
    if (b == 0xFF) out.push_back(b);
  }
  return out;
}

Bytes mapped(const Bytes& in, const std::function<int(uint8_t)>& map) {
  Bytes out;
  for (uint8_t b : in) {
    const int to = map(b);
    if (to >= 0) out.push_back(static_cast<uint8_t>(to));
  }
  return out;
}

Bytes cr_to_lf(const Bytes& in) {
  return mapped(in, [](uint8_t b) { return b == kCr ? kLf : b; });
}
Bytes cr_dropped(const Bytes& in) {
  return mapped(in, [](uint8_t b) { return b == kCr ? -1 : b; });
}
Bytes high_bit_cleared(const Bytes& in) {
  return mapped(in, [](uint8_t b) { return b & 0x7F; });
}
Bytes nul_dropped(const Bytes& in) {
  return mapped(in, [](uint8_t b) { return b == 0 ? -1 : b; });
}
Bytes xon_xoff_dropped(const Bytes& in) {
  return mapped(in, [](uint8_t b) { return b == 0x11 || b == 0x13 ? -1 : b; });
}
Bytes controls_dropped(const Bytes& in) {
  return mapped(in, [](uint8_t b) { return b < 0x20 && b != kCr && b != kLf ? -1 : b; });
}

// A terminal that breaks lines: CR LF (or LF alone) before the byte that
// would stand in column 65 (a CR or LF starts the count again).
Bytes broken_lines(const Bytes& in, bool with_cr) {
  Bytes out;
  size_t column = 0;
  for (uint8_t b : in) {
    if (b == kCr || b == kLf) {
      column = 0;
    } else {
      if (column == 64) {
        if (with_cr) out.push_back(kCr);
        out.push_back(kLf);
        column = 0;
      }
      ++column;
    }
    out.push_back(b);
  }
  return out;
}
Bytes line_breaks(const Bytes& in) {
  return broken_lines(in, true);
}
Bytes lf_line_breaks(const Bytes& in) {
  return broken_lines(in, false);
}

// The capture opened long before the download: 3000 bytes of BBS lines.
Bytes header_late(const Bytes& in) {
  Bytes text;
  while (text.size() < 3000) text = text + bytes_of("73 de the BBS, a line of its text\r");
  return text + in;
}

struct Case {
  std::string name;
  Bytes data;
  bool yappc;
  Bytes damaged;
  std::set<std::string> tokens;  // expected; none: the capture decodes as it is
  bool decodes = false;          // as it is (the damage left the transfer whole)
  bool exact = true;             // what decodes is the data (standard YAPP has no checksum)
  // --repair refuses: the reason after "Not repaired: ", when two undoings
  // explain the capture.
  std::string refused;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

// The kinds --repair may undo, as the table of damage kinds says.
bool repairable(const std::set<std::string>& tokens) {
  return !tokens.empty() && std::all_of(tokens.begin(), tokens.end(), [](const std::string& t) {
    return std::any_of(damage::kKinds.begin(), damage::kKinds.end(),
                       [&](const damage::KindInfo& k) { return k.token == t && k.repairable; });
  });
}

// One damage of the table: the transformation, its token, and the damage it
// does not show in. `silent_in_standard`: without checksums standard YAPP
// cannot see it unless a length byte changes.
struct Damage {
  const char* name;
  const char* token;
  Transform transform;
  bool silent_in_standard = false;
  // Without checksums only a binary capture (bytes of 240 values or more)
  // proves the bytes it lacks were dropped.
  bool proved_in_standard_when_binary = false;
};

const std::vector<Damage>& damages() {
  static const std::vector<Damage> all = {
      {"lf-after-cr", "lf-after-cr", lf_after_cr},
      {"cr-before-lf", "cr-before-lf", cr_before_lf},
      {"cr-lf-swapped", "cr-lf-swapped", cr_lf_swapped},
      {"ff-doubled", "ff-doubled", ff_doubled},
      {"cr turned into lf", "cr-to-lf", cr_to_lf, true},
      {"cr dropped", "cr-dropped", cr_dropped},
      {"high-bit-cleared", "high-bit-cleared", high_bit_cleared, true},
      {"nul-dropped", "nul-dropped", nul_dropped},
      {"xon-xoff-dropped", "xon-xoff-dropped", xon_xoff_dropped, false, true},
      {"controls-dropped", "controls-dropped", controls_dropped},
      {"line-breaks-inserted", "line-breaks-inserted", line_breaks},
      {"lf line breaks", "line-breaks-inserted", lf_line_breaks},
  };
  return all;
}

// Whether every length byte of the packets for `size` bytes stays as it is
// with its 8th bit cleared.
bool lengths_below_128(size_t size) {
  const size_t last = size % 256;
  return last == 0 || last < 128;
}

// Whether every YappC packet of `data` still checks with the 8th bit of its
// bytes and of its checksum cleared (the sums then agree by chance, as they
// do for about half the packets).
bool checksums_hold_without_high_bit(const Bytes& data) {
  for (size_t at = 0; at < data.size(); at += 256) {
    unsigned sum = 0;
    unsigned cleared = 0;
    for (size_t i = at; i < std::min(data.size(), at + 256); ++i) {
      sum += data[i];
      cleared += data[i] & 0x7F;
    }
    if ((cleared & 0xFF) != (sum & 0x7F)) return false;
  }
  return true;
}

// The part of a capture the decoder reads: BBS text, header and packets.
size_t transfer_end(const Case& c) {
  return capture_of("UP.ZIP", c.data, c.yappc, kBbsText).size() - 2 -
         bytes_of("\r\n73 de BBS>\r\n").size();
}

// Whether `transform` changes the part of `clean` the decoder reads after the
// BBS text (header and packets, up to `end`).
bool touches(const Bytes& clean, const Transform& transform, size_t end) {
  const Bytes part(clean.begin() + static_cast<long>(kBbsText.size()),
                   clean.begin() + static_cast<long>(end));
  return transform(part) != part;
}

// Whether a standard capture with a LF after every CR is also the one
// onlcr with ocrnl makes of the same transfer with its CRs and LFs swapped
// (a LF for each CR, a CR LF for each LF, gives a CR LF for each CR and a LF
// for each LF): so it is when the transfer holds a CR or a LF, and no
// length byte is one (a swapped length byte would frame the packets
// otherwise). Standard YAPP has no checksum to tell the two apart.
bool swapped_also_explains(const Case& c) {
  if (c.yappc) return false;
  const Bytes header = test::header_packet("UP.ZIP", std::to_string(c.data.size()));
  if (header[1] == kCr || header[1] == kLf) return false;
  for (size_t at = 0; at < c.data.size(); at += 256) {
    const auto length = static_cast<uint8_t>(std::min<size_t>(256, c.data.size() - at) % 256);
    if (length == kCr || length == kLf) return false;
  }
  return std::any_of(c.data.begin(), c.data.end(), [](uint8_t b) { return b == kCr || b == kLf; });
}

// A capture of text alone may be one without its controls, or just text.
bool has_binary_byte(const Bytes& data) {
  return std::any_of(data.begin(), data.end(), [](uint8_t b) { return b >= 0x7F; });
}

// A capture whose bytes take 240 values or more.
bool binary(const Bytes& capture) {
  std::set<uint8_t> values(capture.begin(), capture.end());
  return values.size() >= 240;
}

std::vector<Case> cases() {
  std::vector<Case> all;
  for (size_t size : {0, 1, 255, 256, 257, 100000}) {
    for (bool yappc : {true, false}) {
      const Bytes data = sample_data(size, 7);
      const Bytes clean = capture_of("UP.ZIP", data, yappc, kBbsText);
      const std::string form = std::string(yappc ? "yappc " : "standard ") + std::to_string(size);
      Case base{form, data, yappc, clean, {}, true, true, ""};
      all.push_back(Case{base.name + " clean", data, yappc, clean, {}, true, true, ""});
      const size_t header = test::header_packet("UP.ZIP", std::to_string(size)).size();
      if (size > 0) {
        // One bit of the middle data byte.
        Case flipped = base;
        flipped.name += " flipped byte";
        const size_t middle = (size - 1) / 2;
        flipped.damaged[kBbsText.size() + header + middle / 256 * (258 + (yappc ? 1 : 0)) + 2 +
                        middle % 256] ^= 0x04;
        flipped.decodes = !yappc;  // standard YAPP has no checksum to see it
        flipped.exact = false;
        all.push_back(flipped);
      }
      const size_t end = transfer_end(base);
      for (const Damage& d : damages()) {
        Case c = base;
        c.name += std::string(" ") + d.name;
        c.damaged = d.transform(clean);
        const bool touched = touches(clean, d.transform, end);
        const bool high_bit = std::string(d.token) == "high-bit-cleared";
        const bool silent =
            (!yappc && d.silent_in_standard && (!high_bit || lengths_below_128(size))) ||
            (yappc && high_bit && checksums_hold_without_high_bit(data));
        c.decodes = !touched || silent;
        c.exact = !touched;
        const bool told = (std::string(d.token) != "controls-dropped" || has_binary_byte(data)) &&
                          (yappc || !d.proved_in_standard_when_binary || binary(c.damaged));
        if (!c.decodes && told) c.tokens = {d.token};
        const bool line_ends =
            std::string(d.token) == "lf-after-cr" || std::string(d.token) == "cr-lf-swapped";
        if (!c.decodes && line_ends && swapped_also_explains(c)) {
          c.tokens = {"lf-after-cr", "cr-lf-swapped"};
          c.refused = "both lf-after-cr and cr-lf-swapped explain the capture";
        }
        all.push_back(c);
      }
      // The capture closed in the middle of the transfer.
      {
        Case c = base;
        c.name += " ends-early";
        const size_t cut = end - (end - kBbsText.size() - header) / 2;
        c.damaged = Bytes(clean.begin(), clean.begin() + static_cast<long>(cut));
        c.decodes = false;
        // An empty file's capture ends right after its header.
        c.tokens = {"ends-early"};
        all.push_back(c);
      }
      {
        Case c = base;
        c.name += " header-late";
        c.damaged = header_late(clean);
        c.decodes = false;
        c.tokens = {"header-late"};
        all.push_back(c);
      }
      // Two at once.
      {
        Case c = base;
        c.name += " lf-after-cr and header-late";
        c.damaged = lf_after_cr(header_late(clean));
        c.decodes = false;
        c.tokens = {"header-late"};
        const bool touched = touches(clean, lf_after_cr, end);
        if (touched) c.tokens.insert("lf-after-cr");
        if (swapped_also_explains(c)) {
          c.tokens.insert("cr-lf-swapped");
          c.refused = std::string("both ") + (touched ? "lf-after-cr" : "header-late") +
                      " and cr-lf-swapped explain the capture";
        }
        all.push_back(c);
      }
      {
        Case c = base;
        c.name += " cr-before-lf and ends-early";
        const size_t cut = end - (end - kBbsText.size() - header) / 2;
        const Bytes cut_clean(clean.begin(), clean.begin() + static_cast<long>(cut));
        c.damaged = cr_before_lf(cut_clean);
        c.decodes = false;
        c.tokens = {"ends-early"};
        // Only a packet that arrived whole proves the CR added to it.
        const size_t packet = 258 + (yappc ? 1 : 0);
        const size_t whole =
            kBbsText.size() + header + (cut - kBbsText.size() - header) / packet * packet;
        if (touches(clean, cr_before_lf, whole)) c.tokens.insert("cr-before-lf");
        all.push_back(c);
      }
      {
        Case c = base;
        c.name += " high-bit-cleared and header-late";
        c.damaged = high_bit_cleared(header_late(clean));
        c.decodes = false;
        c.tokens = {"header-late"};
        const bool touched = touches(clean, high_bit_cleared, end);
        if (touched &&
            (yappc ? !checksums_hold_without_high_bit(data) : !lengths_below_128(size))) {
          c.tokens.insert("high-bit-cleared");
        }
        c.exact = !touched;
        all.push_back(c);
      }
    }
  }
  // The kinds that only the processes of real software show, each on one
  // capture that software makes of a clean download.
  namespace dp = test::damage_processes;
  struct Made {
    const char* process;
    dp::Form form;
    size_t size;
    bool text;
    const char* token;
  };
  const Made made[] = {
      {"igncr", dp::Form::Standard, 5000, true, "cr-dropped"},
      {"igncr", dp::Form::YappC, 5000, false, "cr-dropped"},
      {"inlcr", dp::Form::YappC, 5000, true, "lf-to-cr"},
      {"telnet-client", dp::Form::Standard, 5000, true, "telnet-text"},
      {"telnet-client", dp::Form::YappC, 5000, false, "telnet-text"},
      {"tab3", dp::Form::Standard, 0, true, "tabs-expanded"},
      {"tab3", dp::Form::YappC, 5000, true, "tabs-expanded"},
      {"minicom-capture", dp::Form::YappC, 5000, false, "escapes-dropped"},
      {"kermit-text-log", dp::Form::Standard, 5000, false, "escapes-dropped"},
      {"cooked-tty", dp::Form::YappC, 100000, false, "not-binary"},
  };
  for (const Made& m : made) {
    dp::Transfer t;
    t.content = m.text ? dp::text_content(m.size, 5) : dp::every_byte_content(m.size, 5);
    t.form = m.form;
    if (m.form == dp::Form::YappC) t.dos_date_time = dp::kSampleDosDateTime;
    t.text_before = "Ready to send UP.ZIP\r";
    t.text_after = "\r73 de BBS>\r";
    const bool yappc = m.form == dp::Form::YappC;
    const std::string name = std::string(yappc ? "yappc " : "standard ") + std::to_string(m.size) +
                             (m.text ? " text " : " every-byte ") + m.process;
    const Bytes capture = dp::find_process(m.process)->apply(dp::clean_transfer(t));
    all.push_back(Case{name, t.content, yappc, capture, {m.token}, false, true, ""});
  }
  return all;
}

std::set<std::string> tokens_of(const damage::Analysis& analysis) {
  std::set<std::string> tokens;
  for (const damage::Finding& f : analysis.findings) {
    tokens.insert(std::string(damage::info(f.kind).token));
  }
  return tokens;
}

class DamageTable : public test::TempDirTest, public ::testing::WithParamInterface<Case> {};

TEST_P(DamageTable, NamedAndRepaired) {
  const Case& c = GetParam();
  make_file("YAPP.IN", c.damaged);
  const damage::Analysis analysis = damage::analyse("YAPP.IN", decoder::Mode::Auto);
  EXPECT_EQ(analysis.decodes_as_is, c.decodes);
  EXPECT_EQ(tokens_of(analysis), c.tokens);

  const test::CommandLineResult r = test::vornc({"--repair", "YAPP.IN"});
  if (c.decodes || (repairable(c.tokens) && c.refused.empty())) {
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    if (c.exact) {
      EXPECT_EQ(read_file("UP.ZIP"), c.data);
    }
    EXPECT_EQ(read_file("YAPP.BAK"), c.damaged);  // the capture itself is never changed
    const bool repaired = !c.decodes;
    EXPECT_EQ(r.out.find("Repaired             : ") != std::string::npos, repaired) << r.out;
    if (repaired) {
      // Standard YAPP carries no checksum, and the line after says so.
      const bool standard = !c.yappc || c.data.empty();  // an empty file's transfer is standard
      const std::string proved =
          standard ? "Proved by            : the framing and the count; no checksum proves it\n"
                   : "";
      EXPECT_NE(r.out.find(" removed\n" + proved + "OK !\n"), std::string::npos) << r.out;
    }
    EXPECT_EQ(list(), (std::vector<std::string>{"UP.ZIP", "YAPP.BAK"}));
  } else {
    EXPECT_EQ(r.exit_code, 65) << r.out << r.err;
    EXPECT_EQ(r.err.rfind("vornc: YAPP.IN: Not repaired: " + c.refused, 0), 0u) << r.err;
    // Nothing written: the capture stands as it was, alone.
    EXPECT_EQ(list(), std::vector<std::string>{"YAPP.IN"});
    EXPECT_EQ(read_file("YAPP.IN"), c.damaged);
  }
}

// Every kind of the table of damage kinds is named by some damaged capture
// above: a kind added to the table without one fails here.
TEST(DamageKinds, EachIsNamedByADamagedCapture) {
  std::set<std::string> named;
  for (const Case& c : cases()) named.insert(c.tokens.begin(), c.tokens.end());
  for (const damage::KindInfo& k : damage::kKinds) {
    EXPECT_EQ(named.count(std::string(k.token)), 1u) << k.token;
  }
}

// Captures whose tokens misled: what each must not name, and what it must.
class MisleadingTokens : public test::TempDirTest {
 protected:
  std::set<std::string> named(const Bytes& capture) {
    make_file("YAPP.IN", capture);
    const std::set<std::string> tokens = tokens_of(damage::analyse("YAPP.IN", decoder::Mode::Auto));
    clear_dir();
    return tokens;
  }
};

// A text file of CR-ended lines, one byte dropped anywhere in its transfer:
// nothing tells that the byte was 0x11 or 0x13, in either form.
TEST_F(MisleadingTokens, ATextCaptureOneByteShortIsNoXonXoff) {
  Bytes text;
  while (text.size() < 3000) text = text + bytes_of("73 de G4XYZ on the net tonight\r");
  for (const bool yappc : {true, false}) {
    const Bytes clean = capture_of("UP.TXT", text, yappc, kBbsText);
    const size_t from = kBbsText.size();
    for (size_t k = 0; k < 40; ++k) {
      const size_t at = from + (clean.size() - from - 12) * k / 40;
      Bytes damaged = clean;
      damaged.erase(damaged.begin() + static_cast<long>(at));
      EXPECT_EQ(named(damaged).count("xon-xoff-dropped"), 0u)
          << (yappc ? "YappC" : "standard") << ", byte " << at << " dropped";
    }
  }
}

// A YappC packet whose checksum is 0x11, dropped by a tty's ixon: the packet
// is one byte short and its data sums to the byte that is missing.
TEST_F(MisleadingTokens, AChecksumDroppedAsXonIsXonXoff) {
  Bytes data(255, ' ');
  data.push_back('1');  // 255 * 0x20 + 0x31 = 0x2011: the checksum is 0x11
  while (data.size() < 556) data = data + bytes_of("73 de G4XYZ\r");
  data.resize(556);
  const Bytes clean = capture_of("UP.ZIP", data, true, kBbsText);
  ASSERT_EQ(clean[kBbsText.size() + test::header_packet("UP.ZIP", "556").size() + 258], 0x11);
  Bytes damaged;
  for (uint8_t b : clean) {
    if (b != 0x11 && b != 0x13) damaged.push_back(b);
  }
  EXPECT_EQ(named(damaged), std::set<std::string>{"xon-xoff-dropped"});
}

// Packets that carry more than the header's size did not end early where
// the capture ends after them: the count is passed in the first packet.
TEST_F(MisleadingTokens, ACountPassedIsNoEndsEarly) {
  for (const bool yappc : {true, false}) {
    const Bytes capture = bytes_of(kBbsText) + test::header_packet("UP.ZIP", "1") +
                          test::data_packets(sample_data(1000, 4), yappc);
    EXPECT_EQ(named(capture).count("ends-early"), 0u) << (yappc ? "YappC" : "standard");
  }
}

INSTANTIATE_TEST_SUITE_P(Decoder, DamageTable, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           std::string name;
                           for (char ch : info.param.name) {
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           }
                           return name;
                         });

// A YappC capture of REPORT.TXT (1000 bytes, dated 2026-12-24 18:30) whose
// first packet holds a CR, as FBB sends it: the header with its date.
Bytes dated_capture(const Bytes& data) {
  const uint32_t date = ((2026 - 1980) << 9 | 12 << 5 | 24) << 16 | (18 << 11 | 30 << 5);
  const std::vector<uint8_t> header = yapp::packet::make_header("REPORT.TXT", 1000, date);
  return bytes_of(kBbsText) + Bytes(header.begin(), header.end()) + test::data_packets(data, true) +
         test::kEndOfTransfer;
}

Bytes data_with_cr() {
  Bytes data = sample_data(1000, 9);
  data[10] = kCr;
  data[11] = 'A';
  return data;
}

class DiagnoseTest : public test::TempDirTest {};

TEST_F(DiagnoseTest, LinesAndStatus) {
  const Bytes data = data_with_cr();
  const Bytes clean = dated_capture(data);
  struct Row {
    const char* name;
    Bytes capture;
    std::string out;
    int status;
  };
  const auto crs = static_cast<size_t>(std::count(clean.begin(), clean.end(), kCr));
  const Row rows[] = {
      {"clean", clean,
       "Capture file type    : YappC\n"
       "File name            : REPORT.TXT\n"
       "Received length      : 1000\n"
       "File date            : 2026-12-24 18:30:00\n"
       "Data packets         : 4\n"
       "Decodes as it is     : yes\n",
       0},
      // The LF after the CR in the first packet breaks both readings there.
      {"lf-after-cr", lf_after_cr(clean),
       "Capture file type    : neither YappC nor standard YAPP\n"
       "File name            : REPORT.TXT\n"
       "Received length      : 1000\n"
       "File date            : 2026-12-24 18:30:00\n"
       // The packets of the capture as it is, and after the repair.
       "Data packets         : 0\n"
       "Damage               : lf-after-cr: a LF after every CR (TNC AUTOLF): set AUTOLF OFF; "
       "vornc --repair undoes it\n"
       "Repair               : lf-after-cr, " +
           std::to_string(crs) +
           " bytes removed\n"
           "Repaired packets     : 4\n"
           "Decodes as it is     : no\n",
       65},
      {"ends early", Bytes(clean.begin(), clean.begin() + 600),
       "Capture file type    : YappC\n"
       "File name            : REPORT.TXT\n"
       "Received length      : 1000\n"
       "File date            : 2026-12-24 18:30:00\n"
       "Data packets         : 2\n"
       "Damage               : ends-early: the capture ends at byte 600, in packet 3 (512 of 1000 "
       "bytes): close it after the end-of-file packet\n"
       "Decodes as it is     : no\n",
       65},
      {"no header", bytes_of("just text\r"),
       "Capture file type    : unknown: the header is not where the decoder looks\n"
       "Header               : not found\n"
       "Decodes as it is     : no\n",
       65},
  };
  for (const Row& row : rows) {
    clear_dir();
    make_file("YAPP.IN", row.capture);
    const test::CommandLineResult r = test::vornc({"--diagnose", "YAPP.IN"});
    EXPECT_EQ(r.out, row.out) << row.name;
    EXPECT_EQ(r.exit_code, row.status) << row.name;
    EXPECT_EQ(r.err, row.status == 0 ? "" : "vornc: YAPP.IN: does not decode as it is\n")
        << row.name;
    // Nothing written, nothing renamed.
    EXPECT_EQ(list(), std::vector<std::string>{"YAPP.IN"}) << row.name;
    EXPECT_EQ(read_file("YAPP.IN"), row.capture) << row.name;
  }
  // The default capture, and batch only: a missing capture is status 66.
  clear_dir();
  const test::CommandLineResult missing = test::vornc({"--diagnose"});
  EXPECT_EQ(missing.exit_code, 66);
  EXPECT_EQ(missing.err, "vornc: YAPP.IN: File   *YAPP.IN*   not found !\n");
  const test::CommandLineResult both = test::vornc({"--diagnose", "--repair"});
  EXPECT_EQ(both.exit_code, 64);
}

class DamageLinesTest : public test::DecoderTest {};

// The capture opened early: the stop's message, then the damage below it.
// The header follows 89 BBS lines of 34 bytes and the 21 bytes of kBbsText.
TEST_F(DamageLinesTest, InteractiveStopThenTheDamage) {
  make_file("YAPP.IN", header_late(dated_capture(data_with_cr())));
  // The repair offered above the stop is declined.
  EXPECT_EQ(decode("Cx"), 0);
  const int stop = screen->find_row("Header is not complete !   File : YAPP.IN");
  ASSERT_GT(stop, 0) << screen->dump();
  EXPECT_EQ(row(stop + 1) + row(stop + 2),
            "damage: header-late: the header stands at byte 3047, past the first 2000: open the "
            "capture just before the download; vornc --repair undoes it");
  EXPECT_EQ(row(stop + 3), "");
  // The screen above is the stop's, as without the line.
  EXPECT_EQ(row(stop - 1), "");
  EXPECT_EQ(list(), std::vector<std::string>{"YAPP.IN"});
}

// A TNC's AUTOLF in mode C: the break report, then the damage below it.
TEST_F(DamageLinesTest, InteractiveBreakReportThenTheDamage) {
  make_file("YAPP.IN", lf_after_cr(dated_capture(data_with_cr())));
  // The repair offered before the break report is declined.
  EXPECT_EQ(decode("Cx"), 0);
  const int length = screen->find_row("Length               : 0");
  ASSERT_GT(length, 0) << screen->dump();
  EXPECT_EQ(row(length - 2), "Checksum error!!    ->YAPP.ERR created");
  EXPECT_EQ(row(length + 1) + row(length + 2),
            "damage: lf-after-cr: a LF after every CR (TNC AUTOLF): set AUTOLF OFF; vornc "
            "--repair undoes it");
  // Named from the capture under its backup name, which the break gave it.
  EXPECT_TRUE(exists("YAPP.BAK"));
}

TEST_F(DamageLinesTest, BatchLinesOnStandardError) {
  make_file("YAPP.IN", lf_after_cr(dated_capture(data_with_cr())));
  const test::CommandLineResult r = test::vornc({"YAPP.IN"});
  // The dated header makes it YappC, which breaks at its first packet.
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err,
            "vornc: YAPP.IN: Checksum error!!    ->YAPP.ERR created\n"
            "vornc: YAPP.IN: damage: lf-after-cr: a LF after every CR (TNC AUTOLF): set AUTOLF "
            "OFF; vornc --repair undoes it\n");
}

// A repair that does not check writes nothing: the decoded file of an
// earlier run, the saved partial data and its request stay as they were.
TEST_F(DamageLinesTest, RepairThatDoesNotCheckLeavesTheDisk) {
  const Bytes capture = dated_capture(data_with_cr());
  const Bytes damaged = lf_after_cr(Bytes(capture.begin(), capture.begin() + 700));
  make_file("YAPP.IN", damaged);
  make_file("REPORT.TXT", "an earlier decode");
  make_file("YAPP.ERR", "an earlier request");
  const test::CommandLineResult r = test::vornc({"--repair", "-m", "c", "YAPP.IN"});
  EXPECT_EQ(r.exit_code, 65) << r.out << r.err;
  EXPECT_EQ(r.err,
            "vornc: YAPP.IN: Not repaired: the capture ends inside the transfer\n"
            "vornc: YAPP.IN: damage: lf-after-cr: a LF after every CR (TNC AUTOLF): set AUTOLF "
            "OFF\n"
            "vornc: YAPP.IN: damage: ends-early: the capture ends at byte " +
                std::to_string(damaged.size()) +
                ", in packet 3 (512 of 1000 bytes): close it after the end-of-file packet\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(list(), (std::vector<std::string>{"REPORT.TXT", "YAPP.ERR", "YAPP.IN"}));
  EXPECT_EQ(test::text_of(read_file("REPORT.TXT")), "an earlier decode");
  EXPECT_EQ(read_file("YAPP.IN"), damaged);
}

// A repair that checks replaces the decoded file as a decode does, and
// leaves no work file.
TEST_F(DamageLinesTest, RepairThatChecks) {
  const Bytes data = data_with_cr();
  const Bytes damaged = lf_after_cr(header_late(dated_capture(data)));
  make_file("YAPP.IN", damaged);
  make_file("REPORT.TXT", "an earlier decode");
  const test::CommandLineResult r = test::vornc({"--repair", "YAPP.IN"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const size_t header_at = 3000 + kBbsText.size();
  const size_t removed = damaged.size() - (dated_capture(data).size() - kBbsText.size());
  EXPECT_EQ(r.out,
            "Capture file type    : YappC\n"
            "Writing file         : REPORT.TXT\n"
            "Received length      : 1000\n"
            "Removing header      : 27\n"
            "256 byte blocks      : 4/4\n"
            "Counted length       : 1000\n"
            "Repaired             : lf-after-cr, header-late, " +
                std::to_string(removed) +
                " bytes removed\n"
                "OK !\n");
  EXPECT_GT(removed, header_at);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(read_file("REPORT.TXT"), data);
  EXPECT_EQ(read_file("YAPP.BAK"), damaged);
  EXPECT_EQ(list(), (std::vector<std::string>{"REPORT.TXT", "YAPP.BAK"}));
}

// The copy is made under a name no file held: a file of the operator's under
// the copy's old name, or under the first temporary name, stays byte for
// byte, and the copy takes the next name free.
TEST_F(DamageLinesTest, RepairLeavesTheOperatorsFiles) {
  const Bytes data = data_with_cr();
  const Bytes damaged = lf_after_cr(dated_capture(data));
  const Bytes own = bytes_of("the operator's own notes\r\n") + sample_data(3000, 7);
  for (const std::string name : {"YAPPREP.$$$", "VORN0000.$$$"}) {
    SCOPED_TRACE(name);
    make_file("YAPP.IN", damaged);
    make_file(name, own);
    const test::CommandLineResult r = test::vornc({"--repair", "YAPP.IN"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_file("REPORT.TXT"), data);
    EXPECT_EQ(read_file(name), own);
    std::vector<std::string> left{name, "REPORT.TXT", "YAPP.BAK"};
    std::sort(left.begin(), left.end());
    EXPECT_EQ(list(), left);
    clear_dir();
  }
}

// A header that names the repaired copy, decoded where the copy lies, would
// truncate the bytes the decode reads: the file cannot be made, and the
// copy goes as after every repair.
TEST_F(DamageLinesTest, RepairOfAHeaderNamingItsCopy) {
  const Bytes data = data_with_cr();
  const Bytes damaged = lf_after_cr(capture_of("VORN0000.$$$", data, true, kBbsText));
  make_file("YAPP.IN", damaged);
  const test::CommandLineResult r = test::vornc({"--repair", "YAPP.IN"});
  EXPECT_EQ(r.exit_code, 73) << r.out << r.err;
  EXPECT_EQ(r.err, "vornc: VORN0000.$$$: Unable to open file: VORN0000.$$$\n");
  EXPECT_EQ(read_file("YAPP.IN"), damaged);
  EXPECT_EQ(list(), (std::vector<std::string>{"YAPP.IN"}));
}

// The views are undone a block of 64 KiB at a time: a CR as the last byte of
// a block, its LF the first of the next, is undone as one inside a block.
TEST_F(DamageLinesTest, UndoneAcrossTheReadBlocks) {
  const size_t block = 65536;
  const Bytes data = sample_data(100000, 4);
  for (const auto& [token, transform] :
       {std::pair<std::string, Transform>{"lf-after-cr", lf_after_cr},
        std::pair<std::string, Transform>{"cr-before-lf", cr_before_lf}}) {
    const Bytes first = transform(capture_of("UP.ZIP", data, true, kBbsText));
    // The pair of a CR or LF to stand at the block's end, moved there by more
    // BBS text (the header stays within its first 2000 bytes).
    size_t pair = block - 1;
    while (!(first[pair] == kCr && first[pair + 1] == kLf)) --pair;
    ASSERT_GT(pair + 1800, block - 1) << token;
    const std::string text = std::string(block - 1 - pair, 'x') + kBbsText;
    const Bytes damaged = transform(capture_of("UP.ZIP", data, true, text));
    ASSERT_EQ(damaged[block - 1], kCr) << token;
    ASSERT_EQ(damaged[block], kLf) << token;
    clear_dir();
    make_file("YAPP.IN", damaged);
    EXPECT_EQ(tokens_of(damage::analyse("YAPP.IN", decoder::Mode::Auto)),
              std::set<std::string>{token});
    const test::CommandLineResult r = test::vornc({"--repair", "YAPP.IN"});
    EXPECT_EQ(r.exit_code, 0) << token << r.err;
    EXPECT_EQ(read_file("UP.ZIP"), data) << token;
  }
}

}  // namespace
