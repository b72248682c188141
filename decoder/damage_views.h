// The capture read through an undoing: the views of the analysis of a
// failed decode (damage_analysis.h) and of a repair's copy. Streaming and in
// constant memory, whatever the capture's size; the buffers are kept from one
// analysis to the next.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "decoder/damage_kinds.h"
#include "decoder/header_search.h"
#include "platform/files/dosfs.h"
#include "platform/files/memory_poison.h"
#include "yapp/packet.h"

namespace decoder::damage {

struct View {
  // Undone from the capture's bytes first; `then` is undone from what that
  // leaves (two damages done one after the other, `then`'s first).
  Undo undo = Undo::None;
  Undo then = Undo::None;
  size_t columns = 0;       // LineBreaks: the run after which a break was inserted
  bool cr_lf_break = true;  // LineBreaks: the break is CR LF, else LF alone
  // Bytes of the view before the header's SOH left out (a repair that takes
  // a late header where it stands).
  uint64_t skip = 0;

  bool same_undoing(const View& other) const {
    return undo == other.undo && then == other.then && columns == other.columns &&
           cr_lf_break == other.cr_lf_break;
  }
};

inline constexpr uint8_t kCr = 0x0D;
inline constexpr uint8_t kLf = 0x0A;

inline constexpr size_t kBlockBytes = 1 << 16;
// A header packet and the two bytes after it.
inline constexpr size_t kHeaderWindow = 2 + 255 + 2;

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

  std::span<uint8_t> raw() { return held_->raw; }             // a block as read
  std::span<uint8_t> window() { return held_->window; }       // a cursor's
  std::vector<uint8_t>& cooked() { return held_->cooked; }    // a block through a view
  std::vector<uint8_t>& between() { return held_->between; }  // ... through its first undoing

 private:
  static constexpr size_t kWindowBytes = 4 * kBlockBytes;
  struct Held {
    std::array<uint8_t, kBlockBytes> raw;
    std::array<uint8_t, kWindowBytes> window;
    std::vector<uint8_t> cooked;
    std::vector<uint8_t> between;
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

// One undoing applied to a stream of bytes, a block at a time. An undoing
// takes the bytes of its damage where they stand and leaves every other byte
// as it is: where the damage was not done (a CR without its LF after it for
// lf-after-cr) the view is no exact undoing, which redo_matches tells.
class Stage {
 public:
  Stage(Undo undo, size_t columns, bool cr_lf_break)
      : undo_(undo), columns_(columns), cr_lf_break_(cr_lf_break) {}

  // The bytes of `in` through the undoing, appended to `out`; at the end of
  // the stream (`at_end`) a byte held for the next block is given too.
  void feed(std::span<const uint8_t> in, bool at_end, std::vector<uint8_t>& out);

 private:
  // Every LF right after a CR left out, the block copied in runs between.
  void drop_lf_after_cr(std::span<const uint8_t> in, std::vector<uint8_t>& out);
  // Every CR right before a LF left out; a CR at the block's end waits for
  // the next block's first byte.
  void drop_cr_before_lf(std::span<const uint8_t> in, std::vector<uint8_t>& out);
  // Each CR LF back to LF, each LF alone back to CR.
  void swap_back(std::span<const uint8_t> in, std::vector<uint8_t>& out);
  // The second 0xFF of each pair left out.
  void undouble_ff(std::span<const uint8_t> in, std::vector<uint8_t>& out);
  // A CR LF break is taken only as the pair: a lone CR at the width is the
  // capture's own.
  void take_line_break(uint8_t b, std::vector<uint8_t>& out);

  Undo undo_;
  size_t columns_;
  bool cr_lf_break_;
  bool prev_cr_ = false;  // the last byte of the block before was a CR
  bool pending_ = false;  // a CR (0xFF) held until the next byte tells whether it is kept
  size_t column_ = 0;
};

// The damage `undo` undoes, done again to `in`, appended to `out`: a LF
// after every CR, a CR before every LF, every CR to LF and LF to CR LF, every
// 0xFF doubled. Not for LineBreaks, which no repair undoes.
void redo(Undo undo, std::span<const uint8_t> in, std::vector<uint8_t>& out);

// The capture read through a view: the bytes of the damage dropped, and the
// first `skip` bytes of what is left. One reader at a time uses the buffers.
class ViewReader {
 public:
  ViewReader(platform::dosfs::File& file, const View& view, Buffers& buffers)
      : file_(file),
        view_(view),
        raw_(buffers.raw()),
        cooked_(buffers.cooked()),
        between_(buffers.between()),
        first_(view.undo, view.columns, view.cr_lf_break),
        second_(view.then, view.columns, view.cr_lf_break) {
    cooked_.clear();
  }

  // Up to out.size() bytes of the view; 0 at its end.
  size_t read(std::span<uint8_t> out);

 private:
  // The capture as it is, straight into `out`: the pass every failed or
  // diagnosed capture gets first, at the speed of reading it.
  size_t read_as_is(std::span<uint8_t> out);

  // The next raw block through the view into cooked_, the bytes still to be
  // skipped passed over; false at the end.
  bool cook();

  platform::dosfs::File& file_;
  View view_;
  std::span<uint8_t> raw_;
  std::vector<uint8_t>& cooked_;
  std::vector<uint8_t>& between_;
  Stage first_;
  Stage second_;
  size_t cooked_at_ = 0;
  uint64_t skipped_ = 0;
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
std::optional<Header> header_at(std::span<const uint8_t> bytes);

// Moves the cursor to the next SOH of the view whose bytes from there on
// pass `test`, and gives true; false at the view's end. `test` sees the
// bytes from the SOH on, kHeaderWindow of them where the view holds as many.
template <typename Test>
bool next_soh(Cursor& cursor, Test test) {
  for (;;) {
    if (cursor.ensure(kHeaderWindow) == 0) return false;
    const auto* soh = static_cast<const uint8_t*>(
        std::memchr(cursor.data(), yapp::packet::kSoh, cursor.available()));
    if (soh == nullptr) {
      cursor.advance(cursor.available());
      continue;
    }
    cursor.advance(static_cast<size_t>(soh - cursor.data()));
    if (test(std::span<const uint8_t>(cursor.data(), cursor.ensure(kHeaderWindow)))) return true;
    cursor.advance(1);
  }
}

// Moves the cursor to the SOH of the view's first header and gives it, or
// nothing at the view's end.
std::optional<Header> next_header(Cursor& cursor);

// Whether the damage of `view` done again to the whole view gives the
// capture `name` byte for byte: the view is then the one capture that damage
// makes of it. The view's size when it does, else nothing; the view's
// `skip` is not looked at.
std::optional<uint64_t> redo_matches(std::string_view name, const View& view, Buffers& buffers);

// Whether the first `length` bytes of the views `a` and `b` of the capture
// `name` are the same, both views holding as many.
bool same_bytes(std::string_view name, const View& a, const View& b, uint64_t length,
                Buffers& buffers);

// Writes the view `repair` of the capture `name` to the file `out`, which it
// closes. False when the disk took fewer bytes; other failures are run-time
// error stops.
[[nodiscard]] bool write_view(std::string_view name, const View& repair,
                              platform::dosfs::File& out);

}  // namespace decoder::damage
