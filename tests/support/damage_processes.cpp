/*
 * Turns a byte stream into what a given program would leave of it, and builds undamaged transfers
 * to feed in. Most transforms are thin calls to three workers: tty_input and tty_output apply line
 * discipline flags byte by byte, and filtered removes escape sequences plus the bytes a predicate
 * names. The cooked tty and the telnet client have loops of their own because they carry context
 * from byte to byte. processes() binds the transforms to fixed parameters under names. The
 * transforms keep no state between calls and return a new buffer, so they can be chained.
 */
#include "support/damage_processes.h"

#include <algorithm>
#include <array>
#include <random>

#include "yapp/packet.h"

namespace test::damage_processes {
namespace {

constexpr uint8_t kEot = 0x04;
constexpr uint8_t kTab = 0x09;
constexpr uint8_t kLf = 0x0A;
constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kBs = 0x08;
constexpr uint8_t kXon = 0x11;
constexpr uint8_t kXoff = 0x13;
constexpr uint8_t kKill = 0x15;
constexpr uint8_t kLiteralNext = 0x16;
constexpr uint8_t kWordErase = 0x17;
constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kErase = 0x7F;
constexpr uint8_t kIac = 0xFF;

// The telnet commands a client takes out of the stream.
constexpr uint8_t kTelnetSe = 240;
constexpr uint8_t kTelnetSb = 250;
constexpr uint8_t kTelnetWill = 251;
constexpr uint8_t kTelnetDont = 254;

// A canonical line holds at most this many bytes (N_TTY_BUF_SIZE).
constexpr size_t kCanonicalLine = 4096;

// The kernel's ctype: control bytes are 0x00 to 0x1F and 0x7F only; the
// letters of Latin-1 (0xC0 to 0xFF but 0xD7 and 0xF7) count as alphanumeric.
bool kernel_iscntrl(uint8_t c) {
  return c < 0x20 || c == 0x7F;
}
// Written out by hand because the standard isalnum depends on the locale, while word erase must
// treat 0xC0 and above alike everywhere.
bool kernel_isalnum(uint8_t c) {
  if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  return c >= 0xC0 && c != 0xD7 && c != 0xF7;
}

void append(Bytes& out, std::string_view text) {
  out.insert(out.end(), text.begin(), text.end());
}

// The length of the escape sequence at in[i] (an ESC).
size_t escape_length(std::span<const uint8_t> in, size_t i) {
  if (i + 1 >= in.size()) return 1;
  if (in[i + 1] != '[') return 2;
  // ESC [ 3 1 m gives 5. When a byte that fits neither range cuts the sequence short, that byte is
  // not counted, so it stays in the stream.
  size_t j = i + 2;
  while (j < in.size() && in[j] >= 0x20 && in[j] <= 0x3F) ++j;
  if (j < in.size() && in[j] >= 0x40 && in[j] <= 0x7E) ++j;
  return j - i;
}

// The stream with escape sequences and the bytes `dropped` says taken out.
template <typename Dropped>
Bytes filtered(std::span<const uint8_t> in, Dropped dropped) {
  Bytes out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size();) {
    // Escapes are tested before the predicate, so the predicate never sees an ESC or the bytes of
    // its sequence.
    if (in[i] == kEsc) {
      i += escape_length(in, i);
      continue;
    }
    if (!dropped(in[i])) out.push_back(in[i]);
    ++i;
  }
  return out;
}

// The word erase character: alphanumerics and '_' make a word, and the
// bytes after the word's end go with it (the kernel's ALTWERASE).
void erase_word(Bytes& line) {
  // Until a word byte has been seen, separators are erased too: "foo bar  " loses both spaces and
  // "bar", then stops at the space before it and leaves "foo ".
  size_t seen_alnums = 0;
  while (!line.empty()) {
    const uint8_t c = line.back();
    if (kernel_isalnum(c) || c == '_') {
      ++seen_alnums;
    } else if (seen_alnums > 0) {
      break;
    }
    line.pop_back();
  }
}

// Whole lines are added until the size is reached, so the result can run over: 3000 asks for 89
// lines of 34 bytes, 3026 in all.
Bytes bbs_lines(size_t bytes) {
  Bytes text;
  while (text.size() < bytes) append(text, "73 de the BBS, a line of its text\r");
  return text;
}

}  // namespace

Bytes tty_input(std::span<const uint8_t> in, const TtyInput& flags) {
  Bytes out;
  out.reserve(in.size());
  for (uint8_t c : in) {
    // Stripping comes first, so the later tests see the 7-bit value: 0x91 becomes 0x11 and is then
    // dropped by ixon, and 0xFF becomes 0x7F, which parmrk does not double.
    if (flags.istrip) c &= 0x7F;
    if (flags.ixon && (c == kXon || c == kXoff)) continue;
    if (c == kCr) {
      if (flags.igncr) continue;
      if (flags.icrnl) c = kLf;
    } else if (c == kLf && flags.inlcr) {
      c = kCr;
    }
    if (c == kIac && flags.parmrk) out.push_back(c);
    out.push_back(c);
  }
  return out;
}

Bytes tty_output(std::span<const uint8_t> in, const TtyOutput& flags) {
  Bytes out;
  out.reserve(in.size() + in.size() / 8);
  // The column is tracked whatever the flags are, since tab3 needs it to size its spaces.
  size_t column = 0;
  for (const uint8_t c : in) {
    switch (c) {
      case kLf:
        if (flags.onlcr) {
          out.push_back(kCr);
          column = 0;
        }
        out.push_back(kLf);
        break;
      case kCr:
        // Without onlret the LF that stands for the CR leaves the column.
        if (flags.ocrnl) {
          out.push_back(kLf);
        } else {
          out.push_back(kCr);
          column = 0;
        }
        break;
      case kTab: {
        // The distance to the next multiple of 8, from 1 to 8: column 3 gives 5 spaces, and column
        // 8 gives a full 8.
        const size_t spaces = 8 - (column & 7);
        column += spaces;
        if (flags.tab3) {
          out.insert(out.end(), spaces, ' ');
        } else {
          out.push_back(kTab);
        }
        break;
      }
      case kBs:
        if (column > 0) --column;
        out.push_back(c);
        break;
      default:
        // Bytes 0x80 to 0x9F are not control bytes to kernel_iscntrl, so they move the column like
        // printable ones.
        if (!kernel_iscntrl(c)) ++column;
        out.push_back(c);
        break;
    }
  }
  return out;
}

Bytes cooked_tty(std::span<const uint8_t> in) {
  Bytes out;
  Bytes line;
  bool literal_next = false;
  for (const uint8_t c : in) {
    // Room is made before the byte is looked at, so an editing character also costs a full line
    // its last byte, and an LF still fits: the line delivered is then 4096 bytes with the LF.
    if (line.size() >= kCanonicalLine) line.pop_back();
    // The byte after ^V is stored as it is, so a quoted LF does not end the line and a quoted 0x7F
    // erases nothing.
    if (literal_next) {
      literal_next = false;
      line.push_back(c);
      continue;
    }
    switch (c) {
      case kErase:
        if (!line.empty()) line.pop_back();
        break;
      case kKill:
        line.clear();
        break;
      case kWordErase:
        erase_word(line);
        break;
      case kLiteralNext:
        literal_next = true;
        break;
      case kEot:
        // An empty line ended by ^D is the end of file for the reader.
        if (line.empty()) return out;
        // The ^D itself is not delivered, unlike the LF below, which is part of its line.
        out.insert(out.end(), line.begin(), line.end());
        line.clear();
        break;
      case kLf:
        line.push_back(c);
        out.insert(out.end(), line.begin(), line.end());
        line.clear();
        break;
      default:
        line.push_back(c);
        break;
    }
  }
  // Whatever is still in `line` is left out on purpose: a canonical reader gets nothing until the
  // line ends.
  return out;
}

Bytes telnet_client(std::span<const uint8_t> in, bool banner) {
  Bytes out;
  out.reserve(in.size() + 128);
  if (banner)
    append(out, "Trying 44.131.16.2...\nConnected to gb7bbs.\nEscape character is '^]'.\n");
  for (size_t i = 0; i < in.size(); ++i) {
    const uint8_t c = in[i];
    if (c == kIac) {
      // A 0xFF as the last byte has no command to go with it and is dropped; the closing banner
      // line is still added.
      if (i + 1 >= in.size()) break;
      const uint8_t command = in[i + 1];
      if (command == kIac) {
        out.push_back(kIac);
        ++i;
      } else if (command == kTelnetSb) {
        // For FF FA 18 FF F0 the index goes to 18, the loop stops at the second FF, the step after
        // it reaches F0, and the for loop moves past it. Without an end marker the rest of the
        // stream is swallowed.
        i += 2;
        while (i + 1 < in.size() && !(in[i] == kIac && in[i + 1] == kTelnetSe)) ++i;
        ++i;
      } else if (command >= kTelnetWill && command <= kTelnetDont) {
        // Two steps here and one from the for loop skip the three bytes of command and option.
        i += 2;
      } else {
        ++i;
      }
      continue;
    }
    // A CR followed by any other byte, or by nothing, falls through and is kept as it is.
    if (c == kCr && i + 1 < in.size() && (in[i + 1] == 0x00 || in[i + 1] == kLf)) {
      // CR NUL is a true CR; CR LF is the end of a line, printed as LF.
      out.push_back(in[i + 1] == 0x00 ? kCr : kLf);
      ++i;
      continue;
    }
    out.push_back(c);
  }
  if (banner) append(out, "Connection closed by foreign host.\n");
  return out;
}

Bytes ff_doubled(std::span<const uint8_t> in) {
  return tty_input(in, {.parmrk = true});
}

Bytes escapes_dropped(std::span<const uint8_t> in) {
  return filtered(in, [](uint8_t) { return false; });
}

Bytes minicom_capture(std::span<const uint8_t> in) {
  return filtered(in, [](uint8_t c) { return c == kCr || c == 0x00 || c == 0x05 || c == 0x1A; });
}

Bytes kermit_text_log(std::span<const uint8_t> in) {
  return filtered(in, [](uint8_t c) { return c == kCr || c == kXon || c == kXoff; });
}

Bytes tio_log_strip(std::span<const uint8_t> in) {
  return filtered(in, [](uint8_t c) { return kernel_iscntrl(c) && c != kCr && c != kLf; });
}

Bytes script_log(std::span<const uint8_t> in) {
  Bytes out;
  append(out,
         "Script started on 2027-01-05 03:49:37+00:00 [TERM=\"xterm\" TTY=\"/dev/pts/3\" "
         "COLUMNS=\"80\" LINES=\"25\"]\n");
  // Only the session passes through the tty, so the LFs of the header and footer lines stay bare.
  const Bytes session = tty_output(in, {.onlcr = true});
  out.insert(out.end(), session.begin(), session.end());
  append(out, "\nScript done on 2027-01-05 03:52:10+00:00 [COMMAND_EXIT_CODE=\"0\"]\n");
  return out;
}

Bytes lf_after_cr(std::span<const uint8_t> in) {
  Bytes out;
  out.reserve(in.size() + in.size() / 16);
  for (const uint8_t c : in) {
    out.push_back(c);
    if (c == kCr) out.push_back(kLf);
  }
  return out;
}

Bytes header_late(std::span<const uint8_t> in, size_t bytes) {
  Bytes out = bbs_lines(bytes);
  out.insert(out.end(), in.begin(), in.end());
  return out;
}

Bytes ends_early(std::span<const uint8_t> in, size_t keep) {
  // The clamp keeps the end iterator inside the stream when `keep` is larger than it.
  return Bytes(in.begin(), in.begin() + static_cast<ptrdiff_t>(std::min(keep, in.size())));
}

std::span<const Process> processes() {
  // Static storage keeps the returned span, and the pointers find_process hands out, valid for the
  // whole run. Functions with extra parameters are wrapped in lambdas without captures, which
  // convert to the plain Apply pointer; header_late needs one too, as a default argument is not
  // part of a function's type.
  static constexpr std::array<Process, 18> kProcesses = {{
      {"icrnl", false, [](std::span<const uint8_t> in) { return tty_input(in, {.icrnl = true}); }},
      {"inlcr", false, [](std::span<const uint8_t> in) { return tty_input(in, {.inlcr = true}); }},
      {"igncr", false, [](std::span<const uint8_t> in) { return tty_input(in, {.igncr = true}); }},
      {"istrip", false,
       [](std::span<const uint8_t> in) { return tty_input(in, {.istrip = true}); }},
      {"ixon", false, [](std::span<const uint8_t> in) { return tty_input(in, {.ixon = true}); }},
      {"ff-doubled", true, ff_doubled},
      {"onlcr", true, [](std::span<const uint8_t> in) { return tty_output(in, {.onlcr = true}); }},
      {"onlcr-ocrnl", true,
       [](std::span<const uint8_t> in) { return tty_output(in, {.onlcr = true, .ocrnl = true}); }},
      {"tab3", false, [](std::span<const uint8_t> in) { return tty_output(in, {.tab3 = true}); }},
      {"cooked-tty", false, cooked_tty},
      {"telnet-client", false, [](std::span<const uint8_t> in) { return telnet_client(in, true); }},
      {"minicom-capture", false, minicom_capture},
      {"kermit-text-log", false, kermit_text_log},
      {"tio-log-strip", false, tio_log_strip},
      {"script", false, script_log},
      {"lf-after-cr", true, lf_after_cr},
      {"header-late", true, [](std::span<const uint8_t> in) { return header_late(in); }},
      {"ends-early", false,
       [](std::span<const uint8_t> in) { return ends_early(in, in.size() * 2 / 3); }},
  }};
  return kProcesses;
}

const Process* find_process(std::string_view name) {
  for (const Process& p : processes()) {
    if (p.name == name) return &p;
  }
  return nullptr;
}

Bytes clean_transfer(const Transfer& t) {
  namespace packet = yapp::packet;
  Bytes out = bytes_of(t.text_before);
  const std::vector<uint8_t> header =
      packet::make_header(t.name, static_cast<uint32_t>(t.content.size()), t.dos_date_time);
  out.insert(out.end(), header.begin(), header.end());
  // The lower bound matters to the loop below: a block of 0 would never advance `at`.
  const size_t block = std::clamp<size_t>(t.block_size, 1, packet::kMaxData);
  std::array<uint8_t, packet::kMaxYappCDataPacket> frame{};
  // 600 bytes in blocks of 256 make packets of 256, 256 and 88. Empty content makes none, and the
  // end-of-file packet follows the header directly.
  for (size_t at = 0; at < t.content.size(); at += block) {
    const auto data = std::span(t.content).subspan(at, std::min(block, t.content.size() - at));
    const size_t n = t.form == Form::YappC ? packet::make_yappc_data_packet(data, frame)
                                           : packet::make_data_packet(data, frame);
    // `frame` is reused and sized for the largest packet, so only the first n bytes belong to this
    // one.
    out.insert(out.end(), frame.begin(), frame.begin() + static_cast<ptrdiff_t>(n));
  }
  const std::array<uint8_t, 2> end = packet::make_end_of_file();
  out.insert(out.end(), end.begin(), end.end());
  append(out, t.text_after);
  return out;
}

Bytes text_content(size_t n, uint32_t seed) {
  static constexpr std::array<std::string_view, 8> kWords = {"73",  "de",      "G4XYZ", "the",
                                                             "net", "tonight", "on",    "145.300"};
  // The generator's sequence is fixed by the standard and reduced with plain %, not a library
  // distribution, so a seed gives the same text on every platform.
  std::mt19937 random(seed);
  Bytes out;
  out.reserve(n + 16);
  while (out.size() < n) {
    const size_t words = 2 + random() % 6;
    for (size_t w = 0; w < words; ++w) {
      if (w > 0) out.push_back(random() % 3 == 0 ? kTab : ' ');
      append(out, kWords[random() % kWords.size()]);
    }
    append(out, "\r\n");
  }
  // The last line usually runs past n, so the cut can fall inside a word or between CR and LF.
  out.resize(n);
  return out;
}

Bytes every_byte_content(size_t n, uint32_t seed) {
  Bytes out = sample_data(n, seed);
  // The first 256 bytes are overwritten with 0, 1, 2 and so on; a shorter buffer gets only the
  // values below n.
  for (size_t i = 0; i < std::min<size_t>(n, 256); ++i) out[i] = static_cast<uint8_t>(i);
  return out;
}

}  // namespace test::damage_processes
