/*
 * Turns the lines of the configuration file into the settings of a decoder or encoder run, showing
 * them on the console as it goes. Both readers first collect the raw entries through EntryReader,
 * then test the paths, which may change the current directory. The directory noted in g_last_read
 * before the tests is therefore where they return at the end. For the encoder a command-line
 * override wins over the file's entry, and the entry over the default.
 */
#include "frontend/config.h"

#include <algorithm>

#include "frontend/options.h"
#include "platform/files/dosfs.h"

namespace frontend::config {

namespace console = platform::console;
namespace dosfs = platform::dosfs;
using platform::failed;

namespace {

constexpr std::string_view kReading = "Reading VORN.CFG.....";
constexpr std::string_view kYappLabel = "Path for YAPP files  : ";
constexpr std::string_view kDecodedLabel = "Path for decoded file: ";
constexpr std::string_view kCommandLabel = "Yapp send command    : ";
constexpr std::string_view kDescriptionLabel = "Yapp send description: ";
constexpr std::string_view kBlockSizeLabel = "Yapp send block size : ";
constexpr std::string_view kYappCLabel = "Yapp send YappC      : ";
constexpr std::string_view kTelnetLabel = "Yapp send Telnet     : ";
constexpr std::string_view kNotFound = "Not found, using current!";
constexpr std::string_view kNotABlockSize = "Not a block size, using ";  // the size used, "!"
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Only the first character decides: a ';' after a space does not make a comment, and that line
// still counts.
bool is_counted(std::string_view line) {
  return !line.empty() && line.front() != ';';
}

// The two letters count anywhere in the line, so "NOTE" switches off too, while the mixed spelling
// "No" does not.
bool switches_off(std::string_view line) {
  return line.find("NO") != std::string_view::npos || line.find("no") != std::string_view::npos;
}

// Its directory is the one current when it was read, which the paths' tests
// make current again: only a test changes it.
std::optional<FileRead> g_last_read;

// Steps up to closing the file; nothing is shown when it cannot be opened.
Entries read_entries(console::Console& console, int last_entry, std::string_view name) {
  EntryReader reader(last_entry);
  dosfs::File file;
  const bool opened = !failed(dosfs::try_open_text(name, file));
  // Noted before the open is judged, so last_read() can name a file that was missing too, and
  // before a path test can change the directory.
  g_last_read = FileRead{dosfs::current_directory(), std::string(name), opened};
  if (!opened) return reader.entries();
  console.write_line(kReading);
  bool first = true;
  while (!file.at_end_of_text()) {
    std::string line = file.read_line(255);
    // An older Notepad saves the file with a UTF-8 byte-order mark, which
    // would make its first line an entry.
    if (first && line.starts_with(kByteOrderMark)) line.erase(0, kByteOrderMark.size());
    // Cleared after the first line whatever it held, so the same three bytes at the start of a
    // later line stay part of it.
    first = false;
    if (reader.take(line)) break;
  }
  file.close();
  return reader.entries();
}

// Shows the path's line when it is set. The path gets its trailing backslash
// and is emptied when the directory cannot be made current. The directory is
// left changed on success, so a relative path tested next is taken inside it.
void test_path(console::Console& console, std::string_view label, std::string& path) {
  // Besides showing nothing for an unset path, this keeps back() below from being called on an
  // empty string.
  if (path.empty()) return;
  console.write(label);
  if (path.back() != '\\') path += '\\';
  // The directory is tried without the backslash just ensured: "WORK" becomes "WORK\" for use as a
  // prefix, but "WORK" is what is made current.
  if (failed(dosfs::try_change_directory(std::string_view(path).substr(0, path.size() - 1)))) {
    path.clear();
    console.write(kNotFound);
  } else {
    console.write(path);
  }
  console.end_line();
}

}  // namespace

const std::optional<FileRead>& last_read() {
  return g_last_read;
}

bool EntryReader::take(std::string_view line) {
  if (done() || !is_counted(line)) return done();
  // Entry 1 takes a line that begins with a space as well. Its word is then empty, which leaves
  // the YAPP path unset while later entries can still be given. front() is valid because empty
  // lines were turned away above.
  if (next_entry_ > 1 && line.front() == ' ') return false;
  // The entry counts as taken whatever its line holds, so a useless value never shifts the later
  // ones. For the decoder the second counted line moves next_entry_ to 3, past its last entry 2,
  // and done() is true at once.
  switch (next_entry_++) {
    case 1:
      entries_.yapp_path = word_of(line);
      break;
    case 2:
      entries_.decoded_path = line;
      break;
    case 3:
      entries_.send_command = line;
      break;
    case 4:
      entries_.description = !switches_off(line);
      break;
    case 5:
      // Kept as text, so that the encoder can tell an entry that is no size from one the file does
      // not give.
      entries_.block_size = word_of(line);
      break;
    case 6:
      entries_.yappc = switches_yappc_on(line);
      break;
    default:
      entries_.telnet = telnet_of(line);
      break;
  }
  return done();
}

std::string_view word_of(std::string_view line) {
  // Without a space find gives npos, and substr then takes the whole line.
  return line.substr(0, line.find(' '));
}

std::optional<size_t> block_size_of(std::string_view text) {
  // The range comes from the option table's row, so the file and the command line accept the same
  // sizes.
  return options::number_in(text, options::row(options::Id::BlockSize).range);
}

namespace {

// Whether `line` holds `word` (in upper case) in any case.
bool holds(std::string_view line, std::string_view word) {
  // Adding on the left avoids subtracting sizes, which would wrap around to a huge number for a
  // line shorter than the word.
  for (size_t at = 0; at + word.size() <= line.size(); ++at) {
    bool same = true;
    for (size_t i = 0; i < word.size() && same; ++i) {
      const char c = line[at + i];
      same = (c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c) == word[i];
    }
    if (same) return true;
  }
  return false;
}

}  // namespace

bool switches_yappc_on(std::string_view line) {
  return holds(line, "YAPPC");
}

Entries::Telnet telnet_of(std::string_view line) {
  const bool on = holds(line, "TELNET");
  // "telnet, force" gives on and forced; "FORCE" alone gives neither.
  return {on, on && holds(line, "FORCE")};
}

DecoderConfig read_decoder_config(console::Console& console, std::string_view file) {
  Entries entries = read_entries(console, kDecoderLastEntry, file);
  // Asked before the tests, because they empty a path that fails.
  const bool tests_a_path = !entries.yapp_path.empty() || !entries.decoded_path.empty();
  test_path(console, kYappLabel, entries.yapp_path);
  test_path(console, kDecodedLabel, entries.decoded_path);
  // g_last_read is set here, since read_entries fills it on every call.
  if (tests_a_path) dosfs::change_directory(g_last_read->directory);
  return {entries.yapp_path, entries.decoded_path};
}

EncoderConfig read_encoder_config(console::Console& console, std::string_view file,
                                  const EncoderOverrides& overrides) {
  Entries entries = read_entries(console, kEncoderLastEntry, file);
  const bool tests_a_path = !entries.yapp_path.empty();
  test_path(console, kYappLabel, entries.yapp_path);
  EncoderConfig config{entries.yapp_path, entries.send_command, entries.description};
  config.description = overrides.description.value_or(entries.description);
  console.write(kCommandLabel);
  console.write_line(config.send_command);
  console.write(kDescriptionLabel);
  console.write_line(config.description ? "TRUE" : "FALSE");
  if (overrides.block_size) {
    config.block_size = *overrides.block_size;
  } else if (entries.block_size) {
    config.block_size = block_size_of(*entries.block_size).value_or(kDefaultBlockSize);
  }
  const Entries::Telnet telnet = entries.telnet.value_or(Entries::Telnet{});
  config.telnet = overrides.telnet.value_or(telnet.on);
  // Forcing means nothing without Telnet, so it is dropped when the switch ends up off, even if an
  // override asks for it.
  config.telnet_forced = config.telnet && overrides.telnet_forced.value_or(telnet.forced);
  // Applied after the size is chosen, so it limits overrides and the default alike: 256 becomes
  // 254, 128 stays.
  if (config.telnet) config.block_size = std::min(config.block_size, kMaxTelnetBlockSize);
  if (overrides.block_size || entries.block_size || config.telnet) {
    console.write(kBlockSizeLabel);
    // False only when the size came from an entry that is none. An entry "300" with Telnet on and
    // no override shows "Not a block size, using 254!", the size after the limit.
    const bool given =
        overrides.block_size || !entries.block_size || block_size_of(*entries.block_size);
    console.write_line(given
                           ? std::to_string(config.block_size)
                           : std::string(kNotABlockSize) + std::to_string(config.block_size) + "!");
  }
  config.yappc = overrides.yappc.value_or(entries.yappc.value_or(false));
  if (overrides.yappc || entries.yappc) {
    console.write(kYappCLabel);
    console.write_line(config.yappc ? "TRUE" : "FALSE");
  }
  // An override of the forcing alone shows no line.
  if (overrides.telnet || entries.telnet) {
    console.write(kTelnetLabel);
    console.write_line(!config.telnet ? "FALSE" : config.telnet_forced ? "TRUE, forced" : "TRUE");
  }
  if (tests_a_path) dosfs::change_directory(g_last_read->directory);
  return config;
}

}  // namespace frontend::config
