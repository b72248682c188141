// Gathered writes against one host write per write call (VORN_WRITE_THROUGH=1):
// the same run, with the same fault at the same place, must end the same way
// in both: the same bytes in every file, the same screen, the same exit code.
// The faults: a write that meets a chosen byte of the output fails (a full
// disk there, or EIO); a signal after a chosen packet of the input; a real
// full disk (a small tmpfs, 0, 1, 2, ... pages left); the file-size limit at
// every 512 bytes of the output.
#include <errno.h>
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "program_run.h"
#include "support/temp_dir.h"
#include "support/test_support.h"
#include "yapp/packet.h"

namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::data_packets;
using test::header_packet;
using test::sample_data;
using test::operator+;

const fs::path kVornc = VORNC_PATH;
const fs::path kVornt = VORNT_PATH;
const fs::path kLibrary = FAIL_CALL_PATH;

struct Scenario {
  const char* name;
  fs::path program;
  std::string keys;
  std::map<std::string, Bytes> inputs;
  std::string output;       // the file the run writes most of
  std::string input;        // the file it reads most of
  size_t input_record = 0;  // bytes of one packet of the input, for signals
  size_t output_size = 0;   // bytes of the output when nothing fails
};

struct Outcome {
  faults::RunResult result;
  std::map<std::string, Bytes> files;
};

// The files of a download, and of an upload, of `size` bytes.
Scenario download(size_t size) {
  const Bytes data = sample_data(size, 21);
  return {"download",
          kVornc,
          "\rC",
          {{"YAPP.IN", header_packet("DATA.BIN", std::to_string(size)) + data_packets(data, true) +
                           Bytes{0x03, 0x01}}},
          "DATA.BIN",
          "YAPP.IN",
          259,
          size};
}

Scenario join(size_t partial, size_t size) {
  const Bytes data = sample_data(size, 22);
  const Bytes rest(data.begin() + static_cast<long>(partial), data.end());
  const std::vector<uint8_t> request = yapp::packet::make_resume_request(partial);
  return {"join",
          kVornc,
          "\rJ",
          {{"YAPP.BRK", Bytes(data.begin(), data.begin() + static_cast<long>(partial))},
           {"YAPP.ERR", Bytes(request.begin(), request.end())},
           {"YAPP.IN", header_packet("DATA.BIN", std::to_string(size)) + data_packets(rest, true) +
                           Bytes{0x03, 0x01}}},
          "DATA.BIN",
          "YAPP.IN",
          259,
          size};
}

Scenario upload(size_t size) {
  const size_t packets = (size + 255) / 256;
  return {"upload",
          kVornt,
          "DATA.BIN\r\r",
          {{"DATA.BIN", sample_data(size, 23)}},
          "YAPPOUT.$$$",
          "DATA.BIN",
          256,
          size + 2 * packets + 2};
}

class WriteModes : public test::TempDirTest {
 protected:
  // Runs `s` in a fresh directory; `prepare` may add to it before the run.
  Outcome run(const Scenario& s, bool through, const faults::Injection& injection,
              long long size_limit = -1, const std::function<void()>& prepare = {}) {
    const fs::path work = dir() / "work";
    fs::remove_all(work);
    fs::create_directory(work);
    for (const auto& [name, bytes] : s.inputs) make_file("work/" + name, bytes);
    if (prepare) prepare();
    faults::Program program{s.program, {}, s.keys, {}, size_limit};
    if (through) program.environment.emplace_back("VORN_WRITE_THROUGH", "1");
    Outcome outcome{faults::run(program, work, kLibrary, injection), {}};
    outcome.files = test::files_below(work);
    return outcome;
  }

  // Both modes; the pair must agree in every respect.
  void expect_same(const Scenario& s, const faults::Injection& injection, const std::string& what,
                   long long size_limit = -1, const std::function<void()>& prepare = {},
                   const std::function<std::map<std::string, Bytes>()>& more_files = {}) {
    SCOPED_TRACE(std::string(s.name) + ": " + what);
    Outcome through = run(s, true, injection, size_limit, prepare);
    if (more_files) through.files.merge(more_files());
    Outcome gathered = run(s, false, injection, size_limit, prepare);
    if (more_files) gathered.files.merge(more_files());
    EXPECT_EQ(gathered.result.exited, through.result.exited);
    EXPECT_EQ(gathered.result.exit_code, through.result.exit_code);
    EXPECT_EQ(gathered.result.signal_number, through.result.signal_number);
    EXPECT_EQ(gathered.result.screen, through.result.screen);
    EXPECT_TRUE(gathered.result.terminal_restored && through.result.terminal_restored);
    EXPECT_EQ(gathered.files.size(), through.files.size());
    for (const auto& [name, bytes] : through.files) {
      const auto other = gathered.files.find(name);
      ASSERT_NE(other, gathered.files.end()) << name << " only with one host write per call";
      EXPECT_TRUE(other->second == bytes)
          << name << ": " << other->second.size() << " bytes gathered, " << bytes.size()
          << " with one host write per call";
    }
  }

  // A full disk or EIO at byte `offset` of the output.
  void faults_at(const Scenario& s, const std::vector<long long>& offsets) {
    for (const long long offset : offsets) {
      for (const int error : {ENOSPC, EIO}) {
        faults::Injection injection;
        injection.error = error;
        injection.kinds = "write";
        injection.name = s.output;
        injection.offset = offset;
        expect_same(s, injection,
                    (error == ENOSPC ? "full at byte " : "EIO at byte ") + std::to_string(offset));
      }
    }
  }

  // SIGTERM before the input's `read`th read, one packet a read.
  void signals_at(const Scenario& s, const std::vector<long>& reads) {
    for (const long read : reads) {
      faults::Injection injection;
      injection.fail_at = read;
      injection.signal_number = SIGTERM;
      injection.kinds = "read";
      injection.name = s.input;
      injection.read_cap = static_cast<long>(s.input_record);
      expect_same(s, injection, "SIGTERM before read " + std::to_string(read));
    }
  }
};

// Around the edges of a gathered write (256 KiB) and of packets.
std::vector<long long> edges(size_t output_size) {
  const long long size = static_cast<long long>(output_size);
  std::vector<long long> offsets = {0, 1, 255, 256, 257, 258, 259, 260, 5000};
  for (long long gathered = 262144; gathered < size; gathered += 262144) {
    for (long long near : {gathered - 259, gathered - 1, gathered, gathered + 1, gathered + 300}) {
      offsets.push_back(near);
    }
  }
  offsets.push_back(size - 2);
  offsets.push_back(size - 1);
  return offsets;
}

TEST_F(WriteModes, FaultsAtAChosenByte) {
  for (const Scenario& s : {download(300000), join(150000, 400000), upload(300000)}) {
    faults_at(s, edges(s.output_size));
  }
}

TEST_F(WriteModes, SignalAfterAChosenPacket) {
  for (const Scenario& s : {download(300000), upload(300000)}) {
    signals_at(s, {1, 2, 3, 50, 1000, 1015, 1016, 1017, 1018, 1150});
  }
}

TEST_F(WriteModes, FileSizeLimitAtEvery512Bytes) {
  for (const Scenario& s : {download(20000), join(3000, 20000), upload(20000)}) {
    for (long long limit = 0; limit <= static_cast<long long>(s.output_size) + 512; limit += 512) {
      expect_same(s, {}, "limit " + std::to_string(limit), limit);
    }
  }
}

// A tmpfs of 128 KiB, filled to leave `pages` free; the output goes there.
TEST_F(WriteModes, RealFullDisk) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
  const fs::path disk = dir() / "disk";
  fs::create_directory(disk);
  if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=128k") != 0) {
    GTEST_SKIP() << "no tmpfs can be mounted here";
  }
  std::string dos_disk = "C:" + disk.string();
  for (char& c : dos_disk) c = c == '/' ? '\\' : c;
  const auto fill = [&](long pages) {
    for (const auto& entry : fs::directory_iterator(disk)) fs::remove_all(entry.path());
    std::ofstream filler(disk / "filler", std::ios::binary);
    const std::string block(4096, 'f');
    for (long i = 0; i < 32 - pages; ++i) filler.write(block.data(), block.size());
  };
  const auto on_disk = [&] {
    std::map<std::string, Bytes> files;
    for (auto& [name, bytes] : test::files_below(disk)) files["disk/" + name] = std::move(bytes);
    return files;
  };
  Scenario decode = download(20000);
  decode.inputs["VORN.CFG"] = test::bytes_of(".\r\n" + dos_disk + "\r\n");
  Scenario encode = upload(20000);
  encode.inputs["VORN.CFG"] = test::bytes_of(dos_disk + "\r\n");
  for (const Scenario& s : {decode, encode}) {
    for (long pages = 0; pages <= 8; ++pages) {
      expect_same(
          s, {}, std::to_string(pages) + " pages free", -1, [&] { fill(pages); }, on_disk);
    }
  }
  ::umount(disk.c_str());
}

}  // namespace
