#include "decoder/transfers.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "decoder/capture_scan.h"
#include "decoder/damage_report.h"
#include "decoder/header_search.h"
#include "decoder/recovery.h"
#include "yapp/packet.h"

namespace decoder {

namespace {

namespace dosfs = platform::dosfs;
namespace packet = yapp::packet;
namespace run_end = frontend::run_end;
using capture_scan::Form;
using Buffer = std::array<uint8_t, kPacketBufferSize>;

bool decoded_completely(const run_end::End& end) {
  return run_end::outcome_of(end) == run_end::Outcome::Done;
}

// Whether the end-of-file packet stands at `position`.
bool end_of_file_at(dosfs::File& capture, uint64_t position, Buffer& buffer) {
  capture.seek(position);
  const size_t got = capture.read_block(std::span(buffer).first(2));
  return got == 2 && buffer[0] == packet::kEtx && buffer[1] == packet::kEndOfFileSecond;
}

// A later transfer's header may stand anywhere behind the end-of-file packet
// before it: the search moves through windows of the header search's size,
// each overlapping the one before by a whole header packet and the two bytes
// after it, so that a header that one window cuts stands whole in the next.
constexpr size_t kWindowStep = kHeaderSearchBytes - (2 + 255 + 2);

// The header found in the window of the header search's size at `window`,
// with its size counted from the capture's start; and whether the window was
// full (bytes behind it may hold a header).
std::optional<Header> header_in_window(dosfs::File& capture, uint64_t window, Buffer& buffer,
                                       bool& full) {
  capture.seek(window);
  const size_t got = capture.read_block(std::span(buffer).first(kHeaderSearchBytes));
  full = got == kHeaderSearchBytes;
  std::optional<Header> header = find_header(std::span(buffer).first(got));
  if (header) header->header_size += window;
  return header;
}

// The window that holds the header of the transfer whose bytes begin at
// `start`, and the header; nothing when none follows. A capture still being
// written is waited for, window by window, until one holds a header or the
// capture ends.
std::optional<std::pair<uint64_t, Header>> next_header(dosfs::File& capture, uint64_t start,
                                                       Buffer& buffer,
                                                       const Decoder* waiting = nullptr) {
  for (uint64_t window = start;; window += kWindowStep) {
    if (waiting && waiting->follow) {
      waiting->follow->await_header(capture, window, waiting->mode, waiting->capture_name);
    }
    bool full = false;
    std::optional<Header> header = header_in_window(capture, window, buffer, full);
    if (header) return std::pair{window, std::move(*header)};
    if (!full) return std::nullopt;
  }
}

// Where the packets of `header`'s transfer, read with `checksum` bytes after
// each packet's data, reach its announced length; nothing when they do not.
std::optional<uint64_t> end_of_packets(dosfs::File& capture, const Header& header, size_t checksum,
                                       Buffer& buffer) {
  capture.seek(header.header_size);
  int64_t count = 0;
  do {
    if (capture.read_block(std::span(buffer).first(2)) < 2 || buffer[0] != packet::kStx) {
      return std::nullopt;
    }
    const size_t data = buffer[1] == 0 ? packet::kMaxData : buffer[1];
    if (capture.read_block(std::span(buffer).first(data + checksum)) < data + checksum) {
      return std::nullopt;
    }
    count += static_cast<int64_t>(data);
  } while (count < header.announced_length);
  if (count != header.announced_length) return std::nullopt;
  return capture.position();
}

// Where a transfer's last packet ends, read in the form its packets show.
std::optional<uint64_t> end_of_transfer(dosfs::File& capture, const Header& header,
                                        Buffer& buffer) {
  if (header.empty_file) return header.header_size;
  const Form form =
      capture_scan::read_forms(capture, buffer, header.header_size, header.announced_length);
  for (const size_t checksum : {size_t{1}, size_t{0}}) {
    if ((form == Form::YappC && checksum == 0) || (form == Form::Standard && checksum == 1) ||
        form == Form::Neither) {
      continue;
    }
    const std::optional<uint64_t> end = end_of_packets(capture, header, checksum, buffer);
    if (end && end_of_file_at(capture, *end, buffer)) return end;
  }
  return std::nullopt;
}

// The transfer that follows the one ended at `end_position`: its bytes
// begin after that end-of-file packet, and the window behind it that holds
// its header. A capture still being written is waited for.
struct NextTransfer {
  uint64_t start = 0;
  uint64_t header_window = 0;
};
std::optional<NextTransfer> next_transfer(const Decoder& next, uint64_t end_position,
                                          Buffer& buffer) {
  // The name no longer reaches the capture followed: it holds no more.
  if (next.follow && next.follow->capture_gone()) return std::nullopt;
  dosfs::File capture = dosfs::open_read(next.capture_name);
  if (next.follow) next.follow->await_packets(capture);
  if (!end_of_file_at(capture, end_position, buffer)) return std::nullopt;
  const uint64_t start = end_position + 2;
  const auto found = next_header(capture, start, buffer, &next);
  if (!found) return std::nullopt;
  return NextTransfer{start, found->first};
}

}  // namespace

std::string further_transfers_line(int64_t count) {
  return "The capture holds " + std::to_string(count) +
         (count == 1 ? " more transfer" : " more transfers") + ": decode it again with --all";
}

int64_t count_further_transfers(std::string_view capture_name, uint64_t end_position) {
  dosfs::File capture = dosfs::open_read(capture_name);
  Buffer buffer{};
  int64_t count = 0;
  std::optional<uint64_t> end = end_position;
  while (end && end_of_file_at(capture, *end, buffer)) {
    const auto found = next_header(capture, *end + 2, buffer);
    if (!found) break;
    ++count;
    end = end_of_transfer(capture, found->second, buffer);
  }
  return count;
}

namespace {

// Without --all: the one transfer as decode() gives it, its capture renamed
// there; then the line that tells of the others, read from the capture
// under the name it bears now.
run_end::End decode_first(platform::console::Console& console, Decoder& decoder) {
  const run_end::End end = damage::decode_naming_damage(console, decoder);
  if (decoder.follow) decoder.follow->end_transfer();
  if (!decoded_completely(end) || (decoder.follow && decoder.follow->capture_gone())) return end;
  const std::string capture =
      keeps_capture_name(decoder) ? decoder.capture_name : backup_name(decoder.capture_name);
  const int64_t further = count_further_transfers(capture, decoder.end_position);
  if (further > 0) console.write_line(further_transfers_line(further));
  return end;
}

}  // namespace

run_end::End decode_transfers(platform::console::Console& console, Decoder& decoder, bool all,
                              const std::function<bool(int64_t further)>& next) {
  if (!all) return decode_first(console, decoder);
  // Each later transfer starts from the run's settings, not from what the
  // one before found out.
  Decoder settings = make_decoder({decoder.yapp_path, decoder.decoded_path}, decoder.capture_name);
  settings.mode = decoder.mode == Mode::Join ? Mode::YappC : decoder.mode;
  settings.from_script = decoder.from_script;
  settings.follow = decoder.follow;
  settings.defer_backup = true;

  decoder.defer_backup = true;
  run_end::End end = damage::decode_naming_damage(console, decoder);
  bool backup_due = decoder.backup_due;
  bool backup_refused = decoder.backup_refused;
  Buffer buffer{};
  while (decoded_completely(end)) {
    if (decoder.follow) decoder.follow->end_transfer();
    const std::optional<NextTransfer> later = next_transfer(settings, decoder.end_position, buffer);
    if (!later) break;
    if (next && !next(count_further_transfers(settings.capture_name, decoder.end_position))) break;
    // What the run decoded so far goes on with it: no later transfer
    // replaces it.
    std::vector<DecodedFile> decoded_earlier = std::move(decoder.decoded_earlier);
    decoder = settings;
    decoder.decoded_earlier = std::move(decoded_earlier);
    decoder.start = later->start;
    decoder.header_window = later->header_window;
    end = decode(console, decoder);
    backup_due = backup_due || decoder.backup_due;
    backup_refused = backup_refused || decoder.backup_refused;
  }
  if (decoder.follow) decoder.follow->end_transfer();
  // A decoded file that bears the backup name is never erased for it.
  if (backup_due && !backup_refused) backup_rename(decoder);
  return end;
}

}  // namespace decoder
