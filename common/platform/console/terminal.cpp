// The terminal backend on every host: the keys read and decoded, with the
// pause that tells a lone Esc, and the screen painted lazily, only the cells
// that changed, through the host's few terminal calls (terminal_host.h).
#include "platform/console/terminal.h"

#include <algorithm>
#include <limits>
#include <span>

#include "platform/console/key_decoder.h"
#include "platform/console/screen_text.h"
#include "platform/console/terminal_host.h"

namespace platform::terminal {
namespace {

namespace host = terminal_host;

}  // namespace

TerminalBackend::TerminalBackend(int in_fd, int out_fd, Charset charset)
    : utf8_(charset == Charset::Utf8 || (charset == Charset::FromLocale && locale_is_utf8())) {
  const host::Devices devices = host::take(in_fd, out_fd, utf8_);
  input_pauses_ = devices.input_pauses;
  out_is_terminal_ = devices.output_is_terminal;
}

TerminalBackend::~TerminalBackend() {
  host::release();
}

// ---- Keys ----

bool TerminalBackend::wait_for_input() {
  while (keys_.empty()) {
    decode_pending(!input_ended_);
    if (!keys_.empty()) break;
    if (input_ended_) return false;
    // On a terminal, bytes left over are the start of a sequence: wait only a
    // moment for its rest. A stream of keys has no such pauses; it continues
    // or ends.
    const bool sequence_started = input_pauses_ && !pending_.empty();
    if (read_input(sequence_started ? kEscTimeoutMs : -1)) decode_pending(false);
  }
  return true;
}

bool TerminalBackend::key_waiting() {
  if (keys_.empty() && !input_ended_) {
    read_input(0);
    decode_pending(!input_ended_);
    while (keys_.empty() && !pending_.empty() && input_pauses_ && !input_ended_) {
      const bool timed_out = read_input(kEscTimeoutMs);
      decode_pending(!timed_out && !input_ended_);
    }
  }
  if (input_ended_) decode_pending(false);
  return !keys_.empty() || input_ended_;
}

uint8_t TerminalBackend::take_key() {
  if (keys_.empty() && !wait_for_input()) return keys::kEsc;
  const uint8_t key = keys_.front();
  keys_.pop_front();
  return key;
}

void TerminalBackend::decode_pending(bool input_may_continue) {
  const auto encoding = utf8_ ? key_decoder::Encoding::Utf8 : key_decoder::Encoding::Bytes;
  while (!pending_.empty()) {
    const auto decoded = key_decoder::decode_key(pending_, input_may_continue, encoding);
    if (decoded.incomplete || decoded.consumed == 0) return;
    keys_.insert(keys_.end(), decoded.codes.begin(), decoded.codes.end());
    pending_.erase(0, decoded.consumed);
  }
}

// Waits up to `timeout_ms` (-1: without end) for one read of input; true when
// nothing came in the time. A repaint that falls due meanwhile (a resized or
// resumed terminal) is made and the wait goes on.
bool TerminalBackend::read_input(int timeout_ms) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeout_ms, 0));
  for (;;) {
    if (host::repaint_due()) repaint_afresh();
    int wait_ms = -1;
    if (timeout_ms >= 0) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      wait_ms = static_cast<int>(std::max<long long>(left.count(), 0));
    }
    switch (host::read(wait_ms, pending_, keys_)) {
      case host::Read::Interrupted:
        continue;
      case host::Read::TimedOut:
        return true;
      case host::Read::Ended:
        input_ended_ = true;
        return false;
      case host::Read::Data:
        return false;
    }
  }
}

// ---- Painting ----

void TerminalBackend::show(const console::Screen& screen, bool urgent) {
  if (!out_is_terminal_ || finished_) return;
  screen_ = &screen;
  if (host::repaint_due()) repaint_afresh();
  if (painted_ && screen.version() == painted_version_) return;
  if (!urgent && std::chrono::steady_clock::now() < next_paint_) return;
  paint(screen, screen.row());
}

unsigned TerminalBackend::shows_to_pass_by() const {
  if (!out_is_terminal_ || finished_) return std::numeric_limits<unsigned>::max();
  return kShowsPerClockRead - 1;
}

// A resized terminal, or one back after a stop, is painted afresh.
void TerminalBackend::repaint_afresh() {
  if (!out_is_terminal_ || finished_) return;
  needs_clear_ = true;
  if (painted_ && screen_ != nullptr) paint(*screen_, screen_->row());
}

// Brings the view up to date with the screen, handing the host only the cells
// that changed. The view holds `anchor_row`: on a window of fewer than 25 rows
// it slides down as far as that row needs.
void TerminalBackend::paint(const console::Screen& screen, int anchor_row) {
  const std::optional<host::Window> window = host::window();
  if (!window) return;
  host::Paint frame;
  if (needs_clear_ || window->unknown) {
    frame.clear = true;
    for (auto& row : shown_) row.fill(' ');
    needs_clear_ = false;
  }
  const int view_rows = std::min(window->rows, console::kRows);
  const int view_top = std::max(1, anchor_row - view_rows + 1);
  const int width = std::min(window->columns, console::kColumns);
  std::array<host::Cells, console::kRows> changed;
  size_t changed_rows = 0;
  for (int view_row = 1; view_row <= view_rows; ++view_row) {
    const int model_row = view_top + view_row - 1;
    Row& shown = shown_[view_row - 1];
    auto wanted = [&](int column) { return screen.cell(column, model_row); };
    int first = 1;
    while (first <= width && wanted(first) == shown[first - 1]) ++first;
    if (first > width) continue;
    int last = width;
    while (last > first && wanted(last) == shown[last - 1]) --last;
    bool rest_blank = true;
    for (int column = last + 1; column <= width && rest_blank; ++column) {
      rest_blank = wanted(column) == ' ';
    }
    for (int column = first; column <= last; ++column) shown[column - 1] = wanted(column);
    const auto cells = std::span<const uint8_t>(shown).subspan(first - 1, last - first + 1);
    changed[changed_rows++] = {view_row, first, cells, rest_blank};
  }
  frame.rows = std::span<const host::Cells>(changed.data(), changed_rows);
  frame.cursor_row = std::clamp(screen.row() - view_top + 1, 1, view_rows);
  frame.cursor_column = std::min(screen.column(), window->columns);
  frame.bell = screen.bells() > bells_rung_;
  // The shell goes on at the first row below all text, or at the cursor's
  // row when that is lower and still empty, so a finished screen stays whole.
  const int leave_row = std::max(
      std::max(screen.row(), screen_text::last_nonblank_row(screen) + 1) - view_top + 1, 1);
  frame.leave_row = std::min(leave_row, view_rows);
  frame.leave_below = leave_row > view_rows;
  host::paint(frame);
  bells_rung_ = screen.bells();
  painted_ = true;
  painted_version_ = screen.version();
  next_paint_ = std::chrono::steady_clock::now() + kPaintInterval;
}

void TerminalBackend::finish(const console::Screen& screen) {
  if (finished_) return;
  if (out_is_terminal_) {
    screen_ = &screen;
    if (host::repaint_due()) repaint_afresh();
    // The last view holds the cursor and everything written above it.
    paint(screen, std::max(screen.row(), screen_text::last_nonblank_row(screen)));
  } else {
    output_failed_ = !host::write_text(screen_text::as_text(screen, screen_text::glyphs(utf8_)));
  }
  finished_ = true;
  host::give_back();
}

}  // namespace platform::terminal
