// Decoding a capture while the terminal is still writing it (--follow): the
// capture is looked at again every kPollInterval, a read that meets its end
// waits for more bytes, and the capture ends where it stands when no byte has
// come for the idle time, the operator presses Ctrl-C, or its name no longer
// reaches the file read (the terminal renamed or erased its log, perhaps
// making a new one under the name). The progress goes straight to standard
// output while the run goes on: one line rewritten in place on a terminal,
// plain lines otherwise. Polls the file only (no host notification), so it is
// the same on every host; constant memory.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "decoder/capture_scan.h"
#include "decoder/decoder_state.h"
#include "decoder/header_search.h"
#include "frontend/command_line.h"
#include "platform/files/dosfs.h"

namespace decoder::follow {

inline constexpr std::chrono::milliseconds kPollInterval{100};
// The BBS's own time-out for a transfer that stalls.
inline constexpr int kDefaultIdleSeconds = 120;
inline constexpr int kMaxIdleSeconds = 86400;

// One run's following of its capture. While it exists Ctrl-C ends nothing by
// itself: it makes the capture end where it stands. The decoding reaches it
// through Decoder::follow.
class Follow final : public GrowingCapture {
 public:
  Follow(frontend::command_line::Sink out, bool terminal, std::chrono::milliseconds idle);
  ~Follow();
  Follow(const Follow&) = delete;
  Follow& operator=(const Follow&) = delete;

  // Waits until a file of that name exists, and keeps it open, as the
  // capture, to the end of the run. False when the capture ended (idle time
  // or Ctrl-C) before it came.
  bool await_file(std::string_view name);

  // Waits until the bytes of `capture` from decoder.start on hold the header
  // packet with the start byte after it, and, for -m auto, the first packets
  // whose form no later byte can change (or the header search's or the form
  // reading's whole window); or until the capture ends. Reads at the end do
  // not wait afterwards, so that the decoder's first reads take the bytes at
  // hand. `decoder` is the transfer whose progress is shown from now on.
  void await_start(platform::dosfs::File& capture, const Decoder& decoder) override;
  // The same for a transfer that may begin at `start` in the capture
  // `capture_name`, in `mode`, before there is a decoder for it.
  void await_header(platform::dosfs::File& capture, uint64_t start, Mode mode,
                    std::string_view capture_name) override;

  // From now on a read at the end of `capture` waits for more bytes. The
  // file stays where it is (it is not moved) while it is read.
  void await_packets(platform::dosfs::File& capture) override;

  // The transfer's last progress line, ended; the next one starts afresh.
  void end_transfer() override;

  // True once the capture has ended: no byte for the idle time, Ctrl-C, or
  // its name gone from the file read.
  bool ended() const { return ended_; }
  // True once the capture's name no longer reaches the file read (looked at
  // again now): what stands under the name (another file, or none) is not
  // the capture, and is neither read nor given the backup name.
  bool capture_gone() override;
  bool ended_by_idle() override;

 private:
  // One pause between two looks at `capture`, which has given `bytes_seen`
  // bytes so far. False once it has ended and been looked at once more
  // since.
  bool pause(const platform::dosfs::File& capture, uint64_t bytes_seen);
  void show_progress(bool force);
  void write_line(const std::string& text);
  std::string progress_text() const;

  frontend::command_line::Sink out_;
  bool terminal_;
  std::chrono::milliseconds idle_;
  std::chrono::steady_clock::time_point last_growth_;
  uint64_t seen_ = 0;
  bool stopping_ = false;  // the capture has ended: one more look, then the end
  bool ended_ = false;
  bool waiting_ = false;   // reads at the end wait
  bool told_end_ = false;  // the line of the end is written
  bool gone_ = false;      // the capture's name reaches another file or none
  // The capture as first found under its name, to tell at the end whether the
  // name still reaches it.
  platform::dosfs::File capture_;

  // The transfer shown.
  const Decoder* decoder_ = nullptr;
  uint64_t transfer_start_ = UINT64_MAX;
  bool header_seen_ = false;
  bool told_waiting_ = false;
  bool transfer_shown_ = false;  // a transfer before this one had its progress shown
  // The rate: from the last wait before the header came, or else the first
  // after it, the capture's bytes there then and its time.
  bool measuring_ = false;
  std::chrono::steady_clock::time_point measure_time_;
  uint64_t measure_from_ = 0;
  bool waited_in_transfer_ = false;  // a wait since the transfer before ended
  std::chrono::steady_clock::time_point last_wait_time_;
  uint64_t last_wait_seen_ = 0;
  int shown_step_ = -1;       // the last tenth of the total told in a plain line
  int64_t shown_count_ = -1;  // the count of the last plain line
  size_t shown_length_ = 0;   // of the line standing on the terminal
  std::string shown_;

  std::array<uint8_t, kHeaderSearchBytes> start_bytes_{};
  std::array<uint8_t, capture_scan::kWindowBytes> window_{};
};

}  // namespace decoder::follow
