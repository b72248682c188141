/*
 * Builds the input for the tests, runs programs in-process and reads back what they leave. Byte
 * helpers assemble packets and captures, and TempDirTest gives each test its own current directory
 * in which files are made and read. ScriptedConsole turns the screen into trimmed text rows, which
 * the row searches and the failure dump share. Full-screen programs run on such a console, while
 * command lines run with their output collected in strings.
 */
#include "support/test_support.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>

namespace fs = std::filesystem;

namespace test {

namespace console = platform::console;

namespace {

// A host name in UTF-8 as a path; on Windows a narrow path would be taken in
// the ANSI code page.
fs::path utf8_path(const std::string& utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8_of(const fs::path& path) {
  const std::u8string name = path.u8string();
  return std::string(name.begin(), name.end());
}

}  // namespace

std::string dos_path(const fs::path& host_path) {
  return host_path.has_root_name() ? host_path.string() : "C:" + host_path.string();
}

Bytes bytes_of(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

std::string text_of(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

Bytes sample_data(size_t n, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes data(n);
  // Multiples of 3 reach every value modulo 256 by i = 765, so from 766 bytes on each byte value
  // occurs whatever the seed.
  for (size_t i = 0; i < n; ++i) data[i] = static_cast<uint8_t>(i % 3 == 0 ? i : random());
  return data;
}

Bytes header_packet(std::string_view name, std::string_view size_text) {
  // The length counts both NULs: name "A.TXT" with size "12" gives 5 + 2 + 2 = 9. It is a single
  // byte, so the sum must stay within 255.
  Bytes out = {0x01, static_cast<uint8_t>(name.size() + size_text.size() + 2)};
  out.insert(out.end(), name.begin(), name.end());
  out.push_back(0x00);
  out.insert(out.end(), size_text.begin(), size_text.end());
  out.push_back(0x00);
  return out;
}

Bytes data_packets(const Bytes& data, bool yappc, size_t packet_size) {
  Bytes out;
  // packet_size must be 1 to 256: zero would never advance, and a larger count does not fit the
  // length byte. Empty data yields no packets at all.
  for (size_t at = 0; at < data.size(); at += packet_size) {
    const size_t n = std::min(packet_size, data.size() - at);
    out.push_back(0x02);
    // A full packet of 256 bytes is written with length 0. With 600 bytes the lengths are 0, 0 and
    // 88.
    out.push_back(static_cast<uint8_t>(n % 256));
    unsigned sum = 0;
    for (size_t i = at; i < at + n; ++i) {
      out.push_back(data[i]);
      sum += data[i];
    }
    if (yappc) out.push_back(static_cast<uint8_t>(sum % 256));
  }
  return out;
}

Bytes capture_of(std::string_view name, const Bytes& data, bool yappc,
                 std::string_view text_before) {
  return bytes_of(text_before) + header_packet(name, std::to_string(data.size())) +
         data_packets(data, yappc) + Bytes{0x03, 0x01} + bytes_of("\r\n73 de BBS>\r\n");
}

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TempDirTest::TempDirTest() : previous_(fs::current_path()) {
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (;;) {
    dir_ = fs::temp_directory_path() / ("vorn-test-" + std::to_string(random()));
    // create_directory returns false when the name is already taken, and another number is tried;
    // other errors throw.
    if (fs::create_directory(dir_)) break;
  }
  // Resolves symbolic links, so dir() agrees with the path the system reports for the current
  // directory.
  dir_ = fs::canonical(dir_);
  fs::current_path(dir_);
}

TempDirTest::~TempDirTest() {
  // Leave the directory first, since Windows refuses to remove a current directory. clear_dir then
  // lifts the read-only permissions that could stop remove_all.
  fs::current_path(previous_);
  clear_dir();
  std::error_code ignored;
  fs::remove_all(dir_, ignored);
}

void TempDirTest::clear_dir() {
  std::error_code ignored;
  // Read-only files and directories must be writable again to be removed.
  for (auto it = fs::recursive_directory_iterator(dir_, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    // A directory is visited before its contents, so its permissions are restored before the
    // iterator tries to enter it.
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  // Only the entries go; dir_ itself stays, so a test can clear it midway and keep working there.
  for (const auto& entry : fs::directory_iterator(dir_, ignored))
    fs::remove_all(entry.path(), ignored);
}

void TempDirTest::make_file(const std::string& host_path, const Bytes& data, bool read_only) {
  // The inner block closes the stream before the permissions change.
  const fs::path path = dir_ / utf8_path(host_path);
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()),
              static_cast<std::streamsize>(data.size()));
    ASSERT_TRUE(out.good()) << "cannot write " << path;
  }
  if (read_only) {
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  }
}

void TempDirTest::make_file(const std::string& host_path, std::string_view text, bool read_only) {
  make_file(host_path, bytes_of(text), read_only);
}

void TempDirTest::make_dir(const std::string& host_path) {
  fs::create_directories(dir_ / utf8_path(host_path));
}

bool TempDirTest::exists(const std::string& host_path) const {
  // symlink_status does not follow links, so a link whose target is gone still counts as existing.
  return fs::exists(fs::symlink_status(dir_ / utf8_path(host_path)));
}

Bytes TempDirTest::read_file(const std::string& host_path) const {
  // A file that cannot be opened reads as empty, so use exists() to tell a missing file from an
  // empty one.
  std::ifstream in(dir_ / utf8_path(host_path), std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> TempDirTest::list(const std::string& host_dir) const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir_ / utf8_path(host_dir))) {
    names.push_back(utf8_of(entry.path().filename()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string ScriptedConsole::row(int row) const {
  std::string text = console.screen().row_text(row);
  // On a blank row find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole row is
  // erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string ScriptedConsole::last_row() const {
  for (int r = console::kRows; r > 0; --r) {
    if (!row(r).empty()) return row(r);
  }
  return "";
}

int ScriptedConsole::find_row(std::string_view text) const {
  for (int r = 1; r <= console::kRows; ++r) {
    if (row(r) == text) return r;
  }
  return 0;
}

int ProgramRunTest::run_program_with_keys(Program program, std::string_view keys) {
  // Each run gets a new console, replacing the previous screen. The keys are queued beforehand
  // because the program runs to its end within this call; the console is kept for the test to
  // inspect.
  screen = std::make_unique<ScriptedConsole>();
  screen->keys.type(keys);
  return program(screen->console);
}

std::string ScriptedConsole::dump() const {
  std::string all;
  for (int r = 1; r <= console::kRows; ++r) {
    all += row(r);
    all += '\n';
  }
  return all;
}

CommandLineResult run_command_line(CommandLine command_line, const std::vector<std::string>& args,
                                   bool output_fails) {
  // argv needs writable strings, hence the copy. It must not grow or change once the pointers are
  // taken.
  std::vector<std::string> words = args;
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  // Ends argv with a null pointer as main receives it; the count passed below leaves it out.
  argv.push_back(nullptr);
  CommandLineResult result;
  const frontend::command_line::Streams streams{[&](std::string_view text) {
                                                  result.out += text;
                                                  // The text is recorded before the failure is
                                                  // reported, and an empty write succeeds even with
                                                  // output_fails.
                                                  return text.empty() || !output_fails;
                                                },
                                                [&](std::string_view text) {
                                                  result.err += text;
                                                  return true;
                                                }};
  result.exit_code =
      command_line(static_cast<int>(words.size()), argv.data(), streams, [&](std::string_view) {
        // Only notes the request and reports success; no full-screen program is started.
        result.interactive = true;
        return 0;
      });
  return result;
}

}  // namespace test
