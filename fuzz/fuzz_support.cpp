/*
 * Turns raw fuzz input into fields, gives file-based runs a private directory, and formats what a
 * failure report shows. A reader consumes its span from the front, so the order of reads defines
 * the input's layout. The directory's path is also kept in a file-level pointer, because exit and
 * sanitizer callbacks take no arguments. A broken property cleans up through that same callback
 * before aborting.
 */
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>

#include <sanitizer/common_interface_defs.h>

namespace fs = std::filesystem;

namespace fuzz {

namespace console = platform::console;

uint8_t InputReader::byte() {
  if (input_.empty()) return 0;
  const uint8_t value = input_.front();
  input_ = input_.subspan(1);
  return value;
}

uint16_t InputReader::u16() {
  // The low byte is read in its own statement, since operands of | have no fixed order. Bytes 34
  // 12 (hex) give 0x1234; a lone 34 gives 0x0034.
  const uint16_t low = byte();
  return static_cast<uint16_t>(low | (byte() << 8));
}

Bytes InputReader::rest(size_t limit) {
  // The minimum keeps first() within its precondition: a limit of 256 with 10 bytes left takes 10.
  const auto taken = input_.first(std::min(limit, input_.size()));
  input_ = input_.subspan(taken.size());
  return Bytes(taken.begin(), taken.end());
}

namespace {

const fs::path* g_scratch = nullptr;  // the scratch directory once it is made

void remove_scratch_dir() {
  if (g_scratch == nullptr) return;
  std::error_code ignored;
  // Leaves the directory first, as some systems refuse to remove a current directory. The
  // error_code overloads keep exceptions out of exit handlers.
  fs::current_path(fs::temp_directory_path(), ignored);
  fs::remove_all(*g_scratch, ignored);
}

}  // namespace

void fail(std::string_view property, std::string_view details) {
  // abort() runs no atexit handlers, so the cleanup is called here.
  remove_scratch_dir();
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
    // A backslash is escaped too, as \x5C, so that literal text "\x41" can't be confused with an
    // escaped byte.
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
  // Never destroyed: the exit handlers below still need its path.
  static ScratchDir* const dir = new ScratchDir();
  return *dir;
}

ScratchDir::ScratchDir() {
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (;;) {
    path_ = fs::temp_directory_path() / ("vorn-fuzz-" + std::to_string(random()));
    // False means the name already exists, so another number is tried; other errors throw.
    if (fs::create_directory(path_)) break;
  }
  path_ = fs::canonical(path_);
  g_scratch = &path_;
  // Removed at the end, also when a sanitizer or a broken property ends the run.
  std::atexit(remove_scratch_dir);
  __sanitizer_set_death_callback(remove_scratch_dir);
}

ScratchDir::Visit::~Visit() {
  // A destructor must not throw, hence the error_code.
  std::error_code ignored;
  fs::current_path(home_, ignored);
}

ScratchDir::Visit ScratchDir::visit_empty() {
  fs::path home = fs::current_path();
  fs::current_path(path_);
  for (const auto& entry : fs::directory_iterator(path_)) fs::remove_all(entry.path());
  return Visit(std::move(home));
}

std::map<std::string, Bytes> ScratchDir::files() const {
  std::map<std::string, Bytes> found;
  for (const auto& entry : fs::recursive_directory_iterator(path_)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    found[fs::relative(entry.path(), path_).generic_string()] =
        Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return found;
}

void ScratchDir::write_file(const std::string& relative, std::span<const uint8_t> bytes) const {
  std::ofstream out(path_ / relative, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  check(out.good(), "the scratch directory takes a file", relative);
}

std::string row_text(const console::Screen& screen, int row) {
  std::string text = screen.row_text(row);
  // On a blank row the search gives npos, and npos + 1 wraps to 0, erasing everything.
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
