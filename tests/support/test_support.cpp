#include "support/test_support.h"

#include <algorithm>
#include <fstream>
#include <iterator>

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

void TempDirTest::make_file(const std::string& host_path, const Bytes& data, bool read_only) {
  const fs::path path = dir() / utf8_path(host_path);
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
  fs::create_directories(dir() / utf8_path(host_path));
}

bool TempDirTest::exists(const std::string& host_path) const {
  return fs::exists(fs::symlink_status(dir() / utf8_path(host_path)));
}

Bytes TempDirTest::read_file(const std::string& host_path) const {
  std::ifstream in(dir() / utf8_path(host_path), std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> TempDirTest::list(const std::string& host_dir) const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir() / utf8_path(host_dir))) {
    names.push_back(utf8_of(entry.path().filename()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string ScriptedConsole::row(int row) const {
  std::string text = console.screen().row_text(row);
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
  std::vector<std::string> words = args;
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  CommandLineResult result;
  const frontend::command_line::Streams streams{[&](std::string_view text) {
                                                  result.out += text;
                                                  return text.empty() || !output_fails;
                                                },
                                                [&](std::string_view text) {
                                                  result.err += text;
                                                  return true;
                                                }};
  result.exit_code =
      command_line(static_cast<int>(words.size()), argv.data(), streams, [&](std::string_view) {
        result.interactive = true;
        return 0;
      });
  return result;
}

}  // namespace test
