// What the fuzz targets share: reading the fuzz input field by field, a
// scratch directory that is the current directory of the fuzzing process, the
// screen read back as text, and the report of a broken property.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/console.h"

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

// A fresh directory under the system's temporary directory, made at the first
// call and removed when the process exits. It is the current directory only
// while a run visits it: libFuzzer reads its corpus and writes its artifacts
// under paths relative to the directory the process started in.
class ScratchDir {
 public:
  // The current directory again, as it was when the visit began.
  class Visit {
   public:
    explicit Visit(std::filesystem::path home) : home_(std::move(home)) {}
    Visit(const Visit&) = delete;
    Visit& operator=(const Visit&) = delete;
    ~Visit();

   private:
    std::filesystem::path home_;
  };

  static ScratchDir& get();
  const std::filesystem::path& path() const { return path_; }
  // Removes everything inside and makes it the current directory until the
  // visit ends.
  [[nodiscard]] Visit visit_empty();
  // Files below the directory (regular files only), by relative path with "/"
  // separators, and their contents.
  std::map<std::string, Bytes> files() const;
  void write_file(const std::string& relative, std::span<const uint8_t> bytes) const;

 private:
  ScratchDir();
  std::filesystem::path path_;
};

// Row `row` (1 to 25) of the screen without trailing blanks.
std::string row_text(const platform::console::Screen& screen, int row);
// All rows without trailing blanks, one per line, for failure messages.
std::string screen_dump(const platform::console::Screen& screen);

}  // namespace fuzz
