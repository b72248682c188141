// What the fuzz targets that run vornc's command line share: the batch run
// in-process on the memory host, its lines read back, and whether a capture
// carries a given file as one whole transfer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

struct BatchRun {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// vornc with `args` after the program's name, in the current directory.
BatchRun run_vornc(const std::vector<std::string>& args);

// Whether `text` holds `line` as a whole line.
bool has_line(std::string_view text, std::string_view line);

// The values of the lines that start with `label`, in order, without it.
std::vector<std::string> values_after(std::string_view text, std::string_view label);

// The file the "Writing file" line names, DOS-named as it is shown: the same
// name, or the same without regard to case, or else the one file but the
// capture YAPP.IN and its backup; end() when there is none.
std::map<std::string, std::vector<uint8_t>>::const_iterator decoded_file(
    const std::map<std::string, std::vector<uint8_t>>& files, std::string_view shown);

// Whether some SOH of `capture` starts a header packet announcing
// file.size() bytes, followed by data packets carrying exactly `file`, plain
// or (with their checksums) YappC, that end at the count with the end-of-file
// packet or with the capture. A header whose date field names a real DOS date and
// time is read only as YappC, as its senders send it. Such a capture is a whole transfer of `file`,
// which no reading can tell from a clean one.
bool carries_transfer(std::span<const uint8_t> capture, std::span<const uint8_t> file);

}  // namespace fuzz
