// Captures of clean downloads damaged by each process real software puts
// between a BBS and a capture file, and by each ordered pair of them, in
// both forms (standard YAPP as ax25-apps' `call` sends it, YappC with its
// dated header as FBB sends it), at the sizes where packets change, with
// text and with every byte value: `-m auto` and `--repair` each give the
// exact file with "OK !" and status 0, or no "OK !" and a status that is not
// 0; `--diagnose`'s verdict is the one of `-m auto`. Each single process's
// capture that does not decode names a token of its process and none of a
// damage not done. And the processes that no pty can check, against bytes
// written out by hand.
#include "support/damage_processes.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decoder/decoder_test.h"
#include "support/test_support.h"
#include "yapp/packet.h"

namespace {

namespace dp = test::damage_processes;
using test::Bytes;
using test::bytes_of;
using test::operator+;

// ---- The processes no pty can check ----

TEST(DamageProcesses, KnownAnswers) {
  const Bytes script = dp::script_log(bytes_of("a\nb"));
  const std::string esc =
      "\x1b[1;32mgreen\x1b[0m \x1b"
      "7x";
  struct Row {
    const char* name;
    Bytes got;
    Bytes expected;
  };
  const Row rows[] = {
      {"telnet-client without its banner",
       dp::telnet_client(bytes_of(std::string("a\r\nb\r\0c\rd\xff\xff"
                                              "e\xff\xfb\x01"
                                              "f\xff\xfa\x18\x01\xff\xf0g\xff\xf1h\r",
                                              27)),
                         false),
       bytes_of(std::string("a\nb\rc\rd\xff"
                            "efgh\r",
                            13))},
      {"telnet-client's banner", dp::telnet_client(bytes_of("x"), true),
       bytes_of("Trying 44.131.16.2...\nConnected to gb7bbs.\nEscape character is '^]'.\nx"
                "Connection closed by foreign host.\n")},
      {"ff-doubled", dp::ff_doubled(Bytes{0xFF, 0x01, 0xFF}), Bytes{0xFF, 0xFF, 0x01, 0xFF, 0xFF}},
      {"escapes-dropped", dp::escapes_dropped(bytes_of(esc + "\x1b")), bytes_of("green x")},
      {"minicom-capture",
       dp::minicom_capture(bytes_of(std::string("a\r\n\0b\x05\x1a\x01\x11", 9) + esc)),
       bytes_of("a\nb\x01\x11green x")},
      {"kermit-text-log",
       dp::kermit_text_log(bytes_of(std::string("a\r\n\0\x11\x13\x05", 7) + esc)),
       bytes_of(std::string("a\n\0\x05green x", 11))},
      {"tio-log-strip", dp::tio_log_strip(bytes_of(std::string("a\r\n\0\x01\t\x7f\x80\xff", 9))),
       bytes_of("a\r\n\x80\xff")},
      {"lf-after-cr", dp::lf_after_cr(bytes_of("a\rb\r\n")), bytes_of("a\r\nb\r\n\n")},
      {"ends-early", dp::ends_early(bytes_of("abcdef"), 4), bytes_of("abcd")},
      {"header-late", dp::header_late(bytes_of("H"), 40),
       bytes_of("73 de the BBS, a line of its text\r73 de the BBS, a line of its text\rH")},
      {"script", Bytes(script.begin() + 100, script.end()),
       bytes_of("a\r\nb\nScript done on 2027-01-05 03:52:10+00:00 [COMMAND_EXIT_CODE=\"0\"]\n")},
  };
  for (const Row& row : rows) EXPECT_EQ(row.got, row.expected) << row.name;
  EXPECT_EQ(test::text_of(dp::script_log({})).substr(0, 18), "Script started on ");
  EXPECT_EQ(dp::script_log({})[99], '\n');
}

TEST(DamageProcesses, OneTableOfThem) {
  const std::set<std::string_view> invertible = {"ff-doubled", "onlcr", "onlcr-ocrnl",
                                                 "lf-after-cr", "header-late"};
  std::set<std::string_view> names;
  for (const dp::Process& p : dp::processes()) {
    EXPECT_TRUE(names.insert(p.name).second) << p.name;
    EXPECT_EQ(p.invertible, invertible.count(p.name) == 1) << p.name;
    EXPECT_EQ(dp::find_process(p.name), &p);
  }
  EXPECT_EQ(names.size(), 18u);
  EXPECT_EQ(dp::find_process("none"), nullptr);
}

// TEST.TXT of 3 bytes, YappC in blocks of 2, dated: the bytes as a BBS
// sends them, written out by hand.
TEST(DamageProcesses, CleanTransferKnownAnswer) {
  dp::Transfer t;
  t.content = {0x41, 0xFF, 0x03};
  t.name = "TEST.TXT";
  t.form = dp::Form::YappC;
  t.dos_date_time = 0x5D98'93C0;
  t.block_size = 2;
  t.text_before = "go\r";
  t.text_after = ">";
  const Bytes header = {0x01, 0x14, 'T', 'E', 'S', 'T', '.', 'T', 'X', 'T', 0x00,
                        '3',  0x00, '5', 'D', '9', '8', '9', '3', 'C', '0', 0x00};
  const Bytes packets = {0x02, 0x02, 0x41, 0xFF, 0x40, 0x02, 0x01, 0x03, 0x03, 0x03, 0x01};
  EXPECT_EQ(dp::clean_transfer(t), bytes_of("go\r") + header + packets + bytes_of(">"));
  t.form = dp::Form::Standard;
  t.dos_date_time.reset();
  t.content.clear();
  t.text_before.clear();
  t.text_after.clear();
  const Bytes empty = {0x01, 0x0B, 'T',  'E', 'S',  'T',  '.', 'T',
                       'X',  'T',  0x00, '0', 0x00, 0x03, 0x01};
  EXPECT_EQ(dp::clean_transfer(t), empty);
}

// ---- The table ----

// The rows that fail on today's code, each as "ROW RUN": the process or the
// ordered pair "FIRST,SECOND", the form, the size, the content, then the run
// whose property breaks (auto, repair or diagnose). A row that passes is
// taken off this list; a row that fails and is not on it fails the test.
const std::set<std::string> kKnownFailures = {};

constexpr size_t kSizes[] = {0, 1, 255, 256, 257, 5000, 100000};

struct Clean {
  std::string name;  // "standard/257/text"
  Bytes content;
  Bytes header;  // the header packet
  bool yappc = false;
  Bytes capture;
};

// The file a damaged capture carries when it still holds the clean header
// followed by a whole transfer in the header's form, which no reading can
// tell from a clean one (a CR turned into a LF inside standard packets,
// which carry no checksum, or two bytes swapped inside a YappC packet,
// whose sum stays): the packets' data up to the header's size, then the
// end-of-file packet. Nothing for any other capture.
std::optional<Bytes> carried_file(const Bytes& capture, const Clean& clean) {
  const auto header =
      std::search(capture.begin(), capture.end(), clean.header.begin(), clean.header.end());
  if (header == capture.end()) return std::nullopt;
  size_t i = static_cast<size_t>(header - capture.begin()) + clean.header.size();
  Bytes file;
  while (file.size() < clean.content.size()) {
    if (i + 2 > capture.size() || capture[i] != 0x02) return std::nullopt;
    const size_t n = capture[i + 1] == 0 ? 256 : capture[i + 1];
    if (i + 2 + n + (clean.yappc ? 1 : 0) > capture.size()) return std::nullopt;
    uint8_t sum = 0;
    for (size_t k = i + 2; k < i + 2 + n; ++k) sum = static_cast<uint8_t>(sum + capture[k]);
    if (clean.yappc && capture[i + 2 + n] != sum) return std::nullopt;
    file.insert(file.end(), capture.begin() + static_cast<ptrdiff_t>(i + 2),
                capture.begin() + static_cast<ptrdiff_t>(i + 2 + n));
    i += 2 + n + (clean.yappc ? 1 : 0);
  }
  if (file.size() != clean.content.size() || i + 2 > capture.size() || capture[i] != 0x03 ||
      capture[i + 1] != 0x01) {
    return std::nullopt;
  }
  return file;
}

std::vector<Clean> clean_captures() {
  std::vector<Clean> all;
  for (const dp::Form form : {dp::Form::Standard, dp::Form::YappC}) {
    for (const size_t size : kSizes) {
      for (const bool text : {true, false}) {
        dp::Transfer t;
        t.content = text ? dp::text_content(size, 5) : dp::every_byte_content(size, 5);
        t.form = form;
        if (form == dp::Form::YappC) t.dos_date_time = dp::kSampleDosDateTime;
        t.text_before = "Ready to send UP.ZIP\r";
        t.text_after = "\r73 de BBS>\r";
        const std::vector<uint8_t> header =
            yapp::packet::make_header(t.name, static_cast<uint32_t>(size), t.dos_date_time);
        all.push_back({std::string(form == dp::Form::YappC ? "yappc/" : "standard/") +
                           std::to_string(size) + (text ? "/text" : "/every-byte"),
                       t.content, Bytes(header.begin(), header.end()), form == dp::Form::YappC,
                       dp::clean_transfer(t)});
      }
    }
  }
  return all;
}

bool has_line(const std::string& out, std::string_view line) {
  const std::string whole = "\n" + out;
  return whole.find("\n" + std::string(line) + "\n") != std::string::npos;
}

class DamageProcessesTable : public test::TempDirTest {
 protected:
  // The property of a decoding run ("" when it holds): the exact file with
  // "OK !" and status 0, or neither.
  std::string decoding(const std::vector<std::string>& args, const Bytes& capture,
                       const Bytes& file_sent, bool& decoded,
                       const std::optional<Bytes>& also_sent = std::nullopt) {
    clear_dir();
    make_file("YAPP.IN", capture);
    const test::CommandLineResult r = test::vornc(args);
    const bool ok = has_line(r.out, "OK !");
    decoded = ok && r.exit_code == 0;
    if (ok && r.exit_code != 0) return "OK ! with status " + std::to_string(r.exit_code);
    if (!ok && r.exit_code == 0) return "status 0 without OK !";
    if (!ok) return "";
    if (!exists("UP.ZIP")) return "OK ! with no UP.ZIP";
    const Bytes file = read_file("UP.ZIP");
    if (file != file_sent && file != also_sent) {
      const auto parted =
          std::mismatch(file.begin(), file.end(), file_sent.begin(), file_sent.end());
      return "OK ! with a wrong file (" + std::to_string(file.size()) + " bytes for " +
             std::to_string(file_sent.size()) + ", first difference at byte " +
             std::to_string(parted.first - file.begin()) + ")";
    }
    return "";
  }

  // --diagnose's verdict against -m auto's.
  std::string diagnosis(const Bytes& capture, bool auto_decoded) {
    clear_dir();
    make_file("YAPP.IN", capture);
    const test::CommandLineResult r = test::vornc({"--diagnose", "YAPP.IN"});
    const bool yes = has_line(r.out, "Decodes as it is     : yes");
    if (yes != (r.exit_code == 0)) {
      return "says " + std::string(yes ? "yes" : "no") + " with status " +
             std::to_string(r.exit_code);
    }
    if (yes != auto_decoded) {
      return std::string("says ") + (yes ? "yes" : "no") + " where -m auto " +
             (auto_decoded ? "decodes" : "does not");
    }
    return "";
  }
};

TEST_F(DamageProcessesTable, OkOnlyForTheFileThatWasSent) {
  const auto started = std::chrono::steady_clock::now();
  const std::vector<Clean> cleans = clean_captures();
  const std::span<const dp::Process> processes = dp::processes();
  // Each distinct damaged capture of a clean one is run once: many processes
  // leave a capture as it was, and some pairs give what one of them gives.
  std::map<std::pair<size_t, Bytes>, std::vector<std::string>> seen;
  std::set<std::string> failing;
  std::map<std::string, std::string> how;
  size_t rows = 0;
  size_t runs = 0;
  size_t indistinguishable = 0;
  // `lossy_alone`: for a pair of one invertible process and one that is not,
  // the capture the second alone makes. A repair that undoes the first, as
  // it must, reads the transfer the second alone left, which holds as well
  // as that capture does when it still carries a whole transfer of other
  // bytes (a CR turned into a LF in standard packets): no repair can see
  // more than the plain run of that capture sees.
  const auto row = [&](const std::string& damage, size_t clean_index, const Bytes& capture,
                       const Bytes* lossy_alone = nullptr) {
    ++rows;
    const Clean& clean = cleans[clean_index];
    const std::string name = damage + "/" + clean.name;
    auto [at, fresh] = seen.try_emplace({clean_index, capture});
    if (fresh) {
      runs += 3;
      const std::optional<Bytes> carried = carried_file(capture, clean);
      const Bytes& file_sent = carried.value_or(clean.content);
      if (file_sent != clean.content) ++indistinguishable;
      bool auto_decoded = false;
      bool repaired = false;
      at->second = {
          decoding({"-m", "auto", "YAPP.IN"}, capture, file_sent, auto_decoded),
          decoding({"--repair", "YAPP.IN"}, capture, file_sent, repaired,
                   lossy_alone ? carried_file(*lossy_alone, clean) : std::nullopt),
          diagnosis(capture, auto_decoded),
      };
    }
    const char* const run_names[] = {"auto", "repair", "diagnose"};
    for (size_t i = 0; i < 3; ++i) {
      if (at->second[i].empty()) continue;
      const std::string entry = name + " " + run_names[i];
      failing.insert(entry);
      how[entry] = at->second[i];
    }
  };
  for (size_t c = 0; c < cleans.size(); ++c) {
    const Bytes& clean = cleans[c].capture;
    row("clean", c, clean);
    for (const dp::Process& first : processes) {
      const Bytes once = first.apply(clean);
      row(std::string(first.name), c, once);
      for (const dp::Process& second : processes) {
        if (&second == &first) continue;
        const Bytes twice = second.apply(once);
        const std::string name = std::string(first.name) + "," + std::string(second.name);
        if (first.invertible != second.invertible) {
          const Bytes alone = (first.invertible ? second : first).apply(clean);
          row(name, c, twice, &alone);
        } else {
          row(name, c, twice);
        }
      }
    }
  }
  std::string unexpected;
  for (const std::string& entry : failing) {
    if (kKnownFailures.count(entry) == 0) unexpected += "  " + entry + ": " + how[entry] + "\n";
  }
  std::string now_passing;
  for (const std::string& entry : kKnownFailures) {
    if (failing.count(entry) == 0) now_passing += "  \"" + entry + "\",\n";
  }
  EXPECT_EQ(unexpected, "") << "rows that fail and are not known failures";
  EXPECT_EQ(now_passing, "") << "known failures that now pass: take them off the list";
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started);
  std::printf(
      "%zu rows, %zu program runs, %zu captures that carry a whole transfer of other bytes, %zu "
      "known failures, %.1f s\n",
      rows, runs, indistinguishable, kKnownFailures.size(), seconds.count());
  if (std::getenv("VORN_LIST_DAMAGE_FAILURES") != nullptr) {
    for (const std::string& entry : failing)
      std::printf("%s: %s\n", entry.c_str(), how[entry].c_str());
  }
}

// ---- The tokens each process's capture names ----

// The tokens that name each process: a capture it damaged that does not
// decode names one of them and no other. A process that does several
// damages at once (minicom's capture drops CR, NUL and escape sequences) is
// named by any of them; a capture that two processes make byte for byte
// (lf-after-cr of a standard transfer is onlcr with ocrnl of the file with
// its CRs and LFs swapped) by either.
const std::map<std::string_view, std::set<std::string>>& tokens_of_processes() {
  static const std::map<std::string_view, std::set<std::string>> all = {
      {"icrnl", {"cr-to-lf"}},
      {"inlcr", {"lf-to-cr"}},
      {"igncr", {"cr-dropped"}},
      {"istrip", {"high-bit-cleared"}},
      {"ixon", {"xon-xoff-dropped"}},
      {"ff-doubled", {"ff-doubled"}},
      {"onlcr", {"cr-before-lf"}},
      {"onlcr-ocrnl", {"cr-lf-swapped", "lf-after-cr"}},
      {"tab3", {"tabs-expanded"}},
      {"cooked-tty", {"not-binary"}},
      {"telnet-client", {"telnet-text"}},
      {"minicom-capture", {"escapes-dropped", "cr-dropped", "nul-dropped"}},
      {"kermit-text-log", {"escapes-dropped", "cr-dropped", "xon-xoff-dropped"}},
      {"tio-log-strip", {"escapes-dropped", "controls-dropped", "nul-dropped"}},
      {"script", {"cr-before-lf"}},
      {"lf-after-cr", {"lf-after-cr", "cr-lf-swapped"}},
      {"header-late", {"header-late"}},
      {"ends-early", {"ends-early"}},
  };
  return all;
}

// Tokens a process's capture may name besides its own, true of it but not
// its cause: a cooked tty stops reading at a ^D on an empty line, and never
// gives the line its last LF has not ended, so its capture ends inside the
// transfer.
const std::map<std::string_view, std::set<std::string>>& also_true() {
  static const std::map<std::string_view, std::set<std::string>> all = {
      {"cooked-tty", {"ends-early"}},
  };
  return all;
}

// The rows whose capture does not decode and names none of its process's
// tokens, as "PROCESS/FORM/SIZE/CONTENT", because no pattern of their bytes
// tells the damage. A row that names its token is taken off this list.
const std::set<std::string> kUnnamed = {
    // A cooked tty gives no line its LF has not ended: the BBS ends its
    // lines with CR, so the capture stops at the transfer's last LF (or
    // holds nothing), too few bytes to show which it lacks.
    "cooked-tty/standard/0/text",
    "cooked-tty/standard/0/every-byte",
    "cooked-tty/standard/1/text",
    "cooked-tty/standard/1/every-byte",
    "cooked-tty/standard/255/text",
    "cooked-tty/standard/255/every-byte",
    "cooked-tty/standard/256/text",
    "cooked-tty/standard/256/every-byte",
    "cooked-tty/standard/257/text",
    "cooked-tty/standard/257/every-byte",
    "cooked-tty/standard/5000/text",
    "cooked-tty/standard/100000/text",
    "cooked-tty/yappc/0/text",
    "cooked-tty/yappc/0/every-byte",
    "cooked-tty/yappc/1/text",
    "cooked-tty/yappc/1/every-byte",
    "cooked-tty/yappc/255/text",
    "cooked-tty/yappc/255/every-byte",
    "cooked-tty/yappc/256/text",
    "cooked-tty/yappc/256/every-byte",
    "cooked-tty/yappc/257/text",
    "cooked-tty/yappc/257/every-byte",
    "cooked-tty/yappc/5000/text",
    "cooked-tty/yappc/100000/text",
    // A telnet client takes the transfer's 0xFF and the bytes after it as
    // telnet commands, or its standard packets lose as many bytes as they
    // hold line ends only by chance: no sum proves what it took.
    "telnet-client/standard/255/text",
    "telnet-client/standard/255/every-byte",
    "telnet-client/standard/256/every-byte",
    "telnet-client/standard/257/every-byte",
    "telnet-client/standard/5000/every-byte",
    "telnet-client/standard/100000/every-byte",
    "telnet-client/yappc/255/text",
    "telnet-client/yappc/255/every-byte",
    // tio --log-strip of text, or of a transfer too short to hold a byte
    // above 127: the capture is BBS text, and nothing in it shows that
    // control bytes were there.
    "tio-log-strip/standard/0/text",
    "tio-log-strip/standard/0/every-byte",
    "tio-log-strip/standard/1/text",
    "tio-log-strip/standard/1/every-byte",
    "tio-log-strip/standard/256/text",
    "tio-log-strip/standard/257/text",
    "tio-log-strip/yappc/0/text",
    "tio-log-strip/yappc/0/every-byte",
    "tio-log-strip/yappc/1/text",
    "tio-log-strip/yappc/1/every-byte",
    "tio-log-strip/yappc/256/text",
    "tio-log-strip/yappc/257/text",
    // The capture ends inside the first packet, where -m auto cannot tell
    // the form and stops before the damage is read ("reads alike").
    "ends-early/standard/255/text",
    "ends-early/standard/255/every-byte",
    "ends-early/standard/256/text",
    "ends-early/standard/256/every-byte",
    "ends-early/standard/257/text",
    "ends-early/standard/257/every-byte",
};

// The tokens of a run's damage lines ("vornc: YAPP.IN: damage: TOKEN: ...").
std::set<std::string> named_tokens(const std::string& err) {
  std::set<std::string> tokens;
  const std::string mark = "damage: ";
  for (size_t at = err.find(mark); at != std::string::npos; at = err.find(mark, at + 1)) {
    const size_t from = at + mark.size();
    tokens.insert(err.substr(from, err.find(':', from) - from));
  }
  return tokens;
}

TEST_F(DamageProcessesTable, EachProcessNamesItsToken) {
  std::string wrong;
  std::string now_named;
  std::set<std::string> unnamed;
  size_t rows = 0;
  size_t failed = 0;
  const std::vector<Clean> cleans = clean_captures();
  for (const dp::Process& process : dp::processes()) {
    const std::set<std::string>& tokens = tokens_of_processes().at(process.name);
    for (const Clean& clean : cleans) {
      const Bytes capture = process.apply(clean.capture);
      const std::string row = std::string(process.name) + "/" + clean.name;
      ++rows;
      clear_dir();
      make_file("YAPP.IN", capture);
      const test::CommandLineResult r = test::vornc({"-m", "auto", "YAPP.IN"});
      const std::set<std::string> named = named_tokens(r.err);
      const auto also = also_true().find(process.name);
      std::string others;
      for (const std::string& t : named) {
        const bool true_of_it = also != also_true().end() && also->second.count(t) == 1;
        if (tokens.count(t) == 0 && !true_of_it) others += " " + t;
      }
      if (!others.empty()) wrong += "  " + row + " names" + others + "\n";
      if (has_line(r.out, "OK !")) {
        if (!named.empty()) wrong += "  " + row + " decodes and names a damage\n";
        continue;
      }
      ++failed;
      const bool names_it = std::any_of(named.begin(), named.end(),
                                        [&](const std::string& t) { return tokens.count(t) == 1; });
      if (!names_it) unnamed.insert(row);
      if (std::getenv("VORN_LIST_DAMAGE_FAILURES") != nullptr) {
        std::printf("%s%s:\n%s", names_it && others.empty() ? "" : "UNNAMED ", row.c_str(),
                    r.err.c_str());
      }
      if (names_it && kUnnamed.count(row) == 1) now_named += "  \"" + row + "\",\n";
    }
  }
  std::string missing;
  for (const std::string& row : unnamed) {
    if (kUnnamed.count(row) == 0) missing += "  \"" + row + "\",\n";
  }
  EXPECT_EQ(wrong, "") << "rows that name a token of a damage not done";
  EXPECT_EQ(missing, "") << "rows that do not decode and name no token of their process";
  EXPECT_EQ(now_named, "") << "rows that now name their token: take them off the list";
  std::printf("%zu rows, %zu that do not decode, %zu named by none of their tokens\n", rows, failed,
              unnamed.size());
}

}  // namespace
