// Arbitrary bytes as "VORN.CFG": both programs' configuration readers in a
// scratch directory with a few directories to find. The entries must follow
// the line rules (a reference is written here), the screen must hold exactly
// the lines the reader owes, every path must be empty or end with a
// backslash, and the current directory must be left as it was.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frontend/config.h"
#include "frontend/run_end.h"
#include "fuzz_support.h"
#include "platform/files/routines.h"
#include "platform/process/program_end.h"
#include "support/scripted_backend.h"

namespace {

namespace config = frontend::config;
namespace console = platform::console;
using frontend::run_end::run_program;

using fuzz::check;

constexpr size_t kMaxFile = 4096;
constexpr size_t kMaxLine = 255;

// Host directories and files of the scratch directory.
const char* const kDirectories[] = {"YAPP", "DOWN", "Work", "YAPP/IN"};
const char* const kPlainFiles[] = {"NOTDIR", "YAPP/NOTE"};

namespace reference {

// Text lines: each ends with CR LF, LF or CR; a last line without an end
// counts; at most 255 characters of a line are kept.
std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = std::min(text.find_first_of("\r\n", at), text.size());
    lines.emplace_back(text.substr(at, std::min(end - at, kMaxLine)));
    at = end;
    if (at < text.size()) at += text.compare(at, 2, "\r\n") == 0 ? 2 : 1;
  }
  // The UTF-8 byte-order mark an older Notepad writes is no part of the
  // first line (of the 255 characters kept of it).
  if (!lines.empty() && lines[0].starts_with("\xEF\xBB\xBF")) lines[0].erase(0, 3);
  return lines;
}

struct Entries {
  std::string yapp_path;
  std::string decoded_path;
  std::string send_command = "YPUT";
  bool description = true;
  std::optional<std::string> block_size;        // entry 5, the line's word
  std::optional<bool> yappc;                    // entry 6
  std::optional<std::pair<bool, bool>> telnet;  // entry 7: on, and forced
  size_t lines_read = 0;                        // lines read before the last entry was taken
};

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// A block size: 1 to 3 digits of a value from 1 to 256, or leading zeros
// before such a value.
std::optional<size_t> block_size_value(const std::string& word) {
  const size_t first = word.find_first_not_of('0');
  if (word.empty() || word.find_first_not_of("0123456789") != std::string::npos ||
      first == std::string::npos || word.size() - first > 3) {
    return std::nullopt;
  }
  const size_t value = std::stoul(word.substr(first));
  if (value > 256) return std::nullopt;
  return value;
}

// Comments (";" first) and empty lines give nothing; the first counted line
// gives entry 1, its word; later counted lines beginning with a space are
// passed over; entries 2 and 3 are whole lines; entry 4 is off when the line
// holds "NO" or "no"; entry 5 is the line's word; entry 6 is on when the line
// holds "YAPPC" in any case.
Entries entries_of(const std::vector<std::string>& lines, int last_entry) {
  Entries e;
  int next = 1;
  for (const std::string& line : lines) {
    if (next > last_entry) break;
    ++e.lines_read;
    if (line.empty() || line[0] == ';') continue;
    if (next > 1 && line[0] == ' ') continue;
    if (next == 1) {
      e.yapp_path = line.substr(0, line.find(' '));
    } else if (next == 2) {
      e.decoded_path = line;
    } else if (next == 3) {
      e.send_command = line;
    } else if (next == 4) {
      e.description = line.find("NO") == std::string::npos && line.find("no") == std::string::npos;
    } else if (next == 5) {
      e.block_size = line.substr(0, line.find(' '));
    } else if (next == 6) {
      e.yappc = upper(line).find("YAPPC") != std::string::npos;
    } else {
      const bool on = upper(line).find("TELNET") != std::string::npos;
      e.telnet = {on, on && upper(line).find("FORCE") != std::string::npos};
    }
    ++next;
  }
  return e;
}

}  // namespace reference

// The entries config::EntryReader takes from the same lines, and how many lines
// it took before it said it was done.
reference::Entries reader_entries(const std::vector<std::string>& lines, int last_entry) {
  config::EntryReader reader(last_entry);
  reference::Entries got;
  for (const std::string& line : lines) {
    ++got.lines_read;
    if (reader.take(line)) break;
  }
  if (!reader.done()) got.lines_read = lines.size();
  got.yapp_path = reader.entries().yapp_path;
  got.decoded_path = reader.entries().decoded_path;
  got.send_command = reader.entries().send_command;
  got.description = reader.entries().description;
  got.block_size = reader.entries().block_size;
  got.yappc = reader.entries().yappc;
  if (const auto& telnet = reader.entries().telnet) got.telnet = {telnet->on, telnet->forced};
  return got;
}

void check_entry_reader(const std::vector<std::string>& lines, int last_entry) {
  const reference::Entries want = reference::entries_of(lines, last_entry);
  const reference::Entries got = reader_entries(lines, last_entry);
  const std::string which = "last entry " + std::to_string(last_entry);
  check(got.yapp_path == want.yapp_path, "EntryReader: entry 1 is the first word", which);
  check(got.decoded_path == want.decoded_path, "EntryReader: entry 2 is the whole line", which);
  if (last_entry == config::kEncoderLastEntry) {
    check(got.send_command == want.send_command, "EntryReader: entry 3 is the whole line");
    check(got.description == want.description, "EntryReader: entry 4 is off for NO or no");
    check(got.block_size == want.block_size, "EntryReader: entry 5 is the line's word");
    check(got.yappc == want.yappc, "EntryReader: entry 6 is on for YAPPC in any case");
    check(got.telnet == want.telnet,
          "EntryReader: entry 7 is on for TELNET, forced with FORCE, in any case");
  } else {
    check(got.send_command == "YPUT" && got.description && !got.block_size && !got.yappc &&
              !got.telnet,
          "EntryReader: the decoder's reader leaves entries 3 to 7 alone");
  }
  check(got.lines_read == want.lines_read,
        "EntryReader: done right after the last entry, not before", which);
}

// A name of letters, digits and "_", at most 8 characters: simple enough to
// know here whether it names one of the scratch directories.
bool is_simple(std::string_view name) {
  return !name.empty() && name.size() <= 8 && std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  });
}

bool same_letters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

// The directory inside host directory `base` that `name` (simple) names.
std::optional<std::string> named_directory(const std::string& base, std::string_view name) {
  for (const std::string& entry : fuzz::ScratchDir::get().directories_in(base)) {
    if (same_letters(entry, name)) return base + "/" + entry;
  }
  return std::nullopt;
}

// The directory a configured path is tested as: the path without the
// backslash it has or is given.
std::string tested_directory(const std::string& path) {
  return path.back() == '\\' ? path.substr(0, path.size() - 1) : path;
}

std::string with_backslash(const std::string& path) {
  return path.back() == '\\' ? path : path + '\\';
}

// Checks one configured path against its entry; gives the line the reader owes
// for it ("" when none), and, when known, the host directory a path tested
// after it is taken in.
struct PathResult {
  std::optional<std::string> line_value;
  std::optional<std::string> next_base;
};

PathResult check_path(const std::string& entry, const std::string& result,
                      std::optional<std::string> base, std::string_view which) {
  const std::string what(which);
  check(result.empty() || result.back() == '\\', "a path is empty or ends with a backslash", what);
  if (entry.empty()) {
    check(result.empty(), "an empty entry gives an empty path", what);
    return {std::nullopt, base};
  }
  const bool found = !result.empty();
  check(!found || result == with_backslash(entry),
        "a path found is its entry with a trailing backslash", what + ": " + fuzz::escaped(result));
  const std::string tested = tested_directory(entry);
  std::optional<std::string> next = found ? std::nullopt : base;
  if (base && is_simple(tested)) {
    const std::optional<std::string> directory = named_directory(*base, tested);
    check(found == directory.has_value(),
          "a simple path is found exactly when the directory exists", what + ": " + tested);
    if (found) next = directory;
  }
  return {found ? result : "Not found, using current!", next};
}

void expect_line(console::Console& expected, std::string_view label, std::string_view value) {
  expected.write(label);
  expected.write(value);
  expected.end_line();
}

void check_screen(const console::Console& got, const console::Console& want,
                  std::string_view which) {
  const console::Screen& a = got.screen();
  const console::Screen& b = want.screen();
  const bool same = a.column() == b.column() && a.row() == b.row() && a.bells() == b.bells() &&
                    a.cells() == b.cells();
  check(same, "the screen holds exactly the lines owed, the cursor below them", [&] {
    return std::string(which) + "\ngot:\n" + fuzz::screen_dump(a) + "want:\n" +
           fuzz::screen_dump(b);
  });
}

void check_decoder(const std::vector<std::string>& lines, const std::string& home) {
  const reference::Entries want = reference::entries_of(lines, config::kDecoderLastEntry);
  test::ScriptedBackend keys;
  console::Console console(keys);
  config::DecoderConfig got;
  const int exit_code = run_program(console, [&] { got = config::read_decoder_config(console); });
  check(exit_code == 0, "reading the configuration does not stop the decoder");
  check(fuzz::ScratchDir::get().current_directory() == home,
        "the decoder's reader leaves the current directory");

  test::ScriptedBackend no_keys;
  console::Console expected(no_keys);
  expected.write("Reading VORN.CFG.....");
  expected.end_line();
  const PathResult yapp = check_path(want.yapp_path, got.yapp_path, home, "YAPP path");
  if (yapp.line_value) expect_line(expected, "Path for YAPP files  : ", *yapp.line_value);
  const PathResult decoded =
      check_path(want.decoded_path, got.decoded_path, yapp.next_base, "decoded-file path");
  if (decoded.line_value) expect_line(expected, "Path for decoded file: ", *decoded.line_value);
  check_screen(console, expected, "decoder");
}

void check_encoder(const std::vector<std::string>& lines, const std::string& home) {
  const reference::Entries want = reference::entries_of(lines, config::kEncoderLastEntry);
  test::ScriptedBackend keys;
  console::Console console(keys);
  config::EncoderConfig got;
  const int exit_code = run_program(console, [&] { got = config::read_encoder_config(console); });
  check(exit_code == 0, "reading the configuration does not stop the encoder");
  check(fuzz::ScratchDir::get().current_directory() == home,
        "the encoder's reader leaves the current directory");
  check(got.send_command == want.send_command, "the send command is entry 3");
  check(got.description == want.description, "the description switch is entry 4");
  const std::optional<size_t> block_size =
      want.block_size ? reference::block_size_value(*want.block_size) : std::nullopt;
  // For a Telnet port (entry 7) the block size is at most 254, its line
  // always shown.
  const bool telnet = want.telnet && want.telnet->first;
  const bool forced = telnet && want.telnet->second;
  const size_t size =
      telnet ? std::min<size_t>(block_size.value_or(256), 254) : block_size.value_or(256);
  check(got.block_size == size, "the block size is entry 5, else 256 (254 for Telnet)");
  check(got.yappc == want.yappc.value_or(false), "the YappC switch is entry 6, else off");
  check(got.telnet == telnet && got.telnet_forced == forced,
        "the Telnet switch is entry 7, else off");

  test::ScriptedBackend no_keys;
  console::Console expected(no_keys);
  expected.write("Reading VORN.CFG.....");
  expected.end_line();
  const PathResult yapp = check_path(want.yapp_path, got.yapp_path, home, "YAPP path");
  if (yapp.line_value) expect_line(expected, "Path for YAPP files  : ", *yapp.line_value);
  expect_line(expected, "Yapp send command    : ", want.send_command);
  expect_line(expected, "Yapp send description: ", want.description ? "TRUE" : "FALSE");
  if (want.block_size || telnet) {
    expect_line(expected, "Yapp send block size : ",
                !want.block_size || block_size
                    ? std::to_string(size)
                    : "Not a block size, using " + std::to_string(size) + "!");
  }
  if (want.yappc) expect_line(expected, "Yapp send YappC      : ", *want.yappc ? "TRUE" : "FALSE");
  if (want.telnet) {
    expect_line(expected, "Yapp send Telnet     : ",
                !telnet  ? "FALSE"
                : forced ? "TRUE, forced"
                         : "TRUE");
  }
  check_screen(console, expected, "encoder");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ScratchDir& dir = fuzz::ScratchDir::get();
  const fuzz::ScratchDir::Run run_files = dir.begin_run();
  for (const char* name : kDirectories) dir.make_directory(name);
  for (const char* name : kPlainFiles) dir.write_file(name, {});
  const std::span<const uint8_t> file(data, std::min(size, kMaxFile));
  dir.write_file("VORN.CFG", file);

  const std::vector<std::string> lines = reference::lines_of(
      std::string_view(reinterpret_cast<const char*>(file.data()), file.size()));
  check_entry_reader(lines, config::kDecoderLastEntry);
  check_entry_reader(lines, config::kEncoderLastEntry);
  check_decoder(lines, dir.path());
  check_encoder(lines, dir.path());
  return 0;
}
