#include "decoder/damage_analysis.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <span>

#include "platform/files/dosfs.h"
#include "yapp/packet.h"

namespace decoder::damage {

namespace {

namespace dosfs = platform::dosfs;
namespace packet = yapp::packet;
using capture_scan::Form;

constexpr uint8_t kXon = 0x11;
constexpr uint8_t kXoff = 0x13;
constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kTab = 0x09;
// The bytes a cooked tty takes as line editing.
constexpr std::array<uint8_t, 5> kLineEditing = {0x04, 0x15, 0x16, 0x17, 0x7F};

// What the tests at a break look at: the packet before the break, the one
// that broke, and what a longer length would have taken in.
constexpr size_t kAroundBytes = 3 * packet::kMaxYappCDataPacket + 8;
// The most bytes a dropping damage is taken to have removed from one packet.
constexpr size_t kMostDropped = 16;
// A break after fewer columns is no terminal's line width.
constexpr size_t kFewestColumns = 16;

// The view read as the decoder reads a capture, but with the header taken
// wherever it stands.
struct Check {
  enum class End : uint8_t { NoHeader, Broken, EndedEarly, Ok };
  End end = End::NoHeader;
  std::optional<Header> header;
  uint64_t soh = 0;
  bool late = false;  // the header and the byte after it lie beyond the bytes searched
  std::optional<Form> form;
  int64_t packets = 0;  // complete packets that check
  int64_t data = 0;
  uint64_t view_size = 0;  // EndedEarly: where the view ended
  // Broken: the bytes from the packet before the break on, and where the
  // packet that broke starts in them.
  std::vector<uint8_t> around;
  size_t broke_at = 0;
  bool around_ends_view = false;
  bool checksum_failed = false;
  // Ok, but what follows the packet that reached the count is neither the
  // end-of-file packet nor the view's end: `around` holds it as a break.
  bool nothing_after = true;
  uint64_t transfer_end = 0;  // Ok: the view's offset after the end-of-file packet
};

int rank(Check::End end) {
  return static_cast<int>(end);
}

void note_break(Check& check, Cursor& cursor) {
  check.end = Check::End::Broken;
  const std::span<const uint8_t> kept = cursor.kept(kAroundBytes);
  check.around.assign(kept.begin(), kept.end());
  check.broke_at = static_cast<size_t>(cursor.offset() - cursor.kept_offset());
  check.around_ends_view = cursor.at_view_end(kAroundBytes);
}

// Whether the last bytes of a view, read as a packet that the view's end
// cuts short, hold an end-of-file packet followed by text alone: the
// transfer ended inside them (its packets framed otherwise), and the
// capture did not end inside it.
bool transfer_ends_in(std::span<const uint8_t> bytes) {
  for (size_t i = bytes.size(); i-- > 1;) {
    if (bytes[i - 1] == packet::kEtx && bytes[i] == packet::kEndOfFileSecond) return true;
    const uint8_t b = bytes[i];
    if (b < 0x20 && b != kCr && b != kLf && b != '\t') return false;
  }
  return false;
}

// One data packet checked; false when the reading ended there.
bool read_packet(Check& check, Cursor& cursor, Mode form) {
  const size_t at_hand = cursor.ensure(packet::kMaxYappCDataPacket);
  const uint8_t* p = cursor.data();
  if (at_hand == 0 || (at_hand == 1 && p[0] == packet::kStx)) {
    check.end = Check::End::EndedEarly;
    check.view_size = cursor.offset() + at_hand;
    return false;
  }
  if (p[0] != packet::kStx) {
    note_break(check, cursor);
    return false;
  }
  const size_t n = p[1] == 0 ? packet::kMaxData : p[1];
  const size_t length = 2 + n + checksum_bytes(form);
  if (at_hand < length && transfer_ends_in(std::span(p, at_hand))) {
    note_break(check, cursor);
    return false;
  }
  if (at_hand < length) {
    check.end = Check::End::EndedEarly;
    check.view_size = cursor.offset() + at_hand;
    return false;
  }
  if (has_checksums(form) && packet::yappc_checksum(std::span(p + 2, n)) != p[2 + n]) {
    check.checksum_failed = true;
    note_break(check, cursor);
    return false;
  }
  check.data += static_cast<int64_t>(n);
  ++check.packets;
  cursor.keep();
  cursor.advance(length);
  return true;
}

Check check_view(dosfs::File& file, Buffers& buffers, const View& view, Mode form,
                 int64_t saved = 0) {
  file.rewind();
  ViewReader reader(file, view, buffers);
  Cursor cursor(reader, buffers.window());
  Check check;
  check.header = next_header(cursor);
  if (!check.header) return check;
  check.soh = cursor.offset();
  check.late = check.soh + check.header->header_size >= kHeaderSearchBytes;
  cursor.advance(check.header->header_size);
  cursor.keep();
  // One byte more than the window: whether the view ends with it.
  const size_t at_hand = cursor.ensure(capture_scan::kWindowBytes + 1);
  const size_t window = std::min(at_hand, capture_scan::kWindowBytes);
  check.form = capture_scan::read_forms(std::span(cursor.data(), window),
                                        check.header->announced_length, at_hand == window);
  // A join goes on from the saved part's bytes.
  check.data = saved;
  if (check.header->empty_file) {
    check.form = Form::Standard;
    check.end = Check::End::Ok;
    check.transfer_end = cursor.offset() + 2;
    return check;
  }
  do {
    if (!read_packet(check, cursor, form)) return check;
  } while (check.data < check.header->announced_length);
  // Packets that carry more than the header announces go past its count:
  // the transfer breaks at the last one.
  if (check.data > check.header->announced_length) {
    check.end = Check::End::Broken;
    const std::span<const uint8_t> kept = cursor.kept(kAroundBytes);
    check.around.assign(kept.begin(), kept.end());
    check.broke_at = 0;
    check.around_ends_view = cursor.at_view_end(kAroundBytes);
    --check.packets;
    return check;
  }
  // The end-of-file packet whole, or the view's end: an ETX alone at the
  // end ends no transfer.
  const size_t after = cursor.ensure(2);
  const uint8_t* p = cursor.data();
  if (after > 0 && !(after == 2 && p[0] == packet::kEtx && p[1] == packet::kEndOfFileSecond)) {
    note_break(check, cursor);
    check.nothing_after = false;
  }
  check.transfer_end = cursor.offset() + after;
  check.end = Check::End::Ok;
  return check;
}

// What the bytes of the capture as it is show, in one pass.
struct Stats {
  std::array<uint64_t, 256> counts{};
  uint64_t size = 0;
  bool cr_then_lf = true;         // every CR is followed by a LF
  bool lf_after_cr = true;        // every LF follows a CR
  size_t longest = 0;             // the longest run of bytes without CR or LF
  uint64_t at_longest = 0;        // runs of that length ended by a line end
  uint64_t at_longest_by_lf = 0;  // of them, ended by a LF
  uint64_t cr_lfs = 0;            // CR LF pairs
  uint64_t cr_nuls = 0;           // CR NUL pairs
  uint64_t ff_pairs = 0;          // pairs of 0xFF, each run of them counted in pairs
  bool ff_runs_even = true;       // every run of 0xFF bytes is of an even length
  uint64_t eof_end = 0;           // after the last end-of-file packet; 0 for none
};

// A run of bytes without CR or LF ends at `b`, a line end.
void end_run(Stats& stats, uint64_t run, uint8_t b) {
  if (run > stats.longest) {
    stats.longest = run;
    stats.at_longest = 0;
    stats.at_longest_by_lf = 0;
  }
  if (run == stats.longest && run > 0) {
    ++stats.at_longest;
    if (b == kLf) ++stats.at_longest_by_lf;
  }
}

// One pass over the bytes of the capture from `from` to `to`, counting every
// byte; the line ends, which are few, are looked at one by one.
Stats read_stats(dosfs::File& file, std::span<uint8_t> block, uint64_t from = 0,
                 uint64_t to = UINT64_MAX) {
  Stats stats;
  file.rewind();
  bool cr_before = false;   // the byte before was a CR
  bool etx_before = false;  // ... an ETX
  bool first = true;
  uint64_t run_start = 0;
  uint64_t ff_run = 0;  // the 0xFF bytes before this one
  uint64_t base = 0;    // the capture's offset of the block
  for (size_t got; (got = file.read_block(block)) > 0; base += got) {
    if (base + got <= from) continue;
    const auto lo = static_cast<size_t>(from > base ? from - base : 0);
    const auto hi = static_cast<size_t>(std::min<uint64_t>(got, to > base ? to - base : 0));
    for (size_t i = lo; i < hi; ++i) {
      const uint8_t b = block[i];
      const uint64_t at = stats.size++;
      ++stats.counts[b];
      if (cr_before) {
        if (b == kLf) {
          ++stats.cr_lfs;
        } else {
          stats.cr_then_lf = false;
          if (b == 0) ++stats.cr_nuls;
        }
      }
      if (etx_before && b == packet::kEndOfFileSecond) stats.eof_end = from + at + 1;
      etx_before = b == packet::kEtx;
      if (b == 0xFF) {
        ++ff_run;
        cr_before = false;
        first = false;
        continue;
      }
      if (ff_run > 0) {
        stats.ff_pairs += ff_run / 2;
        if (ff_run % 2 != 0) stats.ff_runs_even = false;
        ff_run = 0;
      }
      if (b == kLf && (first || !cr_before)) stats.lf_after_cr = false;
      cr_before = b == kCr;
      first = false;
      if (b != kCr && b != kLf) continue;
      end_run(stats, at - run_start, b);
      run_start = at + 1;
    }
    if (hi < got) break;
  }
  if (cr_before) stats.cr_then_lf = false;
  stats.ff_pairs += ff_run / 2;
  if (ff_run % 2 != 0) stats.ff_runs_even = false;
  if (stats.size - run_start > stats.longest) {
    stats.longest = static_cast<size_t>(stats.size - run_start);
    stats.at_longest = 0;
  }
  if (stats.counts[kCr] == 0) stats.cr_then_lf = false;
  if (stats.counts[kLf] == 0) stats.lf_after_cr = false;
  return stats;
}

// The capture's line ends as its transfer shows them: from the header's SOH
// to the last end-of-file packet. A terminal's or the BBS's own text around
// the transfer (script's LF-ended lines) may hide the pattern of the
// damage the transfer went through.
Stats transfer_line_ends(const Stats& stats, dosfs::File& file, std::span<uint8_t> block,
                         uint64_t soh) {
  const uint64_t end = stats.eof_end > soh ? stats.eof_end : stats.size;
  if (soh == 0 && end == stats.size) return stats;
  Stats lines = stats;
  const Stats transfer = read_stats(file, block, soh, end);
  lines.cr_then_lf = transfer.cr_then_lf;
  lines.lf_after_cr = transfer.lf_after_cr;
  lines.longest = transfer.longest;
  lines.at_longest = transfer.at_longest;
  lines.at_longest_by_lf = transfer.at_longest_by_lf;
  lines.cr_lfs = transfer.cr_lfs;
  lines.cr_nuls = transfer.cr_nuls;
  lines.ff_pairs = transfer.ff_pairs;
  lines.ff_runs_even = transfer.ff_runs_even;
  return lines;
}

bool holds_none(const Stats& stats, std::initializer_list<uint8_t> values) {
  return std::all_of(values.begin(), values.end(), [&](uint8_t v) { return stats.counts[v] == 0; });
}

bool holds_no_high_byte(const Stats& stats) {
  return std::all_of(stats.counts.begin() + 128, stats.counts.end(),
                     [](uint64_t n) { return n == 0; });
}

// Whether a packet boundary stands at `at` in the bytes of a break: an STX,
// the end-of-file packet, or the end of the view.
bool boundary_at(const Check& check, size_t at) {
  const std::vector<uint8_t>& a = check.around;
  if (at < a.size() && a[at] == packet::kStx) return true;
  if (at + 1 < a.size() && a[at] == packet::kEtx && a[at + 1] == packet::kEndOfFileSecond) {
    return true;
  }
  return at == a.size() && check.around_ends_view;
}

// The packets the tests at a break look at, by their offset in `around`: in
// YappC the one that failed its checksum or framing; in standard YAPP also
// the one before, whose wrong length put the break behind it.
std::vector<size_t> packets_to_test(const Check& check, Mode form) {
  std::vector<size_t> starts;
  if (!has_checksums(form) && check.broke_at > 0) starts.push_back(0);
  if (check.broke_at + 1 < check.around.size() && check.around[check.broke_at] == packet::kStx) {
    starts.push_back(check.broke_at);
  }
  return starts;
}

size_t length_of(uint8_t length_byte) {
  return length_byte == 0 ? packet::kMaxData : length_byte;
}

uint8_t sum_of(std::span<const uint8_t> bytes) {
  unsigned sum = 0;
  for (uint8_t b : bytes) sum += b;
  return static_cast<uint8_t>(sum);
}

// A packet at `start` that lost 1 to kMostDropped bytes: the framing goes
// on that many bytes early, and `fits` (the bytes left of its data, the
// number lost, its checksum where it stands) tells whether the bytes a
// damage drops explain it: in YappC its checksum then holds with them added
// back, or was itself among them (no checksum given). The number of bytes
// lost, or 0.
template <typename Fits>
size_t short_packet(const Check& check, size_t start, Mode form, Fits fits) {
  const std::vector<uint8_t>& a = check.around;
  const size_t n = length_of(a[start + 1]);
  for (size_t d = 1; d <= kMostDropped && d < n; ++d) {
    const size_t end = start + 2 + n + checksum_bytes(form) - d;
    if (!boundary_at(check, end) || end > a.size()) continue;
    const auto bytes = std::span<const uint8_t>(a).subspan(start + 2, end - (start + 2));
    if (!has_checksums(form)) {
      if (fits(bytes, d, std::optional<uint8_t>())) return d;
      continue;
    }
    if (fits(bytes.first(bytes.size() - 1), d, std::optional<uint8_t>(bytes.back()))) return d;
    if (fits(bytes, d, std::optional<uint8_t>())) return d;
  }
  return 0;
}

// The test of short_packet for a damage that drops every byte of one or two
// values (`lost`): the checksum holds with d of them added back, or was one
// of them with d - 1 added back. Without checksums, `unchecked` tells.
template <typename Unchecked>
auto values_dropped(std::initializer_list<uint8_t> lost, Mode form, Unchecked unchecked) {
  const uint8_t first = *lost.begin();
  const uint8_t second = *(lost.end() - 1);
  return [=](std::span<const uint8_t> data, size_t d, std::optional<uint8_t> stored) {
    if (!has_checksums(form)) return unchecked(data, d);
    const uint8_t present = sum_of(data);
    if (stored) {
      for (size_t k = 0; k <= d; ++k) {
        if (static_cast<uint8_t>(present + first * k + second * (d - k)) == *stored) return true;
      }
      return false;
    }
    for (const uint8_t checksum : {first, second}) {
      for (size_t k = 0; k < d; ++k) {
        if (static_cast<uint8_t>(present + first * k + second * (d - 1 - k)) == checksum) {
          return true;
        }
      }
    }
    return false;
  };
}

std::string packet_number(const Check& check, size_t start) {
  const int64_t number = check.packets + (start == check.broke_at ? 1 : 0);
  return std::to_string(number);
}

// high-bit-cleared at a break: no byte above 127 in the capture, and the
// packet's checksum differs from its sum in the 8th bit only, or its length
// with the 8th bit set frames it.
std::optional<std::string> high_bit_at(const Check& check, Mode form) {
  for (size_t start : packets_to_test(check, form)) {
    const std::vector<uint8_t>& a = check.around;
    const uint8_t length_byte = a[start + 1];
    const size_t n = length_of(length_byte);
    if (start == check.broke_at && check.checksum_failed &&
        (packet::yappc_checksum(std::span(a).subspan(start + 2, n)) ^ a[start + 2 + n]) == 0x80) {
      return "packet " + packet_number(check, start) + "'s checksum is off by 128";
    }
    if (length_byte != 0 && length_byte < 0x80 &&
        boundary_at(check, start + 2 + (length_byte | 0x80u) + checksum_bytes(form))) {
      return "packet " + packet_number(check, start) + " frames with its length + 128";
    }
  }
  return std::nullopt;
}

template <typename Fits>
std::optional<std::string> short_packet_at(const Check& check, Mode form, Fits fits) {
  for (size_t start : packets_to_test(check, form)) {
    if (start != check.broke_at && has_checksums(form)) continue;
    if (const size_t d = short_packet(check, start, form, fits)) {
      return "packet " + packet_number(check, start) + " is " + std::to_string(d) +
             (d == 1 ? " byte" : " bytes") + " short";
    }
  }
  return std::nullopt;
}

size_t count_of(std::span<const uint8_t> bytes, uint8_t value) {
  return static_cast<size_t>(std::count(bytes.begin(), bytes.end(), value));
}

// A capture whose bytes take at least this many of the 256 values holds a
// binary transfer: a byte value it lacks was taken out on the way.
constexpr size_t kBinaryValues = 240;

bool binary_transfer(const Stats& stats) {
  const auto values =
      std::count_if(stats.counts.begin(), stats.counts.end(), [](uint64_t n) { return n > 0; });
  return static_cast<size_t>(values) >= kBinaryValues;
}

// A byte `from` turned into `to` everywhere, at a break, for a capture
// without `from`: the packet's length byte `to` frames as `from`, or its
// YappC checksum holds with `from` in place of some of its `to`s (the
// checksum itself perhaps turned).
std::optional<std::string> turned_at(const Check& check, Mode form, uint8_t from, uint8_t to) {
  const std::vector<uint8_t>& a = check.around;
  const std::string names = from == kCr ? "CR for LF" : "LF for CR";
  for (size_t start : packets_to_test(check, form)) {
    const size_t n = length_of(a[start + 1]);
    if (a[start + 1] == to && boundary_at(check, start + 2 + from + checksum_bytes(form))) {
      return "packet " + packet_number(check, start) + " frames with its length " +
             (to == kLf ? "LF as CR" : "CR as LF");
    }
    if (start == check.broke_at && check.checksum_failed) {
      const auto data = std::span(a).subspan(start + 2, n);
      const uint8_t sum = packet::yappc_checksum(data);
      const uint8_t stored = a[start + 2 + n];
      const size_t tos = count_of(data, to);
      for (size_t j = 0; j <= tos; ++j) {
        const auto turned = static_cast<uint8_t>(sum + (from - to) * j);
        if ((j > 0 && turned == stored) || (stored == to && turned == from)) {
          return "packet " + packet_number(check, start) + " checks with " + names;
        }
      }
    }
  }
  return std::nullopt;
}

// cr-dropped at a break, for a capture without a CR: a packet short by
// CRs, proved by its YappC checksum; without checksums, short by as many
// bytes as it holds LFs (each line end lost its CR), or in a binary
// transfer.
std::optional<std::string> cr_dropped_at(const Check& check, Mode form, const Stats& stats) {
  const bool binary = binary_transfer(stats);
  return short_packet_at(check, form,
                         values_dropped({kCr}, form, [&](std::span<const uint8_t> data, size_t d) {
                           return binary || count_of(data, kLf) == d;
                         }));
}

// xon-xoff-dropped at a break, for a capture without 0x11 and 0x13: a
// packet short by them, proved by its YappC checksum; without checksums
// only in a binary transfer, which would hold them.
std::optional<std::string> xon_xoff_at(const Check& check, Mode form, const Stats& stats) {
  const bool binary = binary_transfer(stats);
  return short_packet_at(check, form,
                         values_dropped({kXon, kXoff}, form,
                                        [&](std::span<const uint8_t>, size_t) { return binary; }));
}

// telnet-text at a break, for a transfer without CR LF and CR NUL: a packet
// short by the CR of some of its LFs and the NUL after some of its CRs, its
// YappC checksum holding with the CRs added back; without checksums short
// by all its LFs' CRs (and NULs after some CRs).
std::optional<std::string> telnet_text_at(const Check& check, Mode form) {
  return short_packet_at(
      check, form, [&](std::span<const uint8_t> data, size_t d, std::optional<uint8_t> stored) {
        const size_t lfs = count_of(data, kLf);
        const size_t crs = count_of(data, kCr);
        if (!has_checksums(form)) return lfs > 0 && d >= lfs && d - lfs <= crs;
        if (!stored) return false;
        const uint8_t present = sum_of(data);
        for (size_t k = 0; k <= std::min(d, lfs); ++k) {
          if (d - k <= crs && static_cast<uint8_t>(present + kCr * k) == *stored) return true;
        }
        return false;
      });
}

// tabs-expanded at a break, for a capture without a tab: a packet long by
// the spaces its tabs became (a tab of one space adds none), its YappC
// checksum holding with some of them read as tabs again; without checksums
// long by some bytes, with a run of spaces in it.
std::optional<std::string> tabs_expanded_at(const Check& check, Mode form) {
  const std::vector<uint8_t>& a = check.around;
  constexpr size_t kMostLonger = 7 * kMostDropped;
  for (size_t start : packets_to_test(check, form)) {
    if (start != check.broke_at && has_checksums(form)) continue;
    const size_t n = length_of(a[start + 1]);
    for (size_t e = has_checksums(form) ? 0 : 1; e <= kMostLonger; ++e) {
      const size_t end = start + 2 + n + checksum_bytes(form) + e;
      if (end > a.size()) break;
      if (!boundary_at(check, end)) continue;
      const auto data = std::span<const uint8_t>(a).subspan(start + 2, n + e);
      const size_t spaces = count_of(data, ' ');
      if (spaces < e + 1) continue;
      const std::string longer = "packet " + packet_number(check, start) + " is " +
                                 std::to_string(e) + (e == 1 ? " byte" : " bytes") + " long";
      if (!has_checksums(form)) {
        const auto pair = std::adjacent_find(
            data.begin(), data.end(), [](uint8_t x, uint8_t y) { return x == ' ' && y == ' '; });
        if (pair != data.end()) return longer;
        continue;
      }
      const uint8_t present = sum_of(data);
      for (size_t tabs = 1; tabs <= std::min(kMostDropped, spaces - e); ++tabs) {
        if (static_cast<uint8_t>(present - 32 * e - 23 * tabs) == a[end - 1]) {
          return e == 0 ? "packet " + packet_number(check, start) + " checks with tabs for spaces"
                        : longer;
        }
      }
    }
  }
  return std::nullopt;
}

// What the capture lacks of the bytes a capture of what a terminal shows
// drops, where its transfer is binary and would hold them: no ESC, and
// neither CR, NUL, ^E nor ^Z (minicom's capture) or neither CR, 0x11 nor
// 0x13 (C-Kermit's text session log). Its words, or nothing.
std::optional<std::string> escapes_dropped(const Stats& stats) {
  if (!binary_transfer(stats) || !holds_none(stats, {kEsc})) return std::nullopt;
  if (holds_none(stats, {kCr, packet::kNul, 0x05, 0x1A})) {
    return "no ESC, CR, NUL, ^E or ^Z in a binary transfer (minicom's capture)";
  }
  if (holds_none(stats, {kCr, kXon, kXoff})) {
    return "no ESC, CR, 0x11 or 0x13 in a binary transfer (C-Kermit's text log)";
  }
  return std::nullopt;
}

// Whether the capture all but lacks what a cooked tty takes as line
// editing, where its transfer is binary and would hold them as often as any
// other byte: ^D (which ends the reading on an empty line, else pushes the
// line), erase (0x7F), kill (^U), literal next (^V) and word erase (^W).
// Each stands only where a ^V kept it: fewer than an eighth as often as a
// byte value on the average.
bool not_binary(const Stats& stats) {
  if (!binary_transfer(stats)) return false;
  return std::all_of(kLineEditing.begin(), kLineEditing.end(),
                     [&](uint8_t b) { return stats.counts[b] * 256 * 8 <= stats.size; });
}

// The kinds told by the bytes the capture lacks, wherever its decoding
// stops; nothing when it lacks none of them.
std::optional<Finding> lacking_bytes(const Stats& stats) {
  if (auto shows = escapes_dropped(stats)) return Finding{Kind::EscapesDropped, *shows};
  if (not_binary(stats)) return Finding{Kind::NotBinary, std::string(info(Kind::NotBinary).shows)};
  return std::nullopt;
}

// An SOH whose header, with its NULs, would be followed by the first data
// packet: the bytes after its length byte run printable up to an STX (or
// the end-of-file packet) two or three bytes early, ending in a digit.
bool header_without_nuls(std::span<const uint8_t> bytes) {
  if (bytes.size() < 4) return false;
  const size_t length = bytes[1];
  for (size_t nuls : {2u, 3u}) {
    if (length < nuls + 2) continue;
    const size_t stx = 2 + length - nuls;
    if (stx + 1 >= bytes.size()) continue;
    const bool printable = std::all_of(bytes.begin() + 2, bytes.begin() + static_cast<long>(stx),
                                       [](uint8_t b) { return b >= 0x20; });
    const uint8_t last = bytes[stx - 1];
    const bool next = bytes[stx] == packet::kStx ||
                      (bytes[stx] == packet::kEtx && bytes[stx + 1] == packet::kEndOfFileSecond);
    if (printable && next && std::isxdigit(last)) return true;
  }
  return false;
}

// A header whose length byte `to` was `from`.
template <uint8_t From, uint8_t To>
bool header_with_turned_length(std::span<const uint8_t> bytes) {
  if (bytes.size() < 2 || bytes[1] != To) return false;
  std::vector<uint8_t> mended(bytes.begin(), bytes.end());
  mended[1] = From;
  return header_at(mended).has_value();
}

// A header whose length byte, a tab, became 1 to 8 spaces.
bool header_with_spaced_length(std::span<const uint8_t> bytes) {
  size_t spaces = 0;
  while (spaces < 8 && 1 + spaces < bytes.size() && bytes[1 + spaces] == ' ') ++spaces;
  for (size_t k = 1; k <= spaces; ++k) {
    std::vector<uint8_t> mended = {bytes[0], kTab};
    mended.insert(mended.end(), bytes.begin() + static_cast<long>(1 + k), bytes.end());
    if (header_at(mended).has_value()) return true;
  }
  return false;
}

// An SOH at the capture's end whose header the end cuts short, or follows
// with no byte after it: the bytes after its length byte are ones a header
// holds (printable, and at most its three NULs), no more than the length
// byte gives.
bool header_cut_short(std::span<const uint8_t> bytes) {
  if (bytes.size() >= kHeaderWindow) return false;
  if (bytes.size() >= 2 && bytes.size() > 2u + bytes[1]) return false;
  const auto rest = bytes.size() < 2 ? bytes.last(0) : bytes.subspan(2);
  return count_of(rest, packet::kNul) <= 3 &&
         std::all_of(rest.begin(), rest.end(), [](uint8_t b) { return b == 0 || b >= 0x20; });
}

// Whether some SOH of the capture passes `test` on the bytes from it on.
template <typename Test>
bool some_soh(dosfs::File& file, Buffers& buffers, Test test) {
  file.rewind();
  ViewReader reader(file, View{}, buffers);
  Cursor cursor(reader, buffers.window());
  return next_soh(cursor, test);
}

// Whether the capture ends inside a header: an SOH that is not the second
// byte of an end-of-file packet passes header_cut_short.
bool header_cut_at_end(dosfs::File& file, Buffers& buffers, const Stats& stats) {
  file.rewind();
  ViewReader reader(file, View{}, buffers);
  Cursor cursor(reader, buffers.window());
  while (next_soh(cursor, header_cut_short)) {
    if (cursor.offset() + 1 != stats.eof_end) return true;
    cursor.advance(1);
  }
  return false;
}

std::string hex_byte(uint8_t b) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  return std::string("0x") + kDigits[b >> 4] + kDigits[b & 15];
}

// A finding whose line tells what the capture shows in its own words, or in
// the table's.
Finding finding(Kind kind, std::string shows) {
  return Finding{kind, std::move(shows)};
}
Finding finding(Kind kind) {
  return Finding{kind, std::string(info(kind).shows)};
}

// The damages that leave no view to undo, tested where the capture as it is
// breaks.
void name_lasting_damage(Analysis& analysis, dosfs::File& file, Buffers& buffers,
                         const Stats& stats, const Stats& in_transfer,
                         const std::vector<std::pair<Check, Mode>>& raw) {
  bool no_header = true;
  for (const auto& [check, form] : raw) {
    if (check.end != Check::End::NoHeader) no_header = false;
  }
  auto& found = analysis.findings;
  if (no_header) {
    bool controls = true;
    for (int b = 0; b < 0x20; ++b) {
      if (b != kCr && b != kLf && stats.counts[b] != 0) controls = false;
    }
    const bool binary = !holds_no_high_byte(stats) || stats.counts[0x7F] != 0;
    if (controls && binary) {
      found.push_back(finding(Kind::ControlsDropped));
      return;
    }
    if (auto lacking = lacking_bytes(stats)) {
      found.push_back(*lacking);
      return;
    }
    if (header_cut_at_end(file, buffers, stats)) {
      found.push_back(finding(Kind::EndsEarly, "the capture ends at byte " +
                                                   std::to_string(stats.size) +
                                                   ", before the header's first packet"));
      return;
    }
    if (holds_none(stats, {packet::kNul}) && some_soh(file, buffers, header_without_nuls)) {
      found.push_back(finding(Kind::NulDropped));
    }
    if (holds_none(stats, {kCr}) && some_soh(file, buffers, header_with_turned_length<kCr, kLf>)) {
      found.push_back(finding(Kind::CrToLf, "no CR, and the header's length LF frames it as CR"));
    }
    if (holds_none(stats, {kLf}) && some_soh(file, buffers, header_with_turned_length<kLf, kCr>)) {
      found.push_back(finding(Kind::LfToCr, "no LF, and the header's length CR frames it as LF"));
    }
    if (holds_none(stats, {kTab}) && some_soh(file, buffers, header_with_spaced_length)) {
      found.push_back(
          finding(Kind::TabsExpanded, "no tab, and the header's length, a tab, became spaces"));
    }
    return;
  }
  if (auto lacking = lacking_bytes(stats)) {
    found.push_back(*lacking);
    return;
  }
  for (const auto& [check, form] : raw) {
    if (check.end != Check::End::Broken && check.nothing_after) continue;
    if (holds_no_high_byte(stats)) {
      if (auto why = high_bit_at(check, form)) {
        found.push_back(finding(Kind::HighBitCleared, "no byte above 127, yet " + *why));
        return;
      }
    }
    if (holds_none(stats, {kXon, kXoff})) {
      if (auto why = xon_xoff_at(check, form, stats)) {
        found.push_back(finding(Kind::XonXoffDropped, "no " + hex_byte(kXon) + " or " +
                                                          hex_byte(kXoff) + ", and " + *why));
        return;
      }
    }
    if (holds_none(stats, {kCr})) {
      if (auto why = turned_at(check, form, kCr, kLf)) {
        found.push_back(finding(Kind::CrToLf, "no CR, and " + *why));
        return;
      }
      if (auto why = cr_dropped_at(check, form, stats)) {
        found.push_back(finding(Kind::CrDropped, "no CR, and " + *why));
        return;
      }
    }
    if (holds_none(stats, {kLf})) {
      if (auto why = turned_at(check, form, kLf, kCr)) {
        found.push_back(finding(Kind::LfToCr, "no LF, and " + *why));
        return;
      }
    }
    if (in_transfer.cr_lfs == 0 && in_transfer.cr_nuls == 0 && stats.counts[kCr] > 0) {
      if (auto why = telnet_text_at(check, form)) {
        found.push_back(finding(Kind::TelnetText, "no CR LF nor CR NUL in the transfer, and " +
                                                      *why + " (telnet without binary mode)"));
        return;
      }
    }
    if (holds_none(stats, {kTab})) {
      if (auto why = tabs_expanded_at(check, form)) {
        found.push_back(finding(Kind::TabsExpanded, "no tab, and " + *why + " (tty tab3)"));
        return;
      }
    }
  }
}

// The forms a capture is read in for the mode asked: both for auto, YappC
// first; a join is read as YappC.
std::vector<Mode> forms_of(Mode mode) {
  if (mode == Mode::Standard) return {Mode::Standard};
  if (mode == Mode::Auto) return {Mode::YappC, Mode::Standard};
  return {Mode::YappC};
}

// The scan's verdict that shows the form `form`.
Form scan_form(Mode form) {
  return has_checksums(form) ? Form::YappC : Form::Standard;
}

// The form an auto run reads a transfer in, as it chooses: an empty file's
// is standard, a dated header's YappC (senders date only YappC headers),
// else the one the framing of its first packets shows; nothing when the
// framing shows neither or both.
std::optional<Mode> auto_form(const Check& check) {
  if (!check.header) return std::nullopt;
  if (check.header->empty_file) return Mode::Standard;
  if (check.header->date) return Mode::YappC;
  if (check.form == Form::YappC) return Mode::YappC;
  if (check.form == Form::Standard) return Mode::Standard;
  return std::nullopt;
}

// The reading ends as a transfer ends: the count met, and the end-of-file
// packet or the view's end right there.
bool holds(const Check& check) {
  return check.end == Check::End::Ok && check.nothing_after;
}

// Whether the plain run of the mode gives "OK !" on this reading.
bool decodes(const Check& check, Mode mode, Mode form) {
  if (!holds(check) || check.late) return false;
  return mode != Mode::Auto || auto_form(check) == form;
}

// Whether a reading in the form `form` is one an auto run may take: a dated
// header's in YappC alone, else one the framing of the packets' start shows
// (or shows alike in both).
bool form_fits(const Check& check, Mode mode, Mode form) {
  if (mode != Mode::Auto || !check.header || check.header->empty_file) return true;
  if (check.header->date) return has_checksums(form);
  return check.form == Form::Alike || check.form == scan_form(form);
}

// How far a reading got; one in a form its framing does not show got no
// further than a break.
int rank_in(const Check& check, Mode mode, Mode form) {
  const int reached = rank(check.end);
  return form_fits(check, mode, form) ? reached : std::min(reached, rank(Check::End::Broken));
}

// Whether an undone view, read in the form `form`, explains
// more than the capture as it is: it reads further (more packets that check,
// or a header where there was none), the end-of-file packet or the end
// follows where it reaches the count, and, in an auto run, its own framing
// shows that form.
bool explains(const Check& view, const std::vector<std::pair<Check, Mode>>& raw, Mode mode,
              Mode form) {
  if (rank(view.end) < rank(Check::End::EndedEarly) || !form_fits(view, mode, form)) return false;
  // Reaching the count proves little in standard YAPP unless the transfer
  // ends there.
  if (!view.nothing_after) return false;
  for (const auto& [check, read_in] : raw) {
    if (read_in != form || check.end == Check::End::NoHeader) continue;
    if (view.packets <= check.packets && view.end != Check::End::Ok) return false;
  }
  return true;
}

// Whether a view with the line breaks taken out, though it breaks later (a
// line end of the capture's own can stand at the width), reads packets that
// check well past the break of the capture as it is: two more in YappC,
// whose checksums prove them, eight more in standard YAPP.
bool reads_much_further(const Check& view, const std::vector<std::pair<Check, Mode>>& raw,
                        Mode form) {
  if (!view.header || view.late) return false;
  for (const auto& [check, read_in] : raw) {
    if (read_in != form || check.end == Check::End::NoHeader) continue;
    return view.packets >= check.packets + (has_checksums(form) ? 2 : 8);
  }
  return false;
}

// The undoings worth a pass. One is tried alone where the capture shows
// its damage everywhere it could stand (every CR with its LF after it, for
// lf-after-cr), and two one after the other where each alone changes the
// capture: the proof (redo_matches) then tells whether the two together
// are exact. cr-lf-swapped alone, on a capture without a LF alone, is
// cr-before-lf's view byte for byte, and is not tried again.
std::vector<View> views_to_try(const Stats& stats) {
  std::vector<View> views;
  const bool ff_pairs = stats.ff_pairs > 0 && stats.ff_runs_even;
  if (stats.cr_then_lf) views.push_back(View{.undo = Undo::LfAfterCr});
  if (stats.lf_after_cr) views.push_back(View{.undo = Undo::CrBeforeLf});
  if (stats.cr_then_lf && !stats.lf_after_cr) views.push_back(View{.undo = Undo::CrLfSwapped});
  if (ff_pairs) views.push_back(View{.undo = Undo::FfDoubled});
  // The undoing applied to the capture's bytes first must be exact on all of
  // them: each damage makes one capture of one file, so the two done again
  // give the capture only where the first undone gives it alone.
  const auto exact_on_capture = [&](Undo undo) {
    switch (undo) {
      case Undo::LfAfterCr:
      case Undo::CrLfSwapped:
        return stats.cr_then_lf;
      case Undo::CrBeforeLf:
        return stats.lf_after_cr;
      case Undo::FfDoubled:
        return ff_pairs;
      default:
        return false;
    }
  };
  // Each changes the capture: a CR LF for the first three, a pair of 0xFF.
  std::vector<Undo> changing;
  if (stats.cr_lfs > 0) {
    changing.insert(changing.end(), {Undo::LfAfterCr, Undo::CrBeforeLf, Undo::CrLfSwapped});
  }
  if (stats.ff_pairs > 0) changing.push_back(Undo::FfDoubled);
  for (Undo first : changing) {
    for (Undo second : changing) {
      if (first == second) continue;
      // 0xFF doubling and the line ends touch other bytes: one order is
      // the other's.
      if (first == Undo::FfDoubled && second != Undo::FfDoubled) continue;
      if (!exact_on_capture(first)) continue;
      views.push_back(View{.undo = first, .then = second});
    }
  }
  if (stats.longest >= kFewestColumns && stats.at_longest >= 2) {
    views.push_back(View{.undo = Undo::LineBreaks,
                         .columns = stats.longest,
                         .cr_lf_break = stats.at_longest_by_lf * 2 < stats.at_longest});
  }
  return views;
}

void take_header(Analysis& analysis, const Check& check, Mode form) {
  analysis.header = check.header;
  analysis.form = check.late ? std::nullopt : check.form;
  analysis.read_in = form;
}

// The kinds a view undoes, in the table's order.
std::vector<const KindInfo*> kinds_undone(const View& view) {
  std::vector<const KindInfo*> kinds;
  for (Undo undo : {view.undo, view.then}) {
    if (const KindInfo* k = undone_by(undo)) kinds.push_back(k);
  }
  std::sort(kinds.begin(), kinds.end(),
            [](const KindInfo* a, const KindInfo* b) { return a->kind < b->kind; });
  return kinds;
}

// The findings of the view that reads furthest.
void name_view(Analysis& analysis, const View& view, const Check& check, const Stats& stats) {
  auto& found = analysis.findings;
  for (const KindInfo* undone : kinds_undone(view)) {
    if (undone->kind == Kind::LineBreaksInserted) {
      found.push_back(finding(undone->kind, std::string(view.cr_lf_break ? "a CR LF" : "a LF") +
                                                " after every " + std::to_string(view.columns) +
                                                " columns"));
    } else {
      found.push_back(finding(undone->kind));
    }
  }
  if (check.late) {
    // The header is late as soon as the byte after it is past the bytes
    // searched: say which stands there.
    const uint64_t after = check.soh + check.header->header_size;
    const std::string past = ", past the first " + std::to_string(kHeaderSearchBytes);
    found.push_back(finding(Kind::HeaderLate,
                            check.soh >= kHeaderSearchBytes
                                ? "the header stands at byte " + std::to_string(check.soh) + past
                                : "the header stands at byte " + std::to_string(check.soh) +
                                      ", the packet after it at byte " + std::to_string(after) +
                                      past));
  }
  if (check.end == Check::End::EndedEarly) {
    found.push_back(finding(
        Kind::EndsEarly, "the capture ends at byte " + std::to_string(stats.size) + ", in packet " +
                             std::to_string(check.packets + 1) + " (" + std::to_string(check.data) +
                             " of " + std::to_string(check.header->announced_length) + " bytes)"));
  }
}

// Why the view that reads furthest gives no repair, when the table lets
// --repair undo what it undoes; empty otherwise.
std::string why_not_repaired(const View& view, const Check& check) {
  const std::vector<const KindInfo*> kinds = kinds_undone(view);
  const bool repairable = kinds.empty()
                              ? check.late && info(Kind::HeaderLate).repairable
                              : std::all_of(kinds.begin(), kinds.end(),
                                            [](const KindInfo* k) { return k->repairable; });
  if (!repairable) return "";
  if (check.end == Check::End::EndedEarly) return "the capture ends inside the transfer";
  if (holds(check)) return "its damage done again does not give the capture";
  if (check.end == Check::End::Ok) return "the transfer does not end where its count is met";
  return "data packet " + std::to_string(check.packets + 1) + " does not check";
}

// An undoing as the refusal of two names it: its damages in the order they
// were done, "lf-after-cr+cr-before-lf", or "header-late" for the header
// taken where it stands alone.
std::string undoing_name(const View& view) {
  std::string name;
  for (Undo undo : {view.then, view.undo}) {
    const KindInfo* k = undone_by(undo);
    if (k == nullptr) continue;
    if (!name.empty()) name += "+";
    name += k->token;
  }
  return name.empty() ? std::string(info(Kind::HeaderLate).token) : name;
}

// Whether data packets stand before the SOH at `soh` of the view: an STX
// whose packet, read in either form, is followed by the next packet's STX
// or the end-of-file packet before the SOH, or reaches over it (the header
// stands in another transfer's data).
bool packets_before(dosfs::File& file, Buffers& buffers, View view, uint64_t soh) {
  view.skip = 0;
  file.rewind();
  ViewReader reader(file, view, buffers);
  Cursor cursor(reader, buffers.window());
  constexpr size_t kPacketAndNext = packet::kMaxYappCDataPacket + 2;
  while (cursor.offset() < soh) {
    cursor.keep();
    const size_t at_hand = cursor.ensure(kPacketAndNext);
    if (at_hand == 0) return false;
    const auto before = static_cast<size_t>(std::min<uint64_t>(at_hand, soh - cursor.offset()));
    const auto* stx = static_cast<const uint8_t*>(std::memchr(cursor.data(), packet::kStx, before));
    if (stx == nullptr) {
      cursor.advance(before);
      continue;
    }
    cursor.advance(static_cast<size_t>(stx - cursor.data()));
    const size_t got = cursor.ensure(kPacketAndNext);
    const uint8_t* p = cursor.data();
    if (got >= 2) {
      const size_t n = length_of(p[1]);
      for (size_t checksum : {size_t{0}, size_t{1}}) {
        const size_t end = 2 + n + checksum;
        if (cursor.offset() + end > soh) return true;
        if (end < got && (p[end] == packet::kStx || (p[end] == packet::kEtx && end + 1 < got &&
                                                     p[end + 1] == packet::kEndOfFileSecond))) {
          return true;
        }
      }
    }
    cursor.advance(1);
  }
  return false;
}

// A view that reads the transfer to its end, in a form it may be read in.
struct Candidate {
  View view;
  Check check;
  Mode form;
  uint64_t view_size = 0;  // the bytes of the view from its start, none skipped
};

// The refusal of two or more undonings that each give a transfer that checks.
std::string ambiguity(const std::vector<Candidate>& explaining) {
  std::string names;
  for (size_t i = 0; i < explaining.size(); ++i) {
    if (i > 0) names += i + 1 == explaining.size() ? " and " : ", ";
    names += undoing_name(explaining[i].view);
  }
  return (explaining.size() == 2 ? "both " : "") + names +
         (explaining.size() == 2 ? " explain the capture" : " all explain the capture");
}

}  // namespace

Analysis analyse(std::string_view name, Mode mode, int64_t saved) {
  Analysis analysis;
  dosfs::File file;
  if (failed(dosfs::try_open_read(name, file))) return analysis;
  analysis.opened = true;
  const std::vector<Mode> forms = forms_of(mode);
  std::vector<std::pair<Check, Mode>> raw;
  Buffers buffers;
  for (Mode form : forms) {
    raw.emplace_back(check_view(file, buffers, View{}, form, mode == Mode::Join ? saved : 0), form);
  }
  // The packets of the capture as it is: in the form the run reads it in,
  // or, where an auto run cannot choose, the reading that gets further.
  {
    const std::optional<Mode> chosen =
        mode == Mode::Auto ? auto_form(raw.front().first) : std::optional<Mode>(forms.front());
    int64_t packets = 0;
    for (const auto& [check, form] : raw) {
      if (!chosen || form == *chosen) packets = std::max(packets, check.packets);
    }
    analysis.packets = packets;
  }
  for (const auto& [check, form] : raw) {
    if (decodes(check, mode, form)) {
      analysis.decodes_as_is = true;
      take_header(analysis, check, form);
      return analysis;
    }
  }
  // A resumed transfer carries less than its header announces: no damage
  // is read into that.
  if (mode == Mode::Join) {
    if (raw.front().first.header) take_header(analysis, raw.front().first, Mode::YappC);
    return analysis;
  }
  const Stats stats = read_stats(file, buffers.raw());
  Stats in_transfer = stats;
  for (const auto& [check, form] : raw) {
    if (!check.header) continue;
    in_transfer = transfer_line_ends(stats, file, buffers.raw(), check.soh);
    break;
  }
  // The undoings the whole capture's bytes allow, and those its transfer's
  // allow.
  std::vector<View> views = views_to_try(stats);
  for (const View& view : views_to_try(in_transfer)) {
    const bool tried = std::any_of(views.begin(), views.end(),
                                   [&](const View& v) { return v.same_undoing(view); });
    if (!tried) views.push_back(view);
  }
  // The views that read the transfer to its end, with the capture as it is
  // when its header stands late.
  std::vector<Candidate> candidates;
  for (const auto& [check, form] : raw) {
    if (check.late && holds(check) && form_fits(check, mode, form)) {
      candidates.push_back({View{}, check, form, 0});
    }
  }
  // The view that reads furthest: the capture as it is first, then each
  // undoing its bytes allow; a tie keeps the earlier.
  View best_view;
  const Check* best = &raw.front().first;
  Mode best_form = raw.front().second;
  for (const auto& [check, form] : raw) {
    if (rank_in(check, mode, form) > rank_in(*best, mode, best_form)) {
      best = &check;
      best_form = form;
    }
  }
  std::vector<std::pair<Check, Mode>> undone;
  std::vector<View> undone_views;
  std::optional<View> far_lines;
  for (const View& view : views) {
    bool dated = false;
    for (Mode form : forms) {
      // A dated header is YappC's: its standard reading is not read.
      if (mode == Mode::Auto && !has_checksums(form) && dated) break;
      Check check = check_view(file, buffers, view, form);
      dated = check.header && check.header->date;
      if (view.undo == Undo::LineBreaks && reads_much_further(check, raw, form)) {
        far_lines = view;
      }
      if (view.undo != Undo::LineBreaks && holds(check) && form_fits(check, mode, form)) {
        candidates.push_back({view, check, form, 0});
      }
      if (!explains(check, raw, mode, form)) continue;
      undone.emplace_back(std::move(check), form);
      undone_views.push_back(view);
    }
  }
  // The undonings that explain the capture: each gives a transfer that
  // checks, and its damage done again gives the capture. A late header is
  // taken where no data packets of another transfer stand before it. Two
  // that give the same bytes are one.
  std::vector<Candidate> explaining;
  std::string late_refused;
  for (Candidate& c : candidates) {
    if (c.view.undo == Undo::None) {
      c.view_size = stats.size;
    } else if (const std::optional<uint64_t> size = redo_matches(name, c.view, buffers)) {
      c.view_size = *size;
    } else {
      continue;
    }
    if (c.check.late && packets_before(file, buffers, c.view, c.check.soh)) {
      late_refused = "the header at byte " + std::to_string(c.check.soh) +
                     " stands after data packets of another transfer";
      continue;
    }
    if (c.check.late) c.view.skip = c.check.soh;
    bool same = false;
    for (Candidate& e : explaining) {
      View a = e.view;
      View b = c.view;
      a.skip = e.check.soh;
      b.skip = c.check.soh;
      const uint64_t length = e.check.transfer_end - e.check.soh;
      if (a.same_undoing(b) || (c.check.transfer_end - c.check.soh == length &&
                                same_bytes(name, a, b, length, buffers))) {
        same = true;
        // The same bytes read in both forms.
        if (e.form != c.form) e.check.form = Form::Alike;
        break;
      }
    }
    if (!same) explaining.push_back(c);
  }
  const Check& as_is = raw.front().first;
  if (explaining.size() == 1) {
    const Candidate& c = explaining.front();
    // An auto run reads an empty file's transfer as standard.
    take_header(analysis, c.check,
                mode == Mode::Auto ? auto_form(c.check).value_or(c.form) : c.form);
    analysis.form = as_is.header && !as_is.late ? as_is.form : std::nullopt;
    name_view(analysis, c.view, c.check, stats);
    // The repaired copy must be read in one form: as -m auto reads it.
    if (mode == Mode::Auto && c.check.form == Form::Alike && !c.check.header->date &&
        !c.check.header->empty_file) {
      analysis.repair_fails = "the repaired copy reads alike as YappC and as standard YAPP";
      return analysis;
    }
    analysis.repair = c.view;
    analysis.repaired_packets = c.check.packets;
    // The bytes the repair leaves out, counted on the view itself.
    analysis.repair_removes = stats.size - (c.view_size - c.view.skip);
    return analysis;
  }
  if (explaining.size() > 1) {
    // The capture does not tell which damage it took.
    take_header(analysis, explaining.front().check, explaining.front().form);
    analysis.form = as_is.header && !as_is.late ? as_is.form : std::nullopt;
    analysis.repair_fails = ambiguity(explaining);
    // Each damage that may have been done, once.
    std::vector<const KindInfo*> kinds;
    for (const Candidate& c : explaining) {
      for (const KindInfo* k : kinds_undone(c.view)) {
        if (std::find(kinds.begin(), kinds.end(), k) == kinds.end()) kinds.push_back(k);
      }
    }
    if (explaining.front().check.late) kinds.push_back(&info(Kind::HeaderLate));
    std::sort(kinds.begin(), kinds.end(),
              [](const KindInfo* a, const KindInfo* b) { return a->kind < b->kind; });
    for (const KindInfo* k : kinds) {
      if (k->kind == Kind::HeaderLate) {
        name_view(analysis, View{}, explaining.front().check, stats);
      } else {
        analysis.findings.push_back(finding(k->kind));
      }
    }
    return analysis;
  }
  for (size_t i = 0; i < undone.size(); ++i) {
    if (rank(undone[i].first.end) > rank_in(*best, mode, best_form)) {
      best = &undone[i].first;
      best_form = undone[i].second;
      best_view = undone_views[i];
    }
  }
  if (best->header) take_header(analysis, *best, best_form);
  // The form is the capture's own, as an auto run decides it.
  analysis.form = as_is.header && !as_is.late ? as_is.form : std::nullopt;
  if (rank(best->end) >= rank(Check::End::EndedEarly)) {
    // A capture that lacks bytes its transfer would hold ended where the
    // damage took its bytes (a cooked tty stops reading at a ^D), not
    // because it was closed.
    const std::optional<Finding> lacking =
        best->end == Check::End::EndedEarly && best_view.undo == Undo::None ? lacking_bytes(stats)
                                                                            : std::nullopt;
    if (lacking) {
      analysis.findings.push_back(*lacking);
      return analysis;
    }
    name_view(analysis, best_view, *best, stats);
    analysis.repair_fails =
        late_refused.empty() ? why_not_repaired(best_view, *best) : late_refused;
    return analysis;
  }
  if (best->late) {
    name_view(analysis, View{}, *best, stats);
    analysis.repair_fails = late_refused.empty() ? why_not_repaired(View{}, *best) : late_refused;
  }
  if (far_lines) {
    name_view(analysis, *far_lines, Check{}, stats);
    return analysis;
  }
  name_lasting_damage(analysis, file, buffers, stats, in_transfer, raw);
  return analysis;
}

}  // namespace decoder::damage
