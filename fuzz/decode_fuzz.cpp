// The decoder on damaged captures: a valid header followed by arbitrary bytes,
// decoded in mode C, S or J in a scratch directory, and the outcome checked
// against a model of the packet loop and its files written here. (The line an
// answer that contradicts the capture adds follows the form capture_scan
// reads, whose own tests check it.)
//
// Input: flags (3 bytes), the length of an older "YAPP.BRK" (2 bytes), a raw
// announced length (2 bytes), then either the bytes after the first STX, or
// (framed, flag bit 2 of the third byte) two bytes per data packet from which
// whole packets are built, damaged as those bytes say; framed streams reach
// the long runs of good packets that random bytes seldom make.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "decoder/capture_scan.h"
#include "decoder/damage_kinds.h"
#include "decoder/decoder.h"
#include "fuzz_support.h"
#include "platform/files/routines.h"
#include "platform/process/program_end.h"
#include "support/scripted_backend.h"

namespace {

namespace console = platform::console;
namespace damage = decoder::damage;
using frontend::run_end::run_program;

using fuzz::Bytes;
using fuzz::check;

constexpr size_t kMaxStream = 4096;
constexpr size_t kMaxFramed = 8192;
constexpr size_t kMaxPartial = 4500;

// The mode question's answers: the keys and the mode they give. F9 and Del
// give 0 first, which is shown and asked again, then the codes of C and S.
struct KeyChoice {
  std::string_view keys;
  char mode;
};
constexpr KeyChoice kKeyChoices[] = {
    {"C", 'C'},
    {"c", 'C'},
    {"S", 'S'},
    {"s", 'S'},
    {"J", 'J'},
    {"j", 'J'},
    {std::string_view("\0C", 2), 'C'},
    {std::string_view("\0S", 2), 'S'},
};

// Names a header can carry: the bare name the decoder keeps and whether DOS
// can hold it. Some meet the work files, the capture or its backup name.
struct NameChoice {
  std::string_view carried;
  std::string_view bare;
  bool creatable;
};
constexpr NameChoice kNameChoices[] = {
    {"TEST.TXT", "TEST.TXT", true},
    {"..\\UP\\X.DAT", "X.DAT", true},
    {"c:\\tmp/low.txt", "low.txt", true},
    {"", "", false},
    {"YAPP.IN", "YAPP.IN", true},
    {"YAPP.BRK", "YAPP.BRK", true},
    {"YAPP.ERR", "YAPP.ERR", true},
    {"YAPP.BAK", "YAPP.BAK", true},
    {"CAPTURE", "CAPTURE", true},
    {"CAPTURE.BAK", "CAPTURE.BAK", true},
    {"D", "D", true},
    {"A*B.TXT", "A*B.TXT", false},
    {".PROFILE", ".PROFILE", false},
    {"IN.BAK", "IN.BAK", true},
    {"Y", "Y", true},
    {"R:SUB\\NOTES.TXT", "NOTES.TXT", true},
};

// Capture names and their backup names.
struct CaptureChoice {
  std::string_view name;
  std::string_view backup;
};
constexpr CaptureChoice kCaptureChoices[] = {
    {"YAPP.IN", "YAPP.BAK"},
    {"CAPTURE", "CAPTURE.BAK"},
    {"IN.BAK", "IN.BAK"},
    {"YAPP.IN", "YAPP.BAK"},
};

constexpr std::string_view kTextBefore = "*** Connected to BBS, sending YAPP ***\r\n";
constexpr std::string_view kOldRequest = "an older resume request, longer than a new one\r\n";
// Directories that always exist in the scratch directory.
const std::set<std::string> kDirectories = {"Y", "D"};

enum class LengthChoice { Raw, Whole, OneMore, Less };

struct Case {
  KeyChoice key;
  bool wrong_key_first = false;
  LengthChoice length_choice = LengthChoice::Raw;
  bool text_before = false;
  bool old_request = false;
  NameChoice name;
  bool old_partial = false;
  bool yapp_dir = false;
  bool decoded_dir = false;
  CaptureChoice capture;
  uint16_t partial_length = 0;
  int16_t raw_length = 0;
  Bytes stream;  // the capture after the header: STX, then the fuzz bytes
};

// Packets from pairs of bytes: the length byte and damage bits. Bit 0 puts the
// checksum off by one, bit 1 cuts the stream short by 1 to 16 bytes (bits 4 to
// 7) and ends it, bit 2 ends the stream with the end-of-file packet instead,
// bit 3 leaves the checksum byte out. The data bytes are made up, so that a
// few input bytes give long streams. The first packet always starts with STX.
Bytes framed_stream(const Bytes& records, int checksum_bytes) {
  Bytes stream;
  for (size_t i = 0; i < records.size() && stream.size() < kMaxFramed; i += 2) {
    const uint8_t length = records[i];
    const uint8_t damage = i + 1 < records.size() ? records[i + 1] : 0;
    if ((damage & 4) != 0 && !stream.empty()) {
      stream.insert(stream.end(), {0x03, 0x01});
      break;
    }
    stream.insert(stream.end(), {0x02, length});
    uint8_t sum = 0;
    for (size_t k = 0; k < (length == 0 ? 256u : length); ++k) {
      const auto byte = static_cast<uint8_t>(k * 13 + i * 7 + damage);
      stream.push_back(byte);
      sum = static_cast<uint8_t>(sum + byte);
    }
    if (checksum_bytes == 1 && (damage & 8) == 0) stream.push_back(sum + (damage & 1));
    if ((damage & 2) != 0) {
      stream.resize(stream.size() - std::min<size_t>(stream.size() - 1, 1 + (damage >> 4)));
      break;
    }
  }
  if (stream.empty()) stream.push_back(0x02);
  return stream;
}

Case read_case(std::span<const uint8_t> input) {
  fuzz::InputReader in(input);
  Case c;
  const uint8_t a = in.byte();
  const uint8_t b = in.byte();
  const uint8_t d = in.byte();
  c.key = kKeyChoices[a & 7];
  c.wrong_key_first = (a & 8) != 0;
  c.length_choice = static_cast<LengthChoice>((a >> 4) & 3);
  c.text_before = (a & 0x40) != 0;
  c.old_request = (a & 0x80) != 0;
  c.name = kNameChoices[b & 15];
  c.old_partial = (b & 0x10) != 0;
  c.yapp_dir = (b & 0x20) != 0;
  c.decoded_dir = (b & 0x40) != 0;
  c.capture = kCaptureChoices[d & 3];
  c.partial_length = static_cast<uint16_t>(in.u16() % kMaxPartial);
  c.raw_length = static_cast<int16_t>(in.u16());
  const Bytes rest = in.rest(kMaxStream);
  if ((d & 4) != 0) {
    c.stream = framed_stream(rest, c.key.mode == 'S' ? 0 : 1);
  } else {
    c.stream = Bytes{0x02};
    c.stream.insert(c.stream.end(), rest.begin(), rest.end());
  }
  return c;
}

std::string upper(std::string_view name) {
  std::string out(name);
  for (char& ch : out) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  }
  return out;
}

Bytes bytes_of(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

Bytes partial_data(size_t n) {
  Bytes out(n);
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(i * 31 + 7);
  return out;
}

// The resume request for `count` bytes: ACK 0x01 NAK, K, 'R' NUL, the digits,
// NUL 'C' NUL, with K the number of bytes after it.
Bytes resume_request(int64_t count) {
  const std::string digits = std::to_string(count);
  Bytes out{0x06, 0x01, 0x15, static_cast<uint8_t>(5 + digits.size()), 'R', 0x00};
  out.insert(out.end(), digits.begin(), digits.end());
  out.insert(out.end(), {0x00, 'C', 0x00});
  return out;
}

Bytes header_packet(std::string_view name, int32_t length) {
  const std::string size = std::to_string(length);
  Bytes out{0x01, 0};
  if (name.empty()) {
    out.push_back(0x00);  // an empty name field is a NUL passed over, then the ending NUL
  } else {
    out.insert(out.end(), name.begin(), name.end());
  }
  out.push_back(0x00);
  out.insert(out.end(), size.begin(), size.end());
  out.push_back(0x00);
  out[1] = static_cast<uint8_t>(out.size() - 2);
  return out;
}

// ---- The model ----

enum class End {
  ShortRead,
  NoStart,
  ChecksumBreak,
  StreamEnded,  // standard mode: a data read brought nothing
  Reached,      // counted length == announced length
};

struct Loop {
  End end = End::Reached;
  Bytes written;  // data of the packets taken, in order
  int64_t packets = 0;
  size_t end_at = 0;  // in the stream, after the last packet taken
};

// The packet loop on `stream` (which starts at the first STX): at least one
// packet, until `start + written` equals `announced`.
Loop run_loop(const Bytes& stream, int checksum_bytes, int64_t start,
              std::optional<int64_t> announced) {
  Loop loop;
  const auto ended = [&loop](End end) {
    loop.end = end;
    return loop;
  };
  size_t at = 0;
  do {
    if (at >= stream.size()) return ended(End::ShortRead);
    if (stream[at] != 0x02) return ended(End::NoStart);
    if (at + 1 >= stream.size()) return ended(End::ShortRead);
    const size_t n = stream[at + 1] == 0 ? 256 : stream[at + 1];
    const size_t requested = n + static_cast<size_t>(checksum_bytes);
    const size_t data = at + 2;
    const size_t arrived = std::min(requested, stream.size() - data);
    size_t taken = 0;
    if (checksum_bytes == 1) {
      if (arrived < requested) return ended(End::ChecksumBreak);
      unsigned sum = 0;
      for (size_t i = 0; i < n; ++i) sum += stream[data + i];
      if (sum % 256 != stream[data + n]) return ended(End::ChecksumBreak);
      taken = n;
    } else {
      if (arrived == 0) return ended(End::StreamEnded);
      taken = arrived;
    }
    loop.written.insert(loop.written.end(), stream.begin() + static_cast<ptrdiff_t>(data),
                        stream.begin() + static_cast<ptrdiff_t>(data + taken));
    ++loop.packets;
    at = data + arrived;
    loop.end_at = at;
  } while (!announced || start + static_cast<int64_t>(loop.written.size()) != *announced);
  return ended(End::Reached);
}

enum class Outcome {
  UnableToOpen,
  JoinWithoutPartial,
  ShortRead,
  NoStart,
  ChecksumBreak,  // the break report straight from the loop
  ShortBreak,     // the break report from the length verdict
  Ok,
  TooBig,
  NotEnded,  // the count met where neither the end-of-file packet nor the capture's end follows
  // A break in mode C while a non-empty YAPP.BRK waits: no break report, the
  // saved part kept; straight from the loop, or after the length verdict.
  ChecksumKept,
  ShortKept,
};

constexpr const char* kOutcomeNames[] = {"unable to open",
                                         "join without partial",
                                         "short read",
                                         "no start",
                                         "checksum break",
                                         "short break",
                                         "OK",
                                         "too big",
                                         "not ended",
                                         "checksum break, saved part kept",
                                         "short break, saved part kept"};

struct Expected {
  Outcome outcome = Outcome::Ok;
  int checksum_bytes = 1;
  std::string decoded_dos;
  int32_t announced = 0;
  size_t header_size = 0;
  int64_t counted = 0;
  int64_t first_block = 0;
  int64_t packets = 0;
  std::map<std::string, Bytes> files;
  std::string form_line;  // the last row, below the end's own, when the answer contradicts
  size_t saved_size = 0;  // a saved part that waits: its size
  // After OK ! a line may tell of further transfers only when the
  // end-of-file packet follows the last packet and an SOH stands in the 2000
  // bytes after it, where the next header would be.
  bool further_possible = false;
};

class Model {
 public:
  Model(const Case& c, int32_t announced) : c_(c) {
    const std::string yapp = c.yapp_dir ? "Y/" : "";
    capture_ = yapp + std::string(c.capture.name);
    backup_ = yapp + std::string(c.capture.backup);
    partial_ = yapp + "YAPP.BRK";
    request_ = yapp + "YAPP.ERR";
    decoded_ = (c.decoded_dir ? "D/" : "") + upper(c.name.bare);
    e_.checksum_bytes = c.key.mode == 'S' ? 0 : 1;
    e_.decoded_dos = (c.decoded_dir ? "D\\" : "") + std::string(c.name.bare);
    e_.announced = announced;
  }

  Expected run(const std::map<std::string, Bytes>& files, size_t header_size) {
    e_.files = files;
    e_.header_size = header_size;
    const bool join = c_.key.mode == 'J';
    // The partial data are looked for before the decoded file is created, so
    // a decoded file named "YAPP.BRK" is never taken for them, and a join
    // with nothing to join leaves a file of the decoded name as it was.
    if (join && files.count(partial_) == 0) return finish(Outcome::JoinWithoutPartial);
    // The decoder refuses to create the decoded file over the capture, over
    // the partial data of a broken transfer, or over the resume request while
    // those wait.
    if (!c_.name.creatable || kDirectories.count(decoded_) != 0 || decoded_ == capture_ ||
        (decoded_ == partial_ && files.count(partial_) != 0) ||
        (decoded_ == request_ && files.count(request_) != 0 && files.count(partial_) != 0)) {
      return finish(Outcome::UnableToOpen);
    }
    // A saved part that waits is replaced only by its own resumption, a join.
    const auto saved = files.find(partial_);
    saved_part_waits_ = !join && saved != files.end() && !saved->second.empty();
    e_.saved_size = saved_part_waits_ ? saved->second.size() : 0;
    Bytes& decoded = e_.files[decoded_] = {};
    if (join) {
      decoded = e_.files[partial_];
      e_.counted = static_cast<int64_t>(decoded.size());
      e_.first_block = (e_.counted + 255) / 256;
    }
    const Loop loop = run_loop(c_.stream, e_.checksum_bytes, e_.counted, e_.announced);
    decoded.insert(decoded.end(), loop.written.begin(), loop.written.end());
    e_.counted += static_cast<int64_t>(loop.written.size());
    e_.packets = loop.packets;
    if (loop.end == End::Reached) {
      const Bytes& stream = c_.stream;
      // The transfer ends there: the whole end-of-file packet, or the
      // capture's end. The decoded file stays as written, nothing else moves.
      const size_t at = loop.end_at;
      if (at != stream.size() &&
          !(at + 2 <= stream.size() && stream[at] == 0x03 && stream[at + 1] == 0x01)) {
        return finish(Outcome::NotEnded);
      }
      const size_t after = loop.end_at + 2;
      e_.further_possible =
          after <= stream.size() && stream[loop.end_at] == 0x03 &&
          stream[loop.end_at + 1] == 0x01 &&
          std::find(stream.begin() + static_cast<ptrdiff_t>(after),
                    stream.begin() + static_cast<ptrdiff_t>(std::min(stream.size(), after + 2000)),
                    0x01) != stream.end();
    }
    switch (loop.end) {
      case End::ShortRead:
        // A YappC transfer broken off between packets keeps what arrived.
        if (e_.checksum_bytes == 1 && e_.counted < e_.announced) {
          if (saved_part_waits_) return finish(Outcome::ChecksumKept);
          backup_rename();
          break_report();
          return finish(Outcome::ChecksumBreak);
        }
        return finish(Outcome::ShortRead);
      case End::NoStart:
        return finish(Outcome::NoStart);
      case End::ChecksumBreak:
        if (saved_part_waits_) return finish(Outcome::ChecksumKept);
        backup_rename();
        break_report();
        return finish(Outcome::ChecksumBreak);
      default:
        break;
    }
    if (e_.counted < e_.announced) {
      if (e_.checksum_bytes == 1 && saved_part_waits_) return finish(Outcome::ShortKept);
      break_report();
      return finish(Outcome::ShortBreak);
    }
    if (join) {
      for (const std::string& name : {request_, partial_}) {
        if (name != decoded_) e_.files.erase(name);
      }
    }
    backup_rename();
    return finish(e_.counted == e_.announced ? Outcome::Ok : Outcome::TooBig);
  }

 private:
  Expected finish(Outcome outcome) {
    e_.outcome = outcome;
    return e_;
  }

  void rename(const std::string& from, const std::string& to) {
    e_.files[to] = e_.files.at(from);
    e_.files.erase(from);
  }

  // The capture gets its backup name, unless it bears it already or the
  // decoded file bears it.
  void backup_rename() {
    if (backup_ == capture_ || backup_ == decoded_) return;
    e_.files.erase(backup_);
    rename(capture_, backup_);
  }

  // Standard YAPP has no resume: the decoded file goes, and the files of an
  // earlier YappC break stay.
  void break_report() {
    if (e_.checksum_bytes != 1) {
      e_.files.erase(decoded_);
      return;
    }
    if (decoded_ != partial_) {
      e_.files.erase(partial_);
      rename(decoded_, partial_);
    }
    e_.files[request_] = resume_request(e_.counted);
  }

  const Case& c_;
  std::string capture_, backup_, partial_, request_, decoded_;
  bool saved_part_waits_ = false;
  Expected e_;
};

int32_t announced_length(const Case& c, const std::map<std::string, Bytes>& files) {
  if (c.length_choice == LengthChoice::Raw) return c.raw_length;
  int64_t start = 0;
  const std::string partial = std::string(c.yapp_dir ? "Y/" : "") + "YAPP.BRK";
  if (c.key.mode == 'J' && files.count(partial) != 0) {
    start = static_cast<int64_t>(files.at(partial).size());
  }
  const int checksum_bytes = c.key.mode == 'S' ? 0 : 1;
  const int64_t whole =
      start + static_cast<int64_t>(run_loop(c.stream, checksum_bytes, start, {}).written.size());
  switch (c.length_choice) {
    case LengthChoice::OneMore:
      return static_cast<int32_t>(whole + 1);
    case LengthChoice::Less:
      return static_cast<int32_t>(whole - (c.raw_length & 0xFF));
    default:
      return static_cast<int32_t>(whole);
  }
}

// ---- Running the decoder and checking it ----

struct Run {
  int exit_code = 0;
  console::Screen screen;
};

Run run_decoder(const Case& c) {
  test::ScriptedBackend keys;
  if (c.wrong_key_first) keys.type("x");
  keys.type(c.key.keys);
  console::Console console(keys);
  decoder::Decoder d;
  d.yapp_path = c.yapp_dir ? "Y\\" : "";
  d.decoded_path = c.decoded_dir ? "D\\" : "";
  d.capture_name = d.yapp_path + std::string(c.capture.name);
  console.go_to(1, 10);
  Run run;
  run.exit_code = run_program(console, [&] { return decoder::decode_capture(console, d); });
  run.screen = console.screen();
  return run;
}

class Checker {
 public:
  Checker(const Expected& e, const Run& run, std::string context)
      : e_(e), screen_(run.screen), context_(std::move(context)) {
    for (int r = 1; r <= console::kRows; ++r) {
      const std::string& whole = whole_rows_[r - 1] = screen_.row_text(r);
      rows_[r - 1] = std::string_view(whole).substr(0, whole.find_last_not_of(' ') + 1);
    }
    // The damage a failed decode names stands below everything else, a line
    // of one or two rows each; the rows above it end as the run's end has it.
    for (int r = 1; r <= console::kRows; ++r) {
      if (rows_[r - 1].starts_with("damage: ")) {
        text_rows_ = r - 1;
        break;
      }
    }
    context_ += "\nexpected outcome: ";
    context_ += kOutcomeNames[static_cast<int>(e.outcome)];
    context_ += ", counted " + std::to_string(e.counted);
  }
  Checker(const Checker&) = delete;  // rows_ look into whole_rows_
  Checker& operator=(const Checker&) = delete;

  void that(bool holds, std::string_view property) const {
    that(holds, property, [] { return std::string(); });
  }
  // With `more` details, made only when the property is broken.
  template <typename More>
  void that(bool holds, std::string_view property, More&& more) const {
    check(holds, property,
          [&] { return context_ + "\nscreen:\n" + fuzz::screen_dump(screen_) + more(); });
  }

  // The row that starts with `label`, without the label; nothing when none does.
  std::optional<std::string> value_after(std::string_view label) const {
    for (const std::string& text : whole_rows_) {
      if (!text.starts_with(label)) continue;
      std::string value = text.substr(label.size());
      value.erase(value.find_last_not_of(' ') + 1);
      return value;
    }
    return std::nullopt;
  }

  // The last `n` rows that hold text, top first, above the form line when
  // one is expected.
  std::vector<std::string> last_rows(size_t n) const {
    const size_t skipped = e_.form_line.empty() ? 0 : 1;
    std::vector<std::string> rows;
    for (int r = text_rows_; r > 0 && rows.size() < n + skipped; --r) {
      const std::string_view text = rows_[r - 1];
      if (!text.empty() || !rows.empty()) rows.insert(rows.begin(), std::string(text));
    }
    if (skipped == 1 && !rows.empty()) rows.pop_back();
    return rows;
  }

  void form_line() const {
    if (e_.form_line.empty()) return;
    std::string_view last;
    for (int r = text_rows_; r > 0 && last.empty(); --r) last = rows_[r - 1];
    that(last == e_.form_line, "the answer that fits is named below the end");
  }

  void info_lines() const {
    that(value_after("Writing file         : ").value_or("\x01") == e_.decoded_dos,
         "the decoded file name is shown");
    that(value_after("Received length      : ") == std::to_string(e_.announced),
         "the announced length is shown");
    that(value_after("Removing header      : ") == std::to_string(e_.header_size),
         "the header size is shown");
    const int64_t total =
        e_.announced > 0 ? (int64_t{e_.announced} + 255) / 256 : -(-int64_t{e_.announced} / 256);
    const std::string counter = e_.packets > 0 ? std::to_string(e_.first_block + e_.packets) : "";
    that(value_after("256 byte blocks      : ") == std::to_string(total) + "/" + counter,
         "the block total and the block counter are shown");
  }

  // Each damage line names a known token, and only after a failed decode.
  void damage_lines() const {
    if (text_rows_ == console::kRows) return;
    that(e_.outcome != Outcome::Ok, "damage is named only after a failed decode");
    for (int r = text_rows_ + 1; r <= console::kRows; ++r) {
      const std::string_view text = rows_[r - 1];
      if (!text.starts_with("damage: ")) continue;
      const std::string_view rest = text.substr(8);
      that(std::any_of(damage::kKinds.begin(), damage::kKinds.end(),
                       [&](const damage::KindInfo& kind) {
                         return rest.starts_with(kind.token) &&
                                rest.substr(kind.token.size()).starts_with(": ");
                       }),
           "a damage line names a known token");
    }
  }

  void last_words() const {
    const auto counted = value_after("Counted length       : ");
    const bool verdict = e_.outcome == Outcome::ShortBreak || e_.outcome == Outcome::Ok ||
                         e_.outcome == Outcome::TooBig || e_.outcome == Outcome::NotEnded ||
                         e_.outcome == Outcome::ShortKept;
    that(verdict ? counted == std::to_string(e_.counted) : !counted,
         "the counted length is shown after the loop, and only then");
    that(screen_.bells() == (e_.outcome == Outcome::Ok ? 0u : 1u), "one bell unless OK");
    switch (e_.outcome) {
      case Outcome::UnableToOpen:
        return message("Unable to open file: " + e_.decoded_dos);
      case Outcome::JoinWithoutPartial:
        return message("To JOIN ??? Can`t find YAPP.BRK !");
      case Outcome::ShortRead:
        return message("All bytes requested not received (disc error??)");
      case Outcome::NoStart:
        return message(
            "Start of block expected, not found! (trying to decode YappC as standard??)");
      case Outcome::ChecksumBreak:
      case Outcome::ShortBreak:
        return break_lines();
      case Outcome::Ok: {
        std::vector<std::string> rows = last_rows(4);
        if (!rows.empty() && rows.back().starts_with("The capture holds ")) {
          const std::string& line = rows.back();
          that(e_.further_possible, "further transfers are told only where a header can follow");
          that(line.ends_with(" more transfer: decode it again with --all") ||
                   line.ends_with(" more transfers: decode it again with --all"),
               "the further transfers' line names --all");
          rows.pop_back();
        }
        rows.erase(rows.begin(), rows.end() - std::min<ptrdiff_t>(3, std::ssize(rows)));
        that(
            rows == std::vector<std::string>{"Counted length       : " + std::to_string(e_.counted),
                                             "", "OK !"},
            "OK ! follows the counted length");
        return;
      }
      case Outcome::TooBig:
        return message("File size is too BIG!");
      case Outcome::NotEnded:
        return message("End of file expected, not found! (damaged transfer??)");
      case Outcome::ChecksumKept:
      case Outcome::ShortKept: {
        const bool may_resume =
            e_.announced > 0 && static_cast<size_t>(e_.announced) > e_.saved_size;
        that(last_rows(2) ==
                 std::vector<std::string>{
                     std::string("This transfer cannot be resumed while YAPP.BRK waits: ") +
                         (may_resume ? "answer J to join them." : "move YAPP.BRK away."),
                     "Partial file kept as " + e_.decoded_dos},
             "a break while a saved part waits says it is kept");
        return;
      }
    }
  }

 private:
  void message(std::string text) const {
    text.erase(text.find_last_not_of(' ') + 1);
    that(last_rows(1) == std::vector<std::string>{text}, "the last row is the message");
  }

  void break_lines() const {
    const std::vector<std::string> yappc = {"Checksum error!!    ->YAPP.ERR created",
                                            "Partial file        ->YAPP.BRK created",
                                            "Length               : " + std::to_string(e_.counted)};
    const std::vector<std::string> standard = {"Length   error!!    ->Try again!",
                                               "Standard yapp does not", "support RESUME !"};
    that(last_rows(3) == (e_.checksum_bytes == 1 ? yappc : standard),
         "the break report's lines end the screen");
  }

  const Expected& e_;
  const console::Screen& screen_;
  std::array<std::string, console::kRows> whole_rows_;
  std::array<std::string_view, console::kRows> rows_;  // of those, without trailing blanks
  int text_rows_ = console::kRows;                     // the rows above the damage lines
  std::string context_;
};

// Each file of either set with its sizes, and where the contents part.
std::string describe_files(const std::map<std::string, Bytes>& found,
                           const std::map<std::string, Bytes>& expected) {
  std::map<std::string, std::pair<const Bytes*, const Bytes*>> all;
  for (const auto& [name, bytes] : found) all[name].first = &bytes;
  for (const auto& [name, bytes] : expected) all[name].second = &bytes;
  const auto size = [](const Bytes* b) { return b ? std::to_string(b->size()) : "none"; };
  std::string out;
  for (const auto& [name, pair] : all) {
    const auto [got, want] = pair;
    out += "  " + name + ": found " + size(got) + ", expected " + size(want);
    if (got && want && *got != *want) {
      const auto parted = std::mismatch(got->begin(), got->end(), want->begin(), want->end());
      out += ", first difference at byte " + std::to_string(parted.first - got->begin());
    }
    out += "\n";
  }
  return out;
}

std::string describe(const Case& c, int32_t announced) {
  return std::string("mode ") + c.key.mode + ", header name \"" + fuzz::escaped(c.name.carried) +
         "\", announced " + std::to_string(announced) + ", capture " + (c.yapp_dir ? "Y\\" : "") +
         std::string(c.capture.name) + ", decoded path " + (c.decoded_dir ? "D\\" : "\"\"") +
         ", old YAPP.BRK " +
         (c.old_partial ? std::to_string(c.partial_length) + " bytes" : "none") + ", stream of " +
         std::to_string(c.stream.size()) + " bytes";
}

// The line an answer that contradicts the form of the packets adds to the
// break report or the stop of a decoding that did not go through.
std::string form_line(const Case& c, int32_t announced, Outcome outcome) {
  const bool ended_short = outcome == Outcome::ChecksumBreak || outcome == Outcome::ShortBreak ||
                           outcome == Outcome::ShortRead || outcome == Outcome::NoStart ||
                           outcome == Outcome::ChecksumKept || outcome == Outcome::ShortKept;
  if (!ended_short) return "";
  const auto window =
      std::span(c.stream).first(std::min(c.stream.size(), decoder::capture_scan::kWindowBytes));
  // The window ends where the capture ends when it holds all of the stream.
  const auto form =
      decoder::capture_scan::read_forms(window, announced, window.size() == c.stream.size());
  if ((c.key.mode == 'C' || c.key.mode == 'J') && form == decoder::capture_scan::Form::Standard) {
    return "The capture reads as standard YAPP: answer S.";
  }
  if (c.key.mode == 'S' && form == decoder::capture_scan::Form::YappC) {
    return "The capture reads as YappC: answer C.";
  }
  return "";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Case c = read_case({data, size});
  fuzz::ScratchDir& dir = fuzz::ScratchDir::get();
  const fuzz::ScratchDir::Run run_files = dir.begin_run();
  for (const std::string& name : kDirectories) dir.make_directory(name);

  const std::string yapp = c.yapp_dir ? "Y/" : "";
  std::map<std::string, Bytes> files;
  if (c.old_partial) files[yapp + "YAPP.BRK"] = partial_data(c.partial_length);
  if (c.old_request) files[yapp + "YAPP.ERR"] = bytes_of(kOldRequest);
  const int32_t announced = announced_length(c, files);
  Bytes capture = c.text_before ? bytes_of(kTextBefore) : Bytes{};
  const Bytes header = header_packet(c.name.carried, announced);
  capture.insert(capture.end(), header.begin(), header.end());
  const size_t header_size = capture.size();
  capture.insert(capture.end(), c.stream.begin(), c.stream.end());
  files[yapp + std::string(c.capture.name)] = capture;
  for (const auto& [name, bytes] : files) dir.write_file(name, bytes);

  Expected e = Model(c, announced).run(files, header_size);
  e.form_line = form_line(c, announced, e.outcome);
  const Run run = run_decoder(c);
  const Checker checker(e, run, describe(c, announced));
  checker.that(run.exit_code == 0, "the decoder ends with exit code 0");
  checker.info_lines();
  checker.last_words();
  checker.form_line();
  checker.damage_lines();

  const std::map<std::string, Bytes> found = dir.files();
  checker.that(found == e.files, "the files are as the model says",
               [&] { return "files:\n" + describe_files(found, e.files); });
  if (e.outcome == Outcome::ChecksumBreak || e.outcome == Outcome::ShortBreak) {
    const auto partial = found.find(yapp + "YAPP.BRK");
    const uint64_t held = partial == found.end() ? 0 : partial->second.size();
    checker.that(e.checksum_bytes == 0 || held == static_cast<uint64_t>(e.counted),
                 "YAPP.BRK holds exactly the length the break report shows");
  }
  return 0;
}
