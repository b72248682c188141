/*
 * Runs the vornc command line in the calling process with both output streams collected as text,
 * and supplies the checks by which a caller judges the result. The text from run_vornc goes to
 * has_line and values_after, which split it at LF, and a value found there can go to decoded_file
 * to pick an entry from a directory listing. carries_transfer works on the raw capture instead: it
 * looks for a fitting header and leaves the data packets behind it to packets_carry.
 */
#include "batch_run.h"

#include <algorithm>

#include "decoder/command_line.h"
#include "frontend/command_line.h"
#include "platform/files/dos_time.h"
#include "yapp/packet.h"

namespace fuzz {
namespace {

// The packets from `at` read in one form against `file`.
bool packets_carry(std::span<const uint8_t> capture, size_t at, std::span<const uint8_t> file,
                   bool yappc) {
  size_t counted = 0;
  while (counted < file.size()) {
    if (at + 2 > capture.size() || capture[at] != 0x02) return false;
    // A length byte of 0 means 256, so each round takes at least one byte and the loop ends.
    const size_t n = capture[at + 1] == 0 ? 256 : capture[at + 1];
    const size_t end = at + 2 + n + (yappc ? 1 : 0);
    if (end > capture.size() || counted + n > file.size()) return false;
    uint8_t sum = 0;
    for (size_t k = 0; k < n; ++k) {
      if (capture[at + 2 + k] != file[counted + k]) return false;
      // The sum covers the data bytes only and wraps at 256: 0xFF and 0x02 give 0x01.
      sum = static_cast<uint8_t>(sum + capture[at + 2 + k]);
    }
    if (yappc && capture[at + 2 + n] != sum) return false;
    counted += n;
    at = end;
  }
  // An empty `file` skips the loop, so this test alone decides. Bytes behind the end-of-file
  // packet are not looked at.
  return at == capture.size() ||
         (at + 2 <= capture.size() && capture[at] == 0x03 && capture[at + 1] == 0x01);
}

}  // namespace

BatchRun run_vornc(const std::vector<std::string>& args) {
  std::vector<std::string> words = {"vornc"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of `words`, which must stay unchanged until the call
  // returns.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  BatchRun run;
  const frontend::command_line::Streams streams{[&](std::string_view text) {
                                                  run.out += text;
                                                  return true;
                                                },
                                                [&](std::string_view text) {
                                                  run.err += text;
                                                  return true;
                                                }};
  run.exit_code = decoder::run_command_line(static_cast<int>(words.size()), argv.data(), streams,
                                            [](std::string_view) { return 0; });
  return run;
}

bool has_line(std::string_view text, std::string_view line) {
  // With `<=`, the empty piece after a final LF counts as a line; values_after, with `<`, passes
  // over it.
  for (size_t at = 0; at <= text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    if (text.substr(at, end - at) == line) return true;
    at = end + 1;
  }
  return false;
}

std::vector<std::string> values_after(std::string_view text, std::string_view label) {
  std::vector<std::string> values;
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view line = text.substr(at, end - at);
    if (line.starts_with(label)) values.emplace_back(line.substr(label.size()));
    at = end + 1;
  }
  return values;
}

std::map<std::string, std::vector<uint8_t>>::const_iterator decoded_file(
    const std::map<std::string, std::vector<uint8_t>>& files, std::string_view shown) {
  const auto upper = [](std::string_view name) {
    std::string out(name);
    for (char& c : out) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
  };
  // The exact name goes first, since names differing only in case can both be in the map.
  const auto exact = files.find(std::string(shown));
  if (exact != files.end()) return exact;
  for (auto it = files.begin(); it != files.end(); ++it) {
    if (upper(it->first) == upper(shown)) return it;
  }
  // A name of other characters is shown in the code page's form: the one
  // file that is neither the capture nor its backup.
  auto other = files.end();
  for (auto it = files.begin(); it != files.end(); ++it) {
    if (it->first == "YAPP.IN" || it->first == "YAPP.BAK") continue;
    // A second candidate makes the choice ambiguous, so neither is taken.
    if (other != files.end()) return files.end();
    other = it;
  }
  return other;
}

bool carries_transfer(std::span<const uint8_t> capture, std::span<const uint8_t> file) {
  const std::string size = std::to_string(file.size());
  for (size_t p = 0; p + 2 < capture.size(); ++p) {
    if (capture[p] != 0x01) continue;
    // Unlike in a data packet, a length of 0 is taken as it is: the body is empty and fails the
    // search for a NUL.
    const size_t end = p + 2 + capture[p + 1];
    if (end > capture.size()) continue;
    // name NUL size NUL [date NUL]
    const auto body = capture.subspan(p + 2, end - p - 2);
    const auto name_end = std::find(body.begin(), body.end(), uint8_t{0});
    if (name_end == body.end()) continue;
    const auto size_end = std::find(name_end + 1, body.end(), uint8_t{0});
    // The size must match digit for digit: for 600 bytes "600" fits, "0600" does not.
    if (!std::equal(name_end + 1, size_end, size.begin(), size.end())) continue;
    const auto date_end =
        size_end == body.end() ? body.end() : std::find(size_end + 1, body.end(), uint8_t{0});
    const auto date = size_end == body.end()
                          ? std::nullopt
                          : yapp::packet::convert_date(std::string(size_end + 1, date_end));
    const bool dated = date && platform::dos_time::from_packed(*date);
    if (packets_carry(capture, end, file, true)) return true;
    // Without a valid date the header does not settle the form, so packets without checksums are
    // tried too.
    if (!dated && packets_carry(capture, end, file, false)) return true;
  }
  return false;
}

}  // namespace fuzz
