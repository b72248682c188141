#include "decoder/follow.h"

#include <algorithm>
#include <span>
#include <thread>

#include "platform/process/fatal_signals.h"

namespace decoder::follow {

namespace {

namespace dosfs = platform::dosfs;
namespace fatal_signals = platform::fatal_signals;
using Clock = std::chrono::steady_clock;

constexpr int kBarCells = 20;

std::string rate_text(double bytes_per_second) {
  bytes_per_second = std::min(bytes_per_second, 1e12);
  if (bytes_per_second < 1000) {
    return std::to_string(static_cast<long long>(bytes_per_second + 0.5)) + " B/s";
  }
  const auto tenths = static_cast<long long>(bytes_per_second / 100 + 0.5);
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " kB/s";
}

}  // namespace

Follow::Follow(frontend::command_line::Sink out, bool terminal, std::chrono::milliseconds idle)
    : out_(std::move(out)), terminal_(terminal), idle_(idle), last_growth_(Clock::now()) {
  fatal_signals::catch_interrupt();
}

Follow::~Follow() {
  fatal_signals::stop_catching_interrupt();
  if (shown_length_ > 0) out_("\n");
}

bool Follow::await_file(std::string_view name) {
  for (;;) {
    if (dosfs::locate(name)) {
      told_waiting_ = false;
      // A capture that cannot be read stops the decoder's own open.
      static_cast<void>(dosfs::try_open_read(name, capture_));
      return true;
    }
    if (!told_waiting_) {
      told_waiting_ = true;
      write_line("Waiting for " + std::string(name));
    }
    if (!pause(dosfs::File(), 0)) return false;
  }
}

void Follow::await_start(dosfs::File& capture, const Decoder& decoder) {
  await_header(capture, decoder.header_window.value_or(decoder.start), decoder.mode,
               decoder.capture_name);
  decoder_ = &decoder;
}

void Follow::await_header(dosfs::File& capture, uint64_t start, Mode mode,
                          std::string_view capture_name) {
  // A new transfer's wait; the windows after one transfer, which the search
  // for the next moves through, share one.
  if (start != transfer_start_) {
    if (decoder_ != nullptr) end_transfer();
    transfer_start_ = start;
  }
  waiting_ = false;
  for (;;) {
    capture.seek(start);
    const size_t got = capture.read_block(start_bytes_);
    uint64_t seen = capture.position();
    const std::optional<Header> header = find_header(std::span(start_bytes_).first(got));
    if (header) {
      bool settled = mode != Mode::Auto || header->empty_file;
      if (!settled) {
        capture.seek(start + header->header_size);
        const size_t in_window = capture.read_block(window_);
        seen = std::max(seen, capture.position());
        settled = in_window == window_.size() ||
                  capture_scan::settled_form(std::span(window_).first(in_window),
                                             header->announced_length);
      }
      if (!header_seen_ && waited_in_transfer_) {
        // The bytes there at the wait before were there already; those read
        // since arrived.
        measuring_ = true;
        measure_time_ = last_wait_time_;
        measure_from_ = last_wait_seen_;
      }
      header_seen_ = true;
      if (settled) return;
    } else if (got == start_bytes_.size()) {
      return;  // no header where the search looks: the decoder says so
    } else if (!told_waiting_) {
      told_waiting_ = true;
      // After a transfer (--all) the wait is for one more, which may never come.
      write_line(
          (transfer_shown_ ? "Waiting for a further transfer in " : "Waiting for the header in ") +
          std::string(capture_name));
    }
    if (!pause(capture, seen)) return;
  }
}

void Follow::await_packets(dosfs::File& capture) {
  waiting_ = true;
  capture.on_end(
      [this, &capture](uint64_t bytes_read) { return waiting_ && pause(capture, bytes_read); });
}

bool Follow::ended_by_idle() {
  // As the end found it: the capture may have its backup name by now.
  return ended_ && !fatal_signals::interrupted() && !gone_;
}

bool Follow::capture_gone() {
  if (!gone_ && capture_.is_open() && !capture_.is_reached_by(capture_.name())) gone_ = true;
  return gone_;
}

void Follow::end_transfer() {
  if (decoder_ != nullptr && header_seen_) {
    show_progress(true);
    transfer_shown_ = true;
  }
  if (terminal_ && shown_length_ > 0) {
    out_("\n");
    shown_length_ = 0;
  }
  shown_.clear();
  decoder_ = nullptr;
  header_seen_ = false;
  told_waiting_ = false;
  measuring_ = false;
  waited_in_transfer_ = false;
  shown_step_ = -1;
  shown_count_ = -1;
}

bool Follow::pause(const dosfs::File& capture, uint64_t bytes_seen) {
  const Clock::time_point now = Clock::now();
  if (bytes_seen > seen_) {
    seen_ = bytes_seen;
    last_growth_ = now;
    // Bytes that came while the idle time ran out: the capture goes on.
    if (!fatal_signals::interrupted() && !gone_ && !ended_) stopping_ = false;
  }
  // The first wait at the end after the header: the bytes there were there
  // already; those that come from now on arrive, and give the rate.
  if (header_seen_ && !measuring_) {
    measuring_ = true;
    measure_time_ = now;
    measure_from_ = seen_;
  }
  // The last wait for this transfer's bytes (for the first, also for the
  // capture to come).
  waited_in_transfer_ = true;
  last_wait_time_ = now;
  last_wait_seen_ = seen_;
  show_progress(false);
  if (ended_) return false;
  if (stopping_) {
    ended_ = true;
    if (!told_end_) {
      told_end_ = true;
      std::string line = fatal_signals::interrupted()
                             ? "Ctrl-C: the capture ends here"
                             : "No new bytes for " + std::to_string(idle_.count() / 1000) +
                                   " s: the capture ends here";
      if (gone_) line = capture.name() + " was renamed or deleted: the capture ends here";
      write_line(line);
    }
    return false;
  }
  // The terminal has re-created its log, or erased it: the file read stays
  // open and readable, so the one more look below still takes every byte
  // written to it.
  if (capture.is_open() && !capture.is_reached_by(capture.name())) gone_ = true;
  // The end has come: one more look takes what arrived before it.
  if (gone_ || fatal_signals::interrupted() || now - last_growth_ >= idle_) {
    stopping_ = true;
    return true;
  }
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(idle_ - (now - last_growth_));
  std::this_thread::sleep_for(std::min(kPollInterval, left));
  return true;
}

std::string Follow::progress_text() const {
  const Decoder& d = *decoder_;
  const int64_t total = d.announced_length;
  const int64_t count = d.counted_length;
  const int percent =
      total <= 0 ? 100 : static_cast<int>(std::min<int64_t>(count, total) * 100 / total);
  // The rate of the capture's bytes that arrived since the measure began;
  // none shown until some have come, and 0 only once none has for a second.
  std::string rate;
  if (measuring_) {
    const double seconds = std::chrono::duration<double>(Clock::now() - measure_time_).count();
    // The transfer's bytes read: those seen at a wait, or up to its end.
    const uint64_t there = std::max(seen_, d.end_position);
    const uint64_t arrived = there > measure_from_ ? there - measure_from_ : 0;
    if (arrived > 0 && seconds > 0) {
      rate = rate_text(static_cast<double>(arrived) / seconds);
    } else if (seconds >= 1) {
      rate = rate_text(0);
    }
  }
  std::string text(bare_name(d.decoded_name));
  text += ": " + std::to_string(count) + " of " + std::to_string(total) + " bytes, " +
          std::to_string(percent) + "%";
  if (!rate.empty()) text += ", " + rate;
  if (terminal_) {
    const int filled = percent * kBarCells / 100;
    text += " [" + std::string(static_cast<size_t>(filled), '#') +
            std::string(static_cast<size_t>(kBarCells - filled), '-') + "]";
  }
  return text;
}

void Follow::show_progress(bool force) {
  // Shown once the decoder has taken the header: its name and length.
  if (decoder_ == nullptr || !header_seen_ || decoder_->decoded_name.empty()) return;
  const std::string text = progress_text();
  if (terminal_) {
    if (text == shown_) return;
    std::string line = "\r" + text;
    if (text.size() < shown_length_) line += std::string(shown_length_ - text.size(), ' ');
    out_(line);
    shown_ = text;
    shown_length_ = std::max(shown_length_, text.size());
    return;
  }
  // Plain lines: one for each tenth of the total reached, and the last.
  const int64_t total = decoder_->announced_length;
  const int step =
      total <= 0
          ? 10
          : static_cast<int>(std::min<int64_t>(decoder_->counted_length, total) * 10 / total);
  if (step > shown_step_ || (force && decoder_->counted_length != shown_count_)) {
    shown_step_ = std::max(step, shown_step_);
    shown_count_ = decoder_->counted_length;
    out_(text + "\n");
  }
}

void Follow::write_line(const std::string& text) {
  if (terminal_ && shown_length_ > 0) {
    out_("\n");
    shown_length_ = 0;
    shown_.clear();
  }
  out_(text + "\n");
}

}  // namespace decoder::follow
