// The fixtures of the decoder tests: the decoder run on a chosen capture, and
// the whole program from its first screen.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "decoder/command_line.h"
#include "decoder/decoder.h"
#include "frontend/run_end.h"
#include "support/test_support.h"
#include "yapp/packet.h"

namespace test {

// The first `n` bytes of `bytes`.
inline Bytes first_bytes(const Bytes& bytes, size_t n) {
  return Bytes(bytes.begin(), bytes.begin() + static_cast<long>(n));
}

// The resume request YAPP.ERR for `count` bytes.
inline Bytes resume_request(int64_t count) {
  const std::vector<uint8_t> bytes = yapp::packet::make_resume_request(count);
  return Bytes(bytes.begin(), bytes.end());
}

// What follows the last data packet: the end-of-file packet and BBS text.
inline const Bytes kEndOfTransfer = {0x03, 0x01, '\r', '\n', 'B', 'B', 'S', '>', '\r', '\n'};

// vornc's command line run in-process with `args` after the program's name.
inline CommandLineResult vornc(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"vornc"};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_command_line(decoder::run_command_line, argv);
}

class DecoderTest : public TempDirTest {
 protected:
  DecoderTest() = default;
  explicit DecoderTest(HostKind host) : TempDirTest(host) {}

  // Runs the decoder on `capture_name` as if chosen at the prompt: the cursor
  // at column 1 of row 10, `keys` answering the mode question.
  int decode(std::string_view keys, const std::string& capture_name = "YAPP.IN") {
    screen = std::make_unique<ScriptedConsole>();
    screen->keys.type(keys);
    // The decoder's state stays inside the run: tests read the screen and the files.
    decoder::Decoder decoder;
    decoder.yapp_path = yapp_path;
    decoder.decoded_path = decoded_path;
    decoder.capture_name = capture_name;
    screen->console.go_to(1, 10);
    return frontend::run_end::run_program(
        screen->console, [&] { return decoder::decode_capture(screen->console, decoder); });
  }
  std::string row(int r) const { return screen->row(r); }
  std::string last_row() const { return screen->last_row(); }
  // Every file of the directory (no subdirectories) and its bytes.
  std::map<std::string, Bytes> files() const {
    std::map<std::string, Bytes> all;
    for (const std::string& name : list()) all[name] = read_file(name);
    return all;
  }

  std::string yapp_path;
  std::string decoded_path;
  std::unique_ptr<ScriptedConsole> screen;
};

// Whole runs from the prompt.
class DecoderRunTest : public ProgramRunTest {
 protected:
  int run(std::string_view keys) { return run_program_with_keys(decoder::run, keys); }
};

}  // namespace test
