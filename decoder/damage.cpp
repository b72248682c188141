#include "decoder/damage.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <memory>
#include <span>

#include "decoder/capture_scan.h"
#include "decoder/recovery.h"
#include "platform/dos_time.h"
#include "platform/memory_poison.h"
#include "platform/program_end.h"
#include "platform/routines.h"
#include "yapp/packet.h"

namespace decoder::damage {

namespace {

namespace dosfs = platform::dosfs;
namespace packet = yapp::packet;
using capture_scan::Form;

constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kLf = 0x0A;
constexpr uint8_t kXon = 0x11;
constexpr uint8_t kXoff = 0x13;

constexpr size_t kBlockBytes = 1 << 16;
// A header packet and the two bytes after it.
constexpr size_t kHeaderWindow = 2 + 255 + 2;
// What the tests at a break look at: the packet before the break, the one
// that broke, and what a longer length would have taken in.
constexpr size_t kAroundBytes = 3 * packet::kMaxYappCDataPacket + 8;
// The most bytes a dropping damage is taken to have removed from one packet.
constexpr size_t kMostDropped = 16;
// A break after fewer columns is no terminal's line width.
constexpr size_t kFewestColumns = 16;

// The buffers the passes over a capture read through: made once for all the
// passes of an analysis, which on a damaged capture are many, and kept for
// the next analysis, as a run with --all may make many. Not cleared: every
// byte is written before it is read, and a short capture touches only their
// first pages.
class Buffers {
 public:
  Buffers() : held_(take_spare()) {}
  Buffers(const Buffers&) = delete;
  Buffers& operator=(const Buffers&) = delete;
  ~Buffers() { give_back(std::move(held_)); }

  std::span<uint8_t> raw() { return held_->raw; }           // a block as read
  std::span<uint8_t> window() { return held_->window; }     // a cursor's
  std::vector<uint8_t>& cooked() { return held_->cooked; }  // a block through a view

 private:
  static constexpr size_t kWindowBytes = 4 * kBlockBytes;
  struct Held {
    std::array<uint8_t, kBlockBytes> raw;
    std::array<uint8_t, kWindowBytes> window;
    std::vector<uint8_t> cooked;
  };
  // The one kept, poisoned while it waits.
  static inline std::unique_ptr<Held> g_spare;

  static std::unique_ptr<Held> take_spare() {
    if (!g_spare) return std::make_unique_for_overwrite<Held>();
    ASAN_UNPOISON_MEMORY_REGION(g_spare->raw.data(), g_spare->raw.size());
    ASAN_UNPOISON_MEMORY_REGION(g_spare->window.data(), g_spare->window.size());
    return std::move(g_spare);
  }
  static void give_back(std::unique_ptr<Held> held) {
    if (g_spare) return;
    ASAN_POISON_MEMORY_REGION(held->raw.data(), held->raw.size());
    ASAN_POISON_MEMORY_REGION(held->window.data(), held->window.size());
    g_spare = std::move(held);
  }

  std::unique_ptr<Held> held_;
};

// The capture read through a view: the bytes of the damage dropped, and the
// first `skip` bytes of what is left. One reader at a time uses the buffers.
class ViewReader {
 public:
  ViewReader(dosfs::File& file, const View& view, Buffers& buffers)
      : file_(file), view_(view), raw_(buffers.raw()), cooked_(buffers.cooked()) {
    cooked_.clear();
  }

  // Up to out.size() bytes of the view; 0 at its end.
  size_t read(std::span<uint8_t> out) {
    if (view_.undo == Undo::None) return read_as_is(out);
    size_t put = 0;
    while (put < out.size()) {
      if (cooked_at_ == cooked_.size()) {
        if (!cook()) break;
        continue;
      }
      const size_t n = std::min(out.size() - put, cooked_.size() - cooked_at_);
      std::memcpy(out.data() + put, cooked_.data() + cooked_at_, n);
      cooked_at_ += n;
      put += n;
    }
    return put;
  }

  // The bytes the damage's undoing dropped so far.
  uint64_t removed() const { return removed_; }

 private:
  // The capture as it is, straight into `out`: the pass every failed or
  // diagnosed capture gets first, at the speed of reading it.
  size_t read_as_is(std::span<uint8_t> out) {
    for (;;) {
      const size_t got = file_.read_block(out);
      if (got == 0 || skipped_ >= view_.skip) return got;
      const size_t dropped = static_cast<size_t>(std::min<uint64_t>(got, view_.skip - skipped_));
      skipped_ += dropped;
      if (dropped < got) {
        std::memmove(out.data(), out.data() + dropped, got - dropped);
        return got - dropped;
      }
    }
  }

  void emit(uint8_t byte) { cooked_.push_back(byte); }
  void emit(const uint8_t* from, const uint8_t* to) { cooked_.insert(cooked_.end(), from, to); }

  // The next raw block through the view into cooked_, the bytes still to be
  // skipped passed over; false at the end.
  bool cook() {
    cooked_.clear();
    cooked_at_ = 0;
    const size_t got = file_.read_block(raw_);
    if (got == 0) {
      if (pending_cr_) emit(kCr);
      pending_cr_ = false;
    } else if (view_.undo == Undo::LfAfterCr) {
      drop_lf_after_cr(got);
    } else if (view_.undo == Undo::CrBeforeLf) {
      drop_cr_before_lf(got);
    } else {
      for (size_t i = 0; i < got; ++i) take_line_break(raw_[i]);
    }
    if (skipped_ < view_.skip) {
      const auto dropped =
          static_cast<size_t>(std::min<uint64_t>(cooked_.size(), view_.skip - skipped_));
      skipped_ += dropped;
      cooked_at_ = dropped;
    }
    return got > 0 || !cooked_.empty();
  }

  // Every LF right after a CR left out, the block copied in runs between.
  void drop_lf_after_cr(size_t got) {
    const uint8_t* at = raw_.data();
    const uint8_t* end = at + got;
    if (prev_cr_ && *at == kLf) {
      ++removed_;
      ++at;
    }
    prev_cr_ = false;
    while (at < end) {
      const auto* cr = static_cast<const uint8_t*>(std::memchr(at, kCr, end - at));
      if (cr == nullptr) {
        emit(at, end);
        return;
      }
      emit(at, cr + 1);
      at = cr + 1;
      if (at == end) {
        prev_cr_ = true;
      } else if (*at == kLf) {
        ++removed_;
        ++at;
      }
    }
  }

  // Every CR right before a LF left out; a CR at the block's end waits for
  // the next block's first byte.
  void drop_cr_before_lf(size_t got) {
    const uint8_t* at = raw_.data();
    const uint8_t* end = at + got;
    if (pending_cr_) {
      pending_cr_ = false;
      if (*at == kLf) {
        ++removed_;
      } else {
        emit(kCr);
      }
    }
    if (end[-1] == kCr) {
      pending_cr_ = true;
      --end;
    }
    while (at < end) {
      const auto* lf = static_cast<const uint8_t*>(std::memchr(at, kLf, end - at));
      if (lf == nullptr) {
        emit(at, end);
        return;
      }
      if (lf > at && lf[-1] == kCr) {
        emit(at, lf - 1);
        ++removed_;
      } else {
        emit(at, lf);
      }
      emit(kLf);
      at = lf + 1;
    }
  }

  // A CR LF break is taken only as the pair: a lone CR at the width is the
  // capture's own.
  void take_line_break(uint8_t b) {
    if (pending_cr_) {
      pending_cr_ = false;
      if (b == kLf) {
        removed_ += 2;
        return;
      }
      emit(kCr);
      column_ = 0;
    }
    if (column_ == view_.columns && b == (view_.cr_lf_break ? kCr : kLf)) {
      column_ = 0;
      if (view_.cr_lf_break) {
        pending_cr_ = true;
      } else {
        ++removed_;
      }
      return;
    }
    column_ = b == kCr || b == kLf ? 0 : column_ + 1;
    emit(b);
  }

  dosfs::File& file_;
  View view_;
  std::span<uint8_t> raw_;
  std::vector<uint8_t>& cooked_;
  size_t cooked_at_ = 0;
  uint64_t skipped_ = 0;
  uint64_t removed_ = 0;
  bool prev_cr_ = false;     // the last byte of the block before was a CR
  bool pending_cr_ = false;  // a CR held until the next byte tells whether it is kept
  size_t column_ = 0;
};

// A window over a view: bytes from a kept position on stay in reach.
class Cursor {
 public:
  Cursor(ViewReader& reader, std::span<uint8_t> buffer) : reader_(reader), buffer_(buffer) {}

  // Makes up to `n` bytes from the position on available and gives how many
  // are: fewer only at the view's end.
  size_t ensure(size_t n) {
    if (filled_ - at_ >= n || ended_) return std::min(n, filled_ - at_);
    std::memmove(buffer_.data(), buffer_.data() + keep_, filled_ - keep_);
    base_ += keep_;
    filled_ -= keep_;
    at_ -= keep_;
    keep_ = 0;
    while (filled_ - at_ < n && !ended_) {
      const size_t got = reader_.read(buffer_.subspan(filled_));
      if (got == 0) ended_ = true;
      filled_ += got;
    }
    return std::min(n, filled_ - at_);
  }
  size_t available() const { return filled_ - at_; }
  const uint8_t* data() const { return buffer_.data() + at_; }
  void advance(size_t n) { at_ += n; }
  // The bytes from here on stay in reach until the next keep().
  void keep() { keep_ = at_; }
  // The kept bytes, up to the current position and `ahead` bytes beyond.
  std::span<const uint8_t> kept(size_t ahead) {
    ensure(ahead);
    return buffer_.subspan(keep_, at_ - keep_ + std::min(ahead, filled_ - at_));
  }
  uint64_t offset() const { return base_ + at_; }
  uint64_t kept_offset() const { return base_ + keep_; }
  bool at_view_end(size_t ahead) const { return ended_ && filled_ - at_ <= ahead; }

 private:
  ViewReader& reader_;
  std::span<uint8_t> buffer_;
  size_t keep_ = 0;
  size_t at_ = 0;
  size_t filled_ = 0;
  uint64_t base_ = 0;
  bool ended_ = false;
};

// The header at the cursor's SOH, when find_header takes it there.
std::optional<Header> header_at(std::span<const uint8_t> bytes) {
  if (bytes.size() < 2 || bytes[0] != packet::kSoh) return std::nullopt;
  if (!packet::is_header_candidate(bytes, 0) && !packet::is_empty_file_header_candidate(bytes, 0)) {
    return std::nullopt;
  }
  std::optional<Header> header = find_header(bytes);
  if (!header || header->header_size != static_cast<size_t>(bytes[1]) + 2) return std::nullopt;
  return header;
}

// Moves the cursor to the SOH of the view's first header and gives it, or
// nothing at the view's end.
std::optional<Header> next_header(Cursor& cursor) {
  for (;;) {
    if (cursor.ensure(kHeaderWindow) == 0) return std::nullopt;
    const auto* soh =
        static_cast<const uint8_t*>(std::memchr(cursor.data(), packet::kSoh, cursor.available()));
    if (soh == nullptr) {
      cursor.advance(cursor.available());
      continue;
    }
    cursor.advance(static_cast<size_t>(soh - cursor.data()));
    const size_t at_hand = cursor.ensure(kHeaderWindow);
    if (auto header = header_at(std::span(cursor.data(), at_hand))) return header;
    cursor.advance(1);
  }
}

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

// One data packet checked; false when the reading ended there.
bool read_packet(Check& check, Cursor& cursor, size_t checksum_bytes) {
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
  const size_t length = 2 + n + checksum_bytes;
  if (at_hand < length) {
    check.end = Check::End::EndedEarly;
    check.view_size = cursor.offset() + at_hand;
    return false;
  }
  if (checksum_bytes == 1 && packet::yappc_checksum(std::span(p + 2, n)) != p[2 + n]) {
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

Check check_view(dosfs::File& file, Buffers& buffers, const View& view, size_t checksum_bytes) {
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
  const size_t window = cursor.ensure(capture_scan::kWindowBytes);
  check.form =
      capture_scan::read_forms(std::span(cursor.data(), window), check.header->announced_length);
  if (check.header->empty_file) {
    check.form = Form::Standard;
    check.end = Check::End::Ok;
    return check;
  }
  do {
    if (!read_packet(check, cursor, checksum_bytes)) return check;
  } while (check.data != check.header->announced_length);
  const size_t after = cursor.ensure(2);
  const uint8_t* p = cursor.data();
  if (after > 0 && !(p[0] == packet::kEtx && (after == 1 || p[1] == packet::kEndOfFileSecond))) {
    note_break(check, cursor);
    check.nothing_after = false;
  }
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

// One pass, counting every byte; the line ends, which are few, are looked at
// one by one.
Stats read_stats(dosfs::File& file, std::span<uint8_t> block) {
  Stats stats;
  file.rewind();
  uint8_t last = 0;        // of the block before
  bool cr_at_end = false;  // the block before ended in a CR
  uint64_t run_start = 0;
  for (size_t got; (got = file.read_block(block)) > 0;) {
    if (cr_at_end && block[0] != kLf) stats.cr_then_lf = false;
    cr_at_end = false;
    for (size_t i = 0; i < got; ++i) {
      const uint8_t b = block[i];
      ++stats.counts[b];
      if (b != kCr && b != kLf) continue;
      const uint64_t at = stats.size + i;
      end_run(stats, at - run_start, b);
      run_start = at + 1;
      if (b == kLf) {
        const uint8_t previous = i > 0 ? block[i - 1] : last;
        if (at == 0 || previous != kCr) stats.lf_after_cr = false;
      } else if (i + 1 == got) {
        cr_at_end = true;
      } else if (block[i + 1] != kLf) {
        stats.cr_then_lf = false;
      }
    }
    last = block[got - 1];
    stats.size += got;
  }
  if (cr_at_end) stats.cr_then_lf = false;
  if (stats.size - run_start > stats.longest) {
    stats.longest = static_cast<size_t>(stats.size - run_start);
    stats.at_longest = 0;
  }
  if (stats.counts[kCr] == 0) stats.cr_then_lf = false;
  if (stats.counts[kLf] == 0) stats.lf_after_cr = false;
  return stats;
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
std::vector<size_t> packets_to_test(const Check& check, size_t checksum_bytes) {
  std::vector<size_t> starts;
  if (checksum_bytes == 0 && check.broke_at > 0) starts.push_back(0);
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

// A packet at `start` that lost `dropped` bytes of the values `lost` (one or
// two values): the framing goes on that many bytes early, and in YappC the
// checksum holds with the lost bytes added back. The number of bytes lost,
// or 0.
size_t short_packet(const Check& check, size_t start, size_t checksum_bytes,
                    std::initializer_list<uint8_t> lost) {
  const std::vector<uint8_t>& a = check.around;
  const size_t n = length_of(a[start + 1]);
  for (size_t d = 1; d <= kMostDropped && d < n; ++d) {
    const size_t end = start + 2 + n + checksum_bytes - d;
    if (!boundary_at(check, end) || end > a.size()) continue;
    if (checksum_bytes == 0) return d;
    const uint8_t stored = a[end - 1];
    const uint8_t present = sum_of(std::span(a).subspan(start + 2, end - 1 - (start + 2)));
    const uint8_t first = *lost.begin();
    const uint8_t second = *(lost.end() - 1);
    for (size_t k = 0; k <= d; ++k) {
      if (static_cast<uint8_t>(present + first * k + second * (d - k)) == stored) return d;
    }
  }
  return 0;
}

std::string packet_number(const Check& check, size_t start) {
  const int64_t number = check.packets + (start == check.broke_at ? 1 : 0);
  return std::to_string(number);
}

// high-bit-cleared at a break: no byte above 127 in the capture, and the
// packet's checksum differs from its sum in the 8th bit only, or its length
// with the 8th bit set frames it.
std::optional<std::string> high_bit_at(const Check& check, size_t checksum_bytes) {
  for (size_t start : packets_to_test(check, checksum_bytes)) {
    const std::vector<uint8_t>& a = check.around;
    const uint8_t length_byte = a[start + 1];
    const size_t n = length_of(length_byte);
    if (start == check.broke_at && check.checksum_failed &&
        (packet::yappc_checksum(std::span(a).subspan(start + 2, n)) ^ a[start + 2 + n]) == 0x80) {
      return "packet " + packet_number(check, start) + "'s checksum is off by 128";
    }
    if (length_byte != 0 && length_byte < 0x80 &&
        boundary_at(check, start + 2 + (length_byte | 0x80u) + checksum_bytes)) {
      return "packet " + packet_number(check, start) + " frames with its length + 128";
    }
  }
  return std::nullopt;
}

std::optional<std::string> short_packet_at(const Check& check, size_t checksum_bytes,
                                           std::initializer_list<uint8_t> lost) {
  for (size_t start : packets_to_test(check, checksum_bytes)) {
    if (start != check.broke_at && checksum_bytes == 1) continue;
    if (const size_t d = short_packet(check, start, checksum_bytes, lost)) {
      return "packet " + packet_number(check, start) + " is " + std::to_string(d) +
             (d == 1 ? " byte" : " bytes") + " short";
    }
  }
  return std::nullopt;
}

// cr-to-lf at a break, for a capture without a CR: the packet checks with
// CRs in place of some of its LFs, its length byte LF frames as CR, or it
// is short by dropped CRs.
std::optional<std::string> cr_to_lf_at(const Check& check, size_t checksum_bytes) {
  const std::vector<uint8_t>& a = check.around;
  for (size_t start : packets_to_test(check, checksum_bytes)) {
    const size_t n = length_of(a[start + 1]);
    if (a[start + 1] == kLf && boundary_at(check, start + 2 + kCr + checksum_bytes)) {
      return "packet " + packet_number(check, start) + " frames with its length LF as CR";
    }
    if (start == check.broke_at && check.checksum_failed) {
      const auto data = std::span(a).subspan(start + 2, n);
      const uint8_t sum = packet::yappc_checksum(data);
      const uint8_t stored = a[start + 2 + n];
      const auto lfs = static_cast<size_t>(std::count(data.begin(), data.end(), kLf));
      for (size_t j = 0; j <= lfs; ++j) {
        const auto turned = static_cast<uint8_t>(sum + (kCr - kLf) * j);
        if ((j > 0 && turned == stored) || (stored == kLf && turned == kCr)) {
          return "packet " + packet_number(check, start) + " checks with CR for LF";
        }
      }
    }
  }
  if (auto short_one = short_packet_at(check, checksum_bytes, {kCr})) return short_one;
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

// A header whose length byte LF was a CR.
bool header_with_lf_length(std::span<const uint8_t> bytes) {
  if (bytes.size() < 2 || bytes[1] != kLf) return false;
  std::vector<uint8_t> mended(bytes.begin(), bytes.end());
  mended[1] = kCr;
  return header_at(mended).has_value();
}

// Whether some SOH of the capture passes `test` on the bytes from it on.
template <typename Test>
bool some_soh(dosfs::File& file, Buffers& buffers, Test test) {
  file.rewind();
  ViewReader reader(file, View{}, buffers);
  Cursor cursor(reader, buffers.window());
  for (;;) {
    if (cursor.ensure(kHeaderWindow) == 0) return false;
    const auto* soh =
        static_cast<const uint8_t*>(std::memchr(cursor.data(), packet::kSoh, cursor.available()));
    if (soh == nullptr) {
      cursor.advance(cursor.available());
      continue;
    }
    cursor.advance(static_cast<size_t>(soh - cursor.data()));
    if (test(std::span(cursor.data(), cursor.ensure(kHeaderWindow)))) return true;
    cursor.advance(1);
  }
}

std::string hex_byte(uint8_t b) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  return std::string("0x") + kDigits[b >> 4] + kDigits[b & 15];
}

Finding finding(std::string token, std::string text, bool repairable = false) {
  return Finding{std::move(token), std::move(text), repairable};
}

// The damages that leave no view to undo, tested where the capture as it is
// breaks.
void name_lasting_damage(Analysis& analysis, dosfs::File& file, Buffers& buffers,
                         const Stats& stats, const std::vector<std::pair<Check, size_t>>& raw) {
  bool no_header = true;
  for (const auto& [check, c] : raw) {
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
      found.push_back(finding("controls-dropped",
                              "no control byte but CR and LF, so no packet: capture in binary "
                              "mode, control bytes kept"));
      return;
    }
    if (holds_none(stats, {packet::kNul}) && some_soh(file, buffers, header_without_nuls)) {
      found.push_back(finding("nul-dropped",
                              "no NUL, and the header lacks its NULs: have the terminal keep NUL "
                              "bytes"));
    }
    if (holds_none(stats, {kCr}) && some_soh(file, buffers, header_with_lf_length)) {
      found.push_back(finding("cr-to-lf",
                              "no CR, and the header's length LF frames it as CR: capture in "
                              "binary mode"));
    }
    return;
  }
  for (const auto& [check, c] : raw) {
    if (check.end != Check::End::Broken && check.nothing_after) continue;
    if (holds_no_high_byte(stats)) {
      if (auto why = high_bit_at(check, c)) {
        found.push_back(finding("high-bit-cleared", "no byte above 127, yet " + *why +
                                                        ": set 8 bits (8BITCONV ON, 8 data bits)"));
        return;
      }
    }
    if (holds_none(stats, {kXon, kXoff})) {
      if (auto why = short_packet_at(check, c, {kXon, kXoff})) {
        found.push_back(finding("xon-xoff-dropped", "no " + hex_byte(kXon) + " or " +
                                                        hex_byte(kXoff) + ", and " + *why +
                                                        ": use RTS/CTS, not XON/XOFF"));
        return;
      }
    }
    if (holds_none(stats, {kCr})) {
      if (auto why = cr_to_lf_at(check, c)) {
        found.push_back(finding("cr-to-lf", "no CR, and " + *why + ": capture in binary mode"));
        return;
      }
    }
  }
}

std::vector<size_t> forms_of(Mode mode) {
  if (mode == Mode::Standard) return {0};
  if (mode == Mode::Auto) return {1, 0};
  return {1};
}

bool decodes(const Check& check, Mode mode, size_t c) {
  if (check.end != Check::End::Ok || check.late) return false;
  if (mode != Mode::Auto || check.header->empty_file) return true;
  return check.form == (c == 1 ? Form::YappC : Form::Standard);
}

// Whether a reading in the form with `c` checksum bytes is the one an auto
// run takes: the framing of the packets' start shows that form.
bool form_fits(const Check& check, Mode mode, size_t c) {
  const bool empty = check.header && check.header->empty_file;
  return mode != Mode::Auto || empty || check.form == Form::Alike ||
         check.form == (c == 1 ? Form::YappC : Form::Standard);
}

// How far a reading got; one in a form its framing does not show got no
// further than a break.
int rank_in(const Check& check, Mode mode, size_t c) {
  const int reached = rank(check.end);
  return form_fits(check, mode, c) ? reached : std::min(reached, rank(Check::End::Broken));
}

// Whether an undone view, read in the form with `c` checksum bytes, explains
// more than the capture as it is: it reads further (more packets that check,
// or a header where there was none), the end-of-file packet or the end
// follows where it reaches the count, and, in an auto run, its own framing
// shows that form.
bool explains(const Check& view, const std::vector<std::pair<Check, size_t>>& raw, Mode mode,
              size_t c) {
  if (rank(view.end) < rank(Check::End::EndedEarly) || !form_fits(view, mode, c)) return false;
  // Reaching the count proves little in standard YAPP unless the transfer
  // ends there.
  if (!view.nothing_after) return false;
  for (const auto& [check, form_c] : raw) {
    if (form_c != c || check.end == Check::End::NoHeader) continue;
    if (view.packets <= check.packets && view.end != Check::End::Ok) return false;
  }
  return true;
}

// Whether a view with the line breaks taken out, though it breaks later (a
// line end of the capture's own can stand at the width), reads packets that
// check well past the break of the capture as it is: two more in YappC,
// whose checksums prove them, eight more in standard YAPP.
bool reads_much_further(const Check& view, const std::vector<std::pair<Check, size_t>>& raw,
                        size_t c) {
  if (!view.header || view.late) return false;
  for (const auto& [check, form_c] : raw) {
    if (form_c != c || check.end == Check::End::NoHeader) continue;
    return view.packets >= check.packets + (c == 1 ? 2 : 8);
  }
  return false;
}

std::vector<View> views_to_try(const Stats& stats) {
  std::vector<View> views;
  if (stats.cr_then_lf) views.push_back(View{.undo = Undo::LfAfterCr});
  if (stats.lf_after_cr) views.push_back(View{.undo = Undo::CrBeforeLf});
  if (stats.longest >= kFewestColumns && stats.at_longest >= 2) {
    views.push_back(View{.undo = Undo::LineBreaks,
                         .columns = stats.longest,
                         .cr_lf_break = stats.at_longest_by_lf * 2 < stats.at_longest});
  }
  return views;
}

void take_header(Analysis& analysis, const Check& check, size_t c) {
  analysis.header = check.header;
  analysis.form = check.late ? std::nullopt : check.form;
  analysis.checksum_bytes = c;
  analysis.packets = check.packets;
}

// The findings of the view that reads furthest, and its repair.
void name_view(Analysis& analysis, const View& view, const Check& check, const Stats& stats) {
  const bool undoable = view.undo == Undo::LfAfterCr || view.undo == Undo::CrBeforeLf;
  auto& found = analysis.findings;
  if (view.undo == Undo::LfAfterCr) {
    found.push_back(
        finding("lf-after-cr", "a LF after every CR (TNC AUTOLF): set AUTOLF OFF", true));
  } else if (view.undo == Undo::CrBeforeLf) {
    found.push_back(finding("cr-before-lf",
                            "a CR before every LF (written as a text log): capture in binary mode",
                            true));
  } else if (view.undo == Undo::LineBreaks) {
    found.push_back(
        finding("line-breaks-inserted", std::string(view.cr_lf_break ? "a CR LF" : "a LF") +
                                            " after every " + std::to_string(view.columns) +
                                            " columns: turn line wrap off for the capture"));
  }
  if (check.late) {
    found.push_back(finding("header-late",
                            "the header stands at byte " + std::to_string(check.soh) +
                                ", past the first " + std::to_string(kHeaderSearchBytes) +
                                ": open the capture just before the download",
                            true));
  }
  if (check.end == Check::End::EndedEarly) {
    found.push_back(finding("ends-early", "the capture ends at byte " + std::to_string(stats.size) +
                                              ", in packet " + std::to_string(check.packets + 1) +
                                              " (" + std::to_string(check.data) + " of " +
                                              std::to_string(check.header->announced_length) +
                                              " bytes): close it after the end-of-file packet"));
  }
  const bool repairable = undoable || check.late;
  if (!repairable || view.undo == Undo::LineBreaks) return;
  if (check.end == Check::End::Ok) {
    View repair = view;
    if (check.late) repair.skip = check.soh;
    analysis.repair = repair;
    return;
  }
  analysis.repair_fails =
      check.end == Check::End::EndedEarly
          ? "the capture ends inside the transfer"
          : "data packet " + std::to_string(check.packets + 1) + " does not check";
}

}  // namespace

Analysis analyse(std::string_view name, Mode mode) {
  Analysis analysis;
  dosfs::File file;
  if (failed(dosfs::try_open_read(name, file))) return analysis;
  analysis.opened = true;
  const std::vector<size_t> forms = forms_of(mode);
  std::vector<std::pair<Check, size_t>> raw;
  Buffers buffers;
  for (size_t c : forms) raw.emplace_back(check_view(file, buffers, View{}, c), c);
  for (const auto& [check, c] : raw) {
    if (decodes(check, mode, c)) {
      analysis.decodes_as_is = true;
      take_header(analysis, check, c);
      return analysis;
    }
  }
  // A resumed transfer carries less than its header announces: no damage
  // is read into that.
  if (mode == Mode::Join) {
    if (raw.front().first.header) take_header(analysis, raw.front().first, 1);
    return analysis;
  }
  const Stats stats = read_stats(file, buffers.raw());
  // The view that reads furthest: the capture as it is first, then each
  // undoing its bytes allow; a tie keeps the earlier.
  View best_view;
  const Check* best = &raw.front().first;
  size_t best_c = raw.front().second;
  for (const auto& [check, c] : raw) {
    if (rank_in(check, mode, c) > rank_in(*best, mode, best_c)) {
      best = &check;
      best_c = c;
    }
  }
  std::vector<std::pair<Check, size_t>> undone;
  std::vector<View> undone_views;
  int checked_undos = 0;
  std::optional<View> far_lines;
  for (const View& view : views_to_try(stats)) {
    bool checks = false;
    for (size_t c : forms) {
      Check check = check_view(file, buffers, view, c);
      if (view.undo == Undo::LineBreaks && reads_much_further(check, raw, c)) {
        far_lines = view;
      }
      if (!explains(check, raw, mode, c)) continue;
      checks = checks || check.end == Check::End::Ok;
      undone.emplace_back(std::move(check), c);
      undone_views.push_back(view);
    }
    if (checks) ++checked_undos;
  }
  for (size_t i = 0; i < undone.size(); ++i) {
    if (rank(undone[i].first.end) > rank_in(*best, mode, best_c)) {
      best = &undone[i].first;
      best_c = undone[i].second;
      best_view = undone_views[i];
    }
  }
  // Two undoings that both give a transfer that checks: the capture does not
  // tell which damage it took.
  if (best_view.undo != Undo::None && checked_undos > 1) return analysis;
  if (best->header) take_header(analysis, *best, best_c);
  // The form is the capture's own, as an auto run decides it.
  const Check& as_is = raw.front().first;
  analysis.form = as_is.header && !as_is.late ? as_is.form : std::nullopt;
  if (rank(best->end) >= rank(Check::End::EndedEarly)) {
    name_view(analysis, best_view, *best, stats);
    if (analysis.repair) {
      // The bytes the repair leaves out, counted on the view itself.
      file.rewind();
      ViewReader reader(file, *analysis.repair, buffers);
      uint64_t kept = 0;
      for (size_t got; (got = reader.read(buffers.window())) > 0;) kept += got;
      analysis.repair_removes = stats.size - kept;
    }
    return analysis;
  }
  if (best->late) name_view(analysis, View{}, *best, stats);
  if (far_lines) {
    name_view(analysis, *far_lines, Check{}, stats);
    return analysis;
  }
  name_lasting_damage(analysis, file, buffers, stats, raw);
  return analysis;
}

bool write_view(std::string_view name, const View& repair, dosfs::File& out) {
  dosfs::File source = dosfs::open_read(name);
  Buffers buffers;
  ViewReader reader(source, repair, buffers);
  const std::span<uint8_t> block = buffers.window().first(kBlockBytes);
  bool whole = true;
  for (size_t got; whole && (got = reader.read(block)) > 0;) {
    whole = out.write_block(block.first(got)) == got;
  }
  out.close();
  return whole;
}

std::string repair_summary(const Analysis& analysis) {
  std::string tokens;
  for (const Finding& f : analysis.findings) {
    if (!f.repairable) continue;
    if (!tokens.empty()) tokens += ", ";
    tokens += f.token;
  }
  const uint64_t removed = analysis.repair_removes;
  return tokens + ", " + std::to_string(removed) + (removed == 1 ? " byte" : " bytes") + " removed";
}

std::string finding_text(const Finding& finding, bool repair_offered) {
  std::string text = finding.token + ": " + finding.text;
  if (repair_offered && finding.repairable) text += "; vornc --repair undoes it";
  return text;
}

}  // namespace decoder::damage

namespace decoder::damage {

namespace {

namespace console = platform::console;
namespace run_end = frontend::run_end;
using run_end::End;
using run_end::FatalStop;
using run_end::Finished;
using run_end::Outcome;

constexpr char kDamage[] = "damage: ";

std::vector<std::string> damage_lines(const Analysis& analysis, bool repair_offered) {
  std::vector<std::string> lines;
  for (const Finding& f : analysis.findings) {
    lines.push_back(kDamage + finding_text(f, repair_offered && analysis.repair.has_value()));
  }
  return lines;
}

// Lines below the end: kept for standard error in a run from a script, shown
// in an interactive one.
void add_lines(console::Console& console, Decoder& decoder, End& end,
               std::vector<std::string> lines) {
  if (decoder.from_script) {
    decoder.damage_lines.insert(decoder.damage_lines.end(), lines.begin(), lines.end());
    return;
  }
  if (auto* stop = std::get_if<FatalStop>(&end)) {
    stop->more_lines.insert(stop->more_lines.end(), lines.begin(), lines.end());
    return;
  }
  for (const std::string& line : lines) console.write_line(line);
}

// The capture as it stands after the run: a break after a bad checksum gave
// it its backup name.
std::string capture_now(const Decoder& decoder) {
  if (dosfs::locate(decoder.capture_name)) return decoder.capture_name;
  const std::string backup = backup_name(decoder.capture_name);
  return dosfs::locate(backup) ? backup : decoder.capture_name;
}

std::string form_text(const Analysis& analysis) {
  if (!analysis.form) return "unknown: the header is not where the decoder looks";
  switch (*analysis.form) {
    case Form::YappC:
      return "YappC";
    case Form::Standard:
      return "Yapp";
    case Form::Neither:
      return "neither YappC nor standard YAPP";
    case Form::Alike:
      break;
  }
  return "YappC and standard YAPP alike";
}

std::string two_digits(int n) {
  return std::string(1, static_cast<char>('0' + n / 10)) + static_cast<char>('0' + n % 10);
}

std::string date_text(const Header& header) {
  if (!header.date) return "none";
  const auto fields = platform::dos_time::to_fields(*header.date);
  if (!fields) return "none";
  return std::to_string(fields->year) + "-" + two_digits(fields->month) + "-" +
         two_digits(fields->day) + " " + two_digits(fields->hour) + ":" +
         two_digits(fields->minute) + ":" + two_digits(fields->second);
}

}  // namespace

End name_damage(console::Console& console, Decoder& decoder, Mode asked, End end) {
  const Analysis analysis = analyse(capture_now(decoder), asked);
  add_lines(console, decoder, end, damage_lines(analysis, true));
  return end;
}

End diagnose(console::Console& console, const Decoder& decoder) {
  // A capture that cannot be opened stops as every run's does.
  dosfs::open_read(decoder.capture_name).close();
  const Analysis analysis = analyse(decoder.capture_name, decoder.mode);
  console.write_line("Capture file type    : " + form_text(analysis));
  if (analysis.header) {
    const Header& header = *analysis.header;
    console.write_line("File name            : " + header.carried);
    console.write("Received length      : ");
    console.write_number(header.announced_length);
    console.end_line();
    console.write_line("File date            : " + date_text(header));
    console.write("Data packets         : ");
    console.write_number(analysis.packets);
    console.end_line();
  } else {
    console.write_line("Header               : not found");
  }
  for (const Finding& f : analysis.findings) {
    console.write_line("Damage               : " + finding_text(f, analysis.repair.has_value()));
  }
  if (analysis.repair) {
    console.write_line("Repair               : " + repair_summary(analysis));
  } else if (!analysis.repair_fails.empty()) {
    console.write_line("Repair               : none that checks: " + analysis.repair_fails);
  }
  console.write_line(std::string("Decodes as it is     : ") +
                     (analysis.decodes_as_is ? "yes" : "no"));
  if (analysis.decodes_as_is) return Finished{};
  return Finished{Outcome::BadInput, decoder.capture_name, "does not decode as it is"};
}

End decode_with_repair(console::Console& console, Decoder& decoder) {
  // A join is decoded as it comes: its header announces more than its
  // packets carry, which no repair is about.
  if (decoder.mode == Mode::Join || find_partial_data(decoder.yapp_path)) {
    return decode(console, decoder);
  }
  const Analysis analysis = analyse(decoder.capture_name, decoder.mode);
  if (analysis.decodes_as_is) return decode(console, decoder);
  if (!analysis.repair) {
    std::string why = analysis.repair_fails;
    if (why.empty()) {
      why = analysis.findings.empty() ? "no damage found that it undoes"
                                      : "the damage found cannot be undone";
    }
    End end = FatalStop{"Not repaired: " + why, Outcome::BadInput, decoder.capture_name};
    add_lines(console, decoder, end, damage_lines(analysis, false));
    return end;
  }
  // Under a name of its own, never a file of the user's; gone at the end of
  // the run, also at a signal that ends it.
  dosfs::Temporary copy;
  {
    dosfs::File out = copy.create(decoder.yapp_path);
    if (!write_view(decoder.capture_name, *analysis.repair, out)) {
      return FatalStop{"Trying to write, not able ! (disc full??)", Outcome::IoError, copy.name()};
    }
  }
  decoder.read_name = copy.name();
  decoder.repaired = repair_summary(analysis);
  // The form the repair was proved in.
  if (decoder.mode == Mode::Auto) {
    decoder.mode = analysis.checksum_bytes == 1 ? Mode::YappC : Mode::Standard;
  }
  return decode(console, decoder);
}

}  // namespace decoder::damage
