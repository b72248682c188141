/*
 * Bytes of a capture pass through up to two Stage filters, which drop or swap what a line-ending,
 * line-break or 0xFF damage changed, and come out as a view. ViewReader::read() hands out what
 * cook() has filled and calls it again when that runs out. A Stage carries its state from one
 * block to the next, so the result does not depend on where the blocks are cut. redo() goes the
 * other way, and redo_matches() uses it to test a view against the capture. The rest compares two
 * views, finds a header in one or writes one to a file.
 */
#include "decoder/damage_views.h"

namespace decoder::damage {

namespace packet = yapp::packet;

size_t ViewReader::read(std::span<uint8_t> out) {
  if (view_.undo == Undo::None && view_.then == Undo::None) return read_as_is(out);
  size_t put = 0;
  while (put < out.size()) {
    if (cooked_at_ == cooked_.size()) {
      // A true cook() may still leave nothing to copy, when the whole block was dropped or
      // skipped, so the loop checks the buffer again instead of taking it for the end.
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

// Loops while whole blocks fall within the skip, since returning 0 would mean the end. With a skip
// of 10 and reads of 4 bytes, 4, 4 and 2 are dropped, and the last 2 bytes of the third read move
// to the front and are returned.
size_t ViewReader::read_as_is(std::span<uint8_t> out) {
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

bool ViewReader::cook() {
  cooked_.clear();
  cooked_at_ = 0;
  const size_t got = file_.read_block(raw_);
  const std::span<const uint8_t> in = raw_.first(got);
  // At the end of the file the first stage gives up its held byte before the second stage is told
  // of the end, so that byte still passes through the second undoing.
  if (view_.then == Undo::None) {
    first_.feed(in, got == 0, cooked_);
  } else {
    between_.clear();
    first_.feed(in, got == 0, between_);
    second_.feed(between_, got == 0, cooked_);
  }
  if (skipped_ < view_.skip) {
    const auto dropped =
        static_cast<size_t>(std::min<uint64_t>(cooked_.size(), view_.skip - skipped_));
    skipped_ += dropped;
    cooked_at_ = dropped;
  }
  // The read that finds the end can still yield a held byte; the next call then gives nothing and
  // returns false.
  return got > 0 || !cooked_.empty();
}

void Stage::feed(std::span<const uint8_t> in, bool at_end, std::vector<uint8_t>& out) {
  // The helpers look at the first or last byte of `in` without a check, so an empty block must not
  // reach them; the final flush below still runs.
  if (!in.empty()) {
    switch (undo_) {
      case Undo::None:
        out.insert(out.end(), in.begin(), in.end());
        break;
      case Undo::LfAfterCr:
        drop_lf_after_cr(in, out);
        break;
      case Undo::CrBeforeLf:
        drop_cr_before_lf(in, out);
        break;
      case Undo::CrLfSwapped:
        swap_back(in, out);
        break;
      case Undo::FfDoubled:
        undouble_ff(in, out);
        break;
      case Undo::LineBreaks:
        for (uint8_t b : in) take_line_break(b, out);
        break;
    }
  }
  if (at_end && pending_) {
    pending_ = false;
    out.push_back(undo_ == Undo::FfDoubled ? uint8_t{0xFF} : kCr);
  }
}

void Stage::drop_lf_after_cr(std::span<const uint8_t> in, std::vector<uint8_t>& out) {
  const uint8_t* at = in.data();
  const uint8_t* end = at + in.size();
  // Only one LF goes with each CR, also across blocks: CR | LF LF gives CR LF.
  if (prev_cr_ && *at == kLf) ++at;
  prev_cr_ = false;
  while (at < end) {
    const auto* cr = static_cast<const uint8_t*>(std::memchr(at, kCr, end - at));
    if (cr == nullptr) {
      out.insert(out.end(), at, end);
      return;
    }
    out.insert(out.end(), at, cr + 1);
    at = cr + 1;
    if (at == end) {
      prev_cr_ = true;
    } else if (*at == kLf) {
      ++at;
    }
  }
}

void Stage::drop_cr_before_lf(std::span<const uint8_t> in, std::vector<uint8_t>& out) {
  const uint8_t* at = in.data();
  const uint8_t* end = at + in.size();
  // The CR held from the block before is settled first, because this block's own last byte may set
  // pending_ again.
  if (pending_) {
    pending_ = false;
    if (*at != kLf) out.push_back(kCr);
  }
  if (end[-1] == kCr) {
    pending_ = true;
    --end;
  }
  while (at < end) {
    const auto* lf = static_cast<const uint8_t*>(std::memchr(at, kLf, end - at));
    if (lf == nullptr) {
      out.insert(out.end(), at, end);
      return;
    }
    // `lf > at` keeps lf[-1] inside the bytes not yet copied. Only the nearest CR is dropped: CR
    // CR LF gives CR LF.
    out.insert(out.end(), at, lf > at && lf[-1] == kCr ? lf - 1 : lf);
    out.push_back(kLf);
    at = lf + 1;
  }
}

// LF CR LF comes out as CR LF. A CR with no LF after it stays a CR, which redo() would turn into
// LF, so redo_matches() refuses such a view.
void Stage::swap_back(std::span<const uint8_t> in, std::vector<uint8_t>& out) {
  for (uint8_t b : in) {
    if (pending_) {
      pending_ = false;
      if (b == kLf) {
        out.push_back(kLf);
        continue;
      }
      out.push_back(kCr);
    }
    if (b == kCr) {
      pending_ = true;
    } else {
      out.push_back(b == kLf ? kCr : b);
    }
  }
}

// Pairs are counted from the left: three 0xFF in a row give two, the third standing alone.
void Stage::undouble_ff(std::span<const uint8_t> in, std::vector<uint8_t>& out) {
  const uint8_t* at = in.data();
  const uint8_t* end = at + in.size();
  if (pending_) {
    pending_ = false;
    out.push_back(0xFF);
    if (*at == 0xFF) ++at;
  }
  while (at < end) {
    const auto* ff = static_cast<const uint8_t*>(std::memchr(at, 0xFF, end - at));
    if (ff == nullptr) {
      out.insert(out.end(), at, end);
      return;
    }
    out.insert(out.end(), at, ff);
    at = ff + 1;
    if (at == end) {
      pending_ = true;
      return;
    }
    out.push_back(0xFF);
    if (*at == 0xFF) ++at;
  }
}

void Stage::take_line_break(uint8_t b, std::vector<uint8_t>& out) {
  if (pending_) {
    pending_ = false;
    if (b == kLf) return;
    out.push_back(kCr);
    column_ = 0;
  }
  // column_ counts the bytes since the last line end, so a break is dropped only after a run of
  // exactly columns_ bytes. With a width of 4 and LF breaks, "abcd" LF "ef" gives "abcdef", while
  // an LF after 3 or 5 bytes is kept and restarts the count.
  if (column_ == columns_ && b == (cr_lf_break_ ? kCr : kLf)) {
    column_ = 0;
    // The LF of a CR LF break is told by the next byte.
    pending_ = cr_lf_break_;
    return;
  }
  column_ = b == kCr || b == kLf ? 0 : column_ + 1;
  out.push_back(b);
}

// What a byte turns into depends on that byte alone, so a stream can be redone in blocks cut
// anywhere without carrying state.
void redo(Undo undo, std::span<const uint8_t> in, std::vector<uint8_t>& out) {
  // The byte the damage touches, and the runs between copied as they are.
  uint8_t touched = 0;
  switch (undo) {
    case Undo::LfAfterCr:
      touched = kCr;
      break;
    case Undo::CrBeforeLf:
      touched = kLf;
      break;
    case Undo::FfDoubled:
      touched = 0xFF;
      break;
    case Undo::CrLfSwapped:
      for (uint8_t b : in) {
        if (b == kLf) out.push_back(kCr);
        out.push_back(b == kCr ? kLf : b);
      }
      return;
    case Undo::None:
    case Undo::LineBreaks:
      out.insert(out.end(), in.begin(), in.end());
      return;
  }
  const uint8_t* at = in.data();
  const uint8_t* end = at + in.size();
  while (at < end) {
    const auto* hit = static_cast<const uint8_t*>(std::memchr(at, touched, end - at));
    if (hit == nullptr) {
      out.insert(out.end(), at, end);
      return;
    }
    out.insert(out.end(), at, hit);
    switch (undo) {
      case Undo::LfAfterCr:
        out.insert(out.end(), {kCr, kLf});
        break;
      case Undo::CrBeforeLf:
        out.insert(out.end(), {kCr, kLf});
        break;
      // Only FfDoubled gets here; the kinds not named above have already returned.
      default:
        out.insert(out.end(), {uint8_t{0xFF}, uint8_t{0xFF}});
        break;
    }
    at = hit + 1;
  }
}

namespace {

// Up to out.size() bytes of a file or a view: fewer only at its end.
size_t read_some(platform::dosfs::File& file, std::span<uint8_t> out) {
  return file.read_block(out);
}
size_t read_some(ViewReader& reader, std::span<uint8_t> out) {
  return reader.read(out);
}
template <typename Source>
size_t read_full(Source& source, std::span<uint8_t> out) {
  size_t put = 0;
  // The room left is tested before reading, so a full span costs no further read.
  for (size_t got; put < out.size() && (got = read_some(source, out.subspan(put))) > 0;) {
    put += got;
  }
  return put;
}

}  // namespace

std::optional<uint64_t> redo_matches(std::string_view name, const View& view, Buffers& buffers) {
  View whole = view;
  // The comparison starts at the capture's first byte, so the view must too.
  whole.skip = 0;
  platform::dosfs::File source = platform::dosfs::open_read(name);
  // Opened a second time so that the comparison keeps its own position: the view and the capture
  // advance by different amounts.
  platform::dosfs::File capture = platform::dosfs::open_read(name);
  ViewReader reader(source, whole, buffers);
  const std::span<uint8_t> block = buffers.window().first(kBlockBytes);
  std::vector<uint8_t> once;
  std::vector<uint8_t> again;
  std::vector<uint8_t> expected;
  uint64_t size = 0;
  for (size_t got; (got = reader.read(block)) > 0;) {
    size += got;
    // The damage undone last was done first: done again in the other order.
    once.clear();
    again.clear();
    // For lf-after-cr, a capture holding "A" CR "B" gives a view with the same bytes, but redone
    // it has an LF after the CR, so the two differ and nothing is returned.
    redo(whole.then, block.first(got), once);
    redo(whole.undo, once, again);
    expected.resize(again.size());
    if (read_full(capture, expected) != again.size() || expected != again) return std::nullopt;
  }
  // One more byte is asked for: a capture that goes on after the redone view ends is no match.
  std::array<uint8_t, 1> after{};
  if (read_full(capture, after) != 0) return std::nullopt;
  return size;
}

bool same_bytes(std::string_view name, const View& a, const View& b, uint64_t length,
                Buffers& buffers) {
  platform::dosfs::File file_a = platform::dosfs::open_read(name);
  platform::dosfs::File file_b = platform::dosfs::open_read(name);
  ViewReader reader_a(file_a, a, buffers);
  // The second view reads through buffers of its own.
  Buffers other;
  // A reader keeps references to the vectors of its buffers, so with shared ones a cook() for one
  // view would clear bytes the other has not handed out.
  ViewReader reader_b(file_b, b, other);
  const std::span<uint8_t> block_a = buffers.window().first(kBlockBytes);
  const std::span<uint8_t> block_b = other.window().first(kBlockBytes);
  while (length > 0) {
    const auto n = static_cast<size_t>(std::min<uint64_t>(length, kBlockBytes));
    // A view that ends before `length` counts as different, even if the bytes it has agree.
    if (read_full(reader_a, block_a.first(n)) != n || read_full(reader_b, block_b.first(n)) != n ||
        !std::equal(block_a.begin(), block_a.begin() + static_cast<long>(n), block_b.begin())) {
      return false;
    }
    length -= n;
  }
  return true;
}

std::optional<Header> header_at(std::span<const uint8_t> bytes) {
  if (bytes.size() < 2 || bytes[0] != packet::kSoh) return std::nullopt;
  if (!packet::is_header_candidate(bytes, 0) && !packet::is_empty_file_header_candidate(bytes, 0)) {
    return std::nullopt;
  }
  std::optional<Header> header = find_header(bytes);
  // The header must span exactly the SOH, the count byte and as many bytes as that count says: a
  // count of 30 needs a header_size of 32.
  if (!header || header->header_size != static_cast<size_t>(bytes[1]) + 2) return std::nullopt;
  return header;
}

std::optional<Header> next_header(Cursor& cursor) {
  std::optional<Header> header;
  // Each SOH tried overwrites `header`, so a search that reaches the end leaves it empty; on
  // success the cursor stays on the SOH, where its offset() can be read.
  next_soh(cursor, [&](std::span<const uint8_t> bytes) {
    header = header_at(bytes);
    return header.has_value();
  });
  return header;
}

bool write_view(std::string_view name, const View& repair, platform::dosfs::File& out) {
  platform::dosfs::File source = platform::dosfs::open_read(name);
  Buffers buffers;
  ViewReader reader(source, repair, buffers);
  const std::span<uint8_t> block = buffers.window().first(kBlockBytes);
  bool whole = true;
  // Stops at the first short write; `out` is closed either way and keeps what was written. An
  // empty view writes nothing and gives true.
  for (size_t got; whole && (got = reader.read(block)) > 0;) {
    whole = out.write_block(block.first(got)) == got;
  }
  out.close();
  return whole;
}

}  // namespace decoder::damage
