/*
 * Cuts fuzz input into fields, aborts with a readable report when a property breaks, and gives
 * targets an in-memory directory and the screen as text. Each read shrinks the reader's span from
 * the front, so call order decides which bytes a field gets. One shared directory object works on
 * the memory host's state: begin_run comes first, and its returned value must outlive the file
 * calls, since its destructor resets the host.
 */
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>

#include "platform/files/memory_host.h"

namespace fuzz {

namespace console = platform::console;
namespace memory_host = platform::memory_host;

uint8_t InputReader::byte() {
  if (input_.empty()) return 0;
  const uint8_t value = input_.front();
  input_ = input_.subspan(1);
  return value;
}

uint16_t InputReader::u16() {
  // Read in its own statement because the operands of | have no fixed order: 0x34 0x12 gives
  // 0x1234, and a lone 0x34 gives 0x0034.
  const uint16_t low = byte();
  return static_cast<uint16_t>(low | (byte() << 8));
}

Bytes InputReader::rest(size_t limit) {
  const auto taken = input_.first(std::min(limit, input_.size()));
  input_ = input_.subspan(taken.size());
  return Bytes(taken.begin(), taken.end());
}

void fail(std::string_view property, std::string_view details) {
  std::fprintf(stderr, "\n*** Property broken: %.*s\n%.*s\n", static_cast<int>(property.size()),
               property.data(), static_cast<int>(details.size()), details.data());
  std::fflush(stderr);
  std::abort();
}

std::string escaped(std::string_view bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : bytes) {
    const auto byte = static_cast<uint8_t>(c);
    // Backslash is escaped too, so the four typed characters \x01 come out as \x5Cx01, distinct
    // from the byte 0x01.
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      out += c;
    } else {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out;
}

std::string escaped(std::span<const uint8_t> bytes) {
  return escaped(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

ScratchDir& ScratchDir::get() {
  static ScratchDir dir;
  return dir;
}

ScratchDir::Run ScratchDir::begin_run() {
  platform::dosfs_host::use(&memory_host::host());
  // Must precede make_directory, or it would wipe the new directory.
  memory_host::reset();
  memory_host::make_directory(path_);
  memory_host::change_directory(path_);
  return Run();
}

ScratchDir::Run::~Run() {
  memory_host::reset();
}

std::map<std::string, Bytes> ScratchDir::files() const {
  std::map<std::string, Bytes> found;
  std::vector<std::string> pending = {""};
  while (!pending.empty()) {
    // A copy, since pop_back destroys the element.
    const std::string relative = pending.back();
    pending.pop_back();
    for (const std::string& name : memory_host::list(path_ + "/" + relative)) {
      const std::string entry = relative + name;
      const std::string full = path_ + "/" + entry;
      if (memory_host::is_directory(full)) {
        // The trailing slash makes SUB/ plus A.TXT the key SUB/A.TXT; a directory without files
        // leaves no entry.
        pending.push_back(entry + "/");
      } else if (auto bytes = memory_host::file(full)) {
        found[entry] = std::move(*bytes);
      }
    }
  }
  return found;
}

void ScratchDir::write_file(const std::string& relative, std::span<const uint8_t> bytes) const {
  memory_host::make_file(path_ + "/" + relative, bytes);
}

void ScratchDir::make_directory(const std::string& relative) const {
  memory_host::make_directory(path_ + "/" + relative);
}

std::vector<std::string> ScratchDir::directories_in(const std::string& directory) const {
  std::vector<std::string> names;
  for (const std::string& name : memory_host::list(directory)) {
    if (memory_host::is_directory(directory + "/" + name)) names.push_back(name);
  }
  return names;
}

std::string ScratchDir::current_directory() const {
  return memory_host::current_directory();
}

std::string row_text(const console::Screen& screen, int row) {
  std::string text = screen.row_text(row);
  // For an all-blank row npos + 1 wraps to 0, so everything is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string screen_dump(const console::Screen& screen) {
  std::string all;
  for (int r = 1; r <= console::kRows; ++r) {
    all += row_text(screen, r);
    all += '\n';
  }
  return all;
}

}  // namespace fuzz
