// What the fuzz targets share: reading the fuzz input field by field, a
// scratch directory on the memory host, the screen read back as text, and the
// report of a broken property.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/console/console.h"

namespace fuzz {

using Bytes = std::vector<uint8_t>;

// Takes fields from the front of the fuzz input; a field beyond its end reads
// as zeros, so every input, the empty one included, is a valid case.
class InputReader {
 public:
  explicit InputReader(std::span<const uint8_t> input) : input_(input) {}
  uint8_t byte();
  uint16_t u16();  // little-endian
  // What is left, at most `limit` bytes.
  Bytes rest(size_t limit);

 private:
  std::span<const uint8_t> input_;
};

// Prints the broken property with its details and aborts, which libFuzzer
// reports as a crash and saves the input for.
[[noreturn]] void fail(std::string_view property, std::string_view details = "");

// Checks `holds`; fails with the property and details otherwise.
inline void check(bool holds, std::string_view property, std::string_view details = "") {
  if (!holds) fail(property, details);
}

// The same, with details made only when the property is broken: for checks
// made many times per input.
template <typename Details>
requires std::is_invocable_r_v<std::string, Details>
void check(bool holds, std::string_view property, Details&& details) {
  if (!holds) fail(property, details());
}

// Printable form of bytes for failure messages: printable ASCII as it is,
// everything else as \xNN.
std::string escaped(std::string_view bytes);
std::string escaped(std::span<const uint8_t> bytes);

// The directory a run works in, on the memory host (platform/memory_host.h),
// which the run puts in use instead of the host's file system: emptied for
// each run and its current directory meanwhile. Paths are the memory host's,
// "/"-separated; relative ones lie inside the directory.
class ScratchDir {
 public:
  static ScratchDir& get();
  // "/scratch"
  const std::string& path() const { return path_; }
  // Empties the memory host but for the directory, and makes it the current
  // directory; the process's own current directory, where libFuzzer keeps
  // its corpus and artifacts, is never changed. The run's files go when the
  // returned value does: a run that frees all it took is one libFuzzer need
  // not run again to look for a leak.
  class Run {
   public:
    Run() = default;
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;
    ~Run();
  };
  [[nodiscard]] Run begin_run();
  // Files below the directory (plain files only), by relative path with "/"
  // separators, and their contents.
  std::map<std::string, Bytes> files() const;
  void write_file(const std::string& relative, std::span<const uint8_t> bytes) const;
  // With its parents.
  void make_directory(const std::string& relative) const;
  // The names of the directories in a directory (absolute, or relative to
  // the current directory).
  std::vector<std::string> directories_in(const std::string& directory) const;
  // The current directory, absolute.
  std::string current_directory() const;

 private:
  ScratchDir() = default;
  std::string path_ = "/scratch";
};

// Row `row` (1 to 25) of the screen without trailing blanks.
std::string row_text(const platform::console::Screen& screen, int row);
// All rows without trailing blanks, one per line, for failure messages.
std::string screen_dump(const platform::console::Screen& screen);

}  // namespace fuzz
