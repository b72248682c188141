#include "decoder/damage_views.h"

namespace decoder::damage {

namespace packet = yapp::packet;

size_t ViewReader::read(std::span<uint8_t> out) {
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

void ViewReader::drop_lf_after_cr(size_t got) {
  const uint8_t* at = raw_.data();
  const uint8_t* end = at + got;
  if (prev_cr_ && *at == kLf) ++at;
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
      ++at;
    }
  }
}

void ViewReader::drop_cr_before_lf(size_t got) {
  const uint8_t* at = raw_.data();
  const uint8_t* end = at + got;
  if (pending_cr_) {
    pending_cr_ = false;
    if (*at != kLf) emit(kCr);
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
    } else {
      emit(at, lf);
    }
    emit(kLf);
    at = lf + 1;
  }
}

void ViewReader::take_line_break(uint8_t b) {
  if (pending_cr_) {
    pending_cr_ = false;
    if (b == kLf) return;
    emit(kCr);
    column_ = 0;
  }
  if (column_ == view_.columns && b == (view_.cr_lf_break ? kCr : kLf)) {
    column_ = 0;
    // The LF of a CR LF break is told by the next byte.
    pending_cr_ = view_.cr_lf_break;
    return;
  }
  column_ = b == kCr || b == kLf ? 0 : column_ + 1;
  emit(b);
}

std::optional<Header> header_at(std::span<const uint8_t> bytes) {
  if (bytes.size() < 2 || bytes[0] != packet::kSoh) return std::nullopt;
  if (!packet::is_header_candidate(bytes, 0) && !packet::is_empty_file_header_candidate(bytes, 0)) {
    return std::nullopt;
  }
  std::optional<Header> header = find_header(bytes);
  if (!header || header->header_size != static_cast<size_t>(bytes[1]) + 2) return std::nullopt;
  return header;
}

std::optional<Header> next_header(Cursor& cursor) {
  std::optional<Header> header;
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
  for (size_t got; whole && (got = reader.read(block)) > 0;) {
    whole = out.write_block(block.first(got)) == got;
  }
  out.close();
  return whole;
}

}  // namespace decoder::damage
