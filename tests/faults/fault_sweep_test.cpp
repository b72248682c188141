// The whole programs, once for every host call that reads, writes, closes,
// renames or removes a file: that call fails (ENOSPC, then EIO; and EXDEV
// for each rename, which the file service turns into a move) and the run
// must still end well. The decoder also runs with its decoded-file path on
// another file system, where every rename between the two is a move. No crash; the terminal back in
// its modes; the capture, the partial data and the resume request still held by some file; "OK !"
// only over output files that are exactly right; and a message on the screen
// that names the failure.
#include <errno.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "program_run.h"
#include "support/temp_dir.h"
#include "support/test_support.h"
#include "yapp/packet.h"

namespace {

namespace packet = yapp::packet;

namespace fs = std::filesystem;
using test::Bytes;
using test::data_packets;
using test::header_packet;
using test::sample_data;

using test::operator+;

using Files = std::map<std::string, Bytes>;

const fs::path kVornc = VORNC_PATH;
const fs::path kVornt = VORNT_PATH;
const fs::path kLibrary = FAIL_CALL_PATH;

// On the screen, or for a run from a script on standard output or standard
// error.
bool shows(const faults::RunResult& r, std::string_view text) {
  return r.screen.find(text) != std::string::npos ||
         r.standard_error.find(text) != std::string::npos;
}

bool held_by_some_file(const Files& files, const Bytes& bytes) {
  return std::any_of(files.begin(), files.end(),
                     [&](const auto& entry) { return entry.second == bytes; });
}

Bytes file_or_empty(const Files& files, const std::string& name) {
  const auto it = files.find(name);
  return it == files.end() ? Bytes{} : it->second;
}

struct Scenario {
  fs::path program;
  std::string keys;
  Files inputs;
  std::string clean_shows;  // what a run without faults ends with
  // The failure messages of the program besides the run-time error stop.
  std::vector<std::string> stop_messages;
  // Checks what a run left, given the files a run without faults leaves.
  std::function<void(const faults::RunResult&, const Files& left, const Files& expected)> check;
  // A directory of the run taken for another file system: a rename into or
  // out of it fails with EXDEV.
  std::string other_file_system = "";
  // A run from a script: its command line (the keys are then not read).
  std::vector<std::string> arguments = {};
};

// The decoded-file path DOWN on another file system than the YAPP path.
const Bytes kTwoFileSystems = test::bytes_of(".\r\nDOWN\r\n");

// YAPP.BRK and YAPP.ERR left by a run agree: the request asks for the rest
// behind what YAPP.BRK holds.
void expect_recovery_files_agree(const Files& left, const faults::RunResult& r) {
  const auto partial = left.find("YAPP.BRK");
  const auto request = left.find("YAPP.ERR");
  if (partial == left.end() || request == left.end()) return;
  const std::vector<uint8_t> asked =
      packet::make_resume_request(static_cast<int64_t>(partial->second.size()));
  EXPECT_EQ(request->second, Bytes(asked.begin(), asked.end()))
      << "YAPP.ERR does not ask for what YAPP.BRK holds\n"
      << r.screen;
}

// What a join must leave, whatever fails: the capture; "OK !" only over the
// whole file under `decoded`; and, short of it, the partial data and the
// resume request, in agreement.
std::function<void(const faults::RunResult&, const Files&, const Files&)> join_check(
    const Bytes& capture, const Bytes& data, const Bytes& partial, const Bytes& request,
    const std::string& decoded) {
  return [=](const faults::RunResult& r, const Files& left, const Files&) {
    EXPECT_TRUE(held_by_some_file(left, capture)) << "the capture is lost";
    expect_recovery_files_agree(left, r);
    const bool complete = file_or_empty(left, decoded) == data;
    if (shows(r, "OK !")) {
      EXPECT_TRUE(complete) << "OK ! over an incomplete join";
    }
    if (!complete) {
      EXPECT_TRUE(held_by_some_file(left, partial)) << "the partial data are lost";
      EXPECT_TRUE(held_by_some_file(left, request)) << "the resume request is lost";
    }
  };
}

class FaultSweep : public test::TempDirTest {
 protected:
  faults::RunResult run_once(const Scenario& s, const faults::Injection& injection, Files& left,
                             bool through) {
    const fs::path work = dir() / "work";
    fs::remove_all(work);
    fs::create_directory(work);
    for (const auto& [name, bytes] : s.inputs) {
      test::TempDirTest::make_file("work/" + name, bytes);
    }
    faults::Program program{s.program, s.arguments, s.keys, {}};
    if (through) program.environment.emplace_back("VORN_WRITE_THROUGH", "1");
    if (!s.other_file_system.empty()) {
      fs::create_directories(work / s.other_file_system);
      program.environment.emplace_back("VORN_FAIL_OTHER_FS", (work / s.other_file_system).string());
    }
    faults::RunResult result = faults::run(program, work, kLibrary, injection);
    left = test::files_below(work);
    return result;
  }

  // Once with one host write per write call, once with gathered writes.
  void sweep(const Scenario& s) {
    for (const bool through : {true, false}) {
      SCOPED_TRACE(through ? "one host write per write call" : "gathered writes");
      sweep(s, through);
    }
  }

  void sweep(const Scenario& s, bool through) {
    Files expected;
    const faults::RunResult clean = run_once(s, {}, expected, through);
    ASSERT_TRUE(clean.exited) << clean.screen;
    ASSERT_GT(clean.calls_counted, 0) << "the injection library counted nothing";
    ASSERT_TRUE(shows(clean, s.clean_shows)) << clean.screen;
    s.check(clean, expected, expected);
    struct Fault {
      int error;
      const char* kinds;  // the calls that may fail
      const char* name;
    };
    for (const Fault fault :
         {Fault{ENOSPC, "", "ENOSPC"}, Fault{EIO, "", "EIO"}, Fault{EXDEV, "rename", "EXDEV"}}) {
      Files counted_files;
      const long calls =
          run_once(s, {0, 0, 0, fault.kinds, "", -1, 0}, counted_files, through).calls_counted;
      for (long n = 1; n <= calls; ++n) {
        SCOPED_TRACE("call " + std::to_string(n) + " of " + std::to_string(calls) + " fails with " +
                     fault.name);
        Files left;
        const faults::RunResult r =
            run_once(s, {n, fault.error, 0, fault.kinds, "", -1, 0}, left, through);
        ASSERT_TRUE(r.exited) << "ended by signal " << r.signal_number << "\n" << r.screen;
        EXPECT_TRUE(r.terminal_restored) << r.screen;
        // A gathered write that fails once is made again, one host write a
        // write call, and may then go through: the run ends as one without
        // the fault. Any other end names the failure.
        const bool as_without_fault = r.screen == clean.screen && left == expected;
        const bool named = shows(r, "Runtime error ") ||
                           std::any_of(s.stop_messages.begin(), s.stop_messages.end(),
                                       [&](const std::string& m) { return shows(r, m); });
        EXPECT_TRUE(named || as_without_fault) << "no message names the failure:\n" << r.screen;
        s.check(r, left, expected);
      }
    }
  }
};

const std::vector<std::string> kDecoderStops = {"Trying to write, not able ! (disc full??)"};

TEST_F(FaultSweep, DecoderWithAChecksumBreak) {
  const Bytes data = sample_data(1000, 11);
  Bytes packets = data_packets(data, true);
  packets[2 * 259 + 7] ^= 0x20;  // the third packet arrives damaged
  const Bytes capture = header_packet("TEST.TXT", "1000") + packets + Bytes{0x03, 0x01};
  const Bytes partial(data.begin(), data.begin() + 512);
  const std::vector<uint8_t> request = packet::make_resume_request(512);
  Scenario s{kVornc,        "\rC", {{"YAPP.IN", capture}}, "Length               : 512",
             kDecoderStops, {}};
  s.check = [&](const faults::RunResult& r, const Files& left, const Files&) {
    EXPECT_TRUE(held_by_some_file(left, capture)) << "the capture is lost";
    EXPECT_FALSE(shows(r, "OK !")) << r.screen;
    if (shows(r, "Length               : 512")) {
      EXPECT_EQ(file_or_empty(left, "YAPP.BRK"), partial) << r.screen;
      EXPECT_EQ(file_or_empty(left, "YAPP.ERR"), Bytes(request.begin(), request.end()));
    }
  };
  sweep(s);
}

TEST_F(FaultSweep, DecoderJoiningAResumedTransfer) {
  const Bytes data = sample_data(3000, 12);
  const Bytes partial(data.begin(), data.begin() + 2100);  // two chunks of the copy
  const std::vector<uint8_t> request_bytes = packet::make_resume_request(2100);
  const Bytes request(request_bytes.begin(), request_bytes.end());
  const Bytes capture = header_packet("TEST.TXT", "3000") +
                        data_packets(Bytes(data.begin() + 2100, data.end()), true) +
                        Bytes{0x03, 0x01};
  Scenario s{
      kVornc, "\rJ",         {{"YAPP.IN", capture}, {"YAPP.BRK", partial}, {"YAPP.ERR", request}},
      "OK !", kDecoderStops, {}};
  s.check = join_check(capture, data, partial, request, "TEST.TXT");
  sweep(s);
}

// A checksum break with the decoded file on another file system: the break
// report moves it to YAPP.BRK by copy; whatever fails, the data are held by
// some file and the recovery files agree.
TEST_F(FaultSweep, DecoderBreakAcrossFileSystems) {
  const Bytes data = sample_data(1000, 15);
  Bytes packets = data_packets(data, true);
  packets[2 * 259 + 7] ^= 0x20;
  const Bytes capture = header_packet("TEST.TXT", "1000") + packets + Bytes{0x03, 0x01};
  const Bytes partial(data.begin(), data.begin() + 512);
  Scenario s{kVornc,
             "\rC",
             {{"YAPP.IN", capture}, {"VORN.CFG", kTwoFileSystems}},
             "Length               : 512",
             kDecoderStops,
             {},
             "DOWN"};
  s.check = [&](const faults::RunResult& r, const Files& left, const Files&) {
    EXPECT_TRUE(held_by_some_file(left, capture)) << "the capture is lost";
    EXPECT_FALSE(shows(r, "OK !")) << r.screen;
    expect_recovery_files_agree(left, r);
    if (shows(r, "Length               : 512")) {
      EXPECT_EQ(file_or_empty(left, "YAPP.BRK"), partial) << r.screen;
      EXPECT_EQ(left.count("DOWN/TEST.TXT"), 0u) << "the partial data stayed behind";
    }
  };
  sweep(s);
}

// A join whose resumed transfer breaks again, the decoded file on another
// file system: the new YAPP.BRK replaces the old only once it is whole, and
// no failure leaves fewer bytes of the transfer than the run began with.
TEST_F(FaultSweep, DecoderJoinThatBreaksAgainAcrossFileSystems) {
  const Bytes data = sample_data(3000, 16);
  const Bytes partial(data.begin(), data.begin() + 1000);
  const std::vector<uint8_t> request_bytes = packet::make_resume_request(1000);
  const Bytes request(request_bytes.begin(), request_bytes.end());
  Bytes packets = data_packets(Bytes(data.begin() + 1000, data.end()), true);
  packets[3 * 259 + 9] ^= 0x04;  // after three packets of the resumed transfer
  const Bytes capture = header_packet("TEST.TXT", "3000") + packets + Bytes{0x03, 0x01};
  const Bytes joined(data.begin(), data.begin() + 1000 + 3 * 256);
  Scenario s{kVornc,
             "\rJ",
             {{"YAPP.IN", capture},
              {"YAPP.BRK", partial},
              {"YAPP.ERR", request},
              {"VORN.CFG", kTwoFileSystems}},
             "Length               : 1768",
             kDecoderStops,
             {},
             "DOWN"};
  s.check = [&](const faults::RunResult& r, const Files& left, const Files&) {
    EXPECT_TRUE(held_by_some_file(left, capture)) << "the capture is lost";
    expect_recovery_files_agree(left, r);
    const Bytes brk = file_or_empty(left, "YAPP.BRK");
    EXPECT_TRUE(brk == partial || brk == joined) << "YAPP.BRK holds " << brk.size() << " bytes";
    if (brk == partial) {
      EXPECT_TRUE(held_by_some_file(left, request)) << "the resume request is lost";
    }
  };
  sweep(s);
}

// A join that goes through, with the decoded file on another file system.
TEST_F(FaultSweep, DecoderJoinAcrossFileSystems) {
  const Bytes data = sample_data(3000, 17);
  const Bytes partial(data.begin(), data.begin() + 2100);
  const std::vector<uint8_t> request_bytes = packet::make_resume_request(2100);
  const Bytes request(request_bytes.begin(), request_bytes.end());
  const Bytes capture = header_packet("TEST.TXT", "3000") +
                        data_packets(Bytes(data.begin() + 2100, data.end()), true) +
                        Bytes{0x03, 0x01};
  Scenario s{kVornc,
             "\rJ",
             {{"YAPP.IN", capture},
              {"YAPP.BRK", partial},
              {"YAPP.ERR", request},
              {"VORN.CFG", kTwoFileSystems}},
             "OK !",
             kDecoderStops,
             {},
             "DOWN"};
  s.check = join_check(capture, data, partial, request, "DOWN/TEST.TXT");
  sweep(s);
}

// A saved part waits while an unrelated transfer breaks, in a run over every
// transfer of a capture whose first one decodes completely: the break keeps
// YAPP.BRK and YAPP.ERR, and whatever fails, every byte of the saved part
// and of each decoded file is still held by some file.
TEST_F(FaultSweep, DecoderBreakWhileASavedPartWaits) {
  const Bytes saved_data = sample_data(1000, 18);
  const Bytes saved(saved_data.begin(), saved_data.begin() + 700);
  const std::vector<uint8_t> request_bytes = packet::make_resume_request(700);
  const Bytes request(request_bytes.begin(), request_bytes.end());
  const Bytes first = sample_data(600, 19);
  const Bytes other = sample_data(1000, 20);
  Bytes damaged = data_packets(other, true);
  damaged[2 * 259 + 7] ^= 0x20;  // the third packet arrives damaged
  const Bytes capture = header_packet("FIRST.TXT", "600") + data_packets(first, true) +
                        Bytes{0x03, 0x01} + test::bytes_of("\r\nBBS>\r\n") +
                        header_packet("OTHER.TXT", "1000") + damaged + Bytes{0x03, 0x01};
  const Bytes kept(other.begin(), other.begin() + 512);
  Scenario s{kVornc,
             "",
             {{"YAPP.IN", capture}, {"YAPP.BRK", saved}, {"YAPP.ERR", request}},
             "Partial file kept as OTHER.TXT",
             kDecoderStops,
             {},
             "",
             {"--all"}};
  s.check = [&](const faults::RunResult& r, const Files& left, const Files&) {
    EXPECT_TRUE(held_by_some_file(left, capture)) << "the capture is lost";
    EXPECT_TRUE(held_by_some_file(left, saved)) << "the saved part is lost";
    EXPECT_TRUE(held_by_some_file(left, request)) << "the resume request is lost";
    EXPECT_EQ(file_or_empty(left, "YAPP.BRK"), saved) << r.screen << r.standard_error;
    EXPECT_EQ(file_or_empty(left, "YAPP.ERR"), request) << r.screen << r.standard_error;
    if (shows(r, "OK !")) {
      EXPECT_TRUE(held_by_some_file(left, first)) << "the first decoded file is lost";
      EXPECT_EQ(file_or_empty(left, "FIRST.TXT"), first) << "OK ! over a wrong FIRST.TXT";
    }
    if (shows(r, "Partial file kept as OTHER.TXT")) {
      EXPECT_TRUE(held_by_some_file(left, kept)) << "the new partial data are lost";
      // Unless the capture's backup name, given at the end, failed after it.
      if (!shows(r, "Runtime error ")) {
        EXPECT_EQ(r.exit_code, 65) << r.standard_error;
      }
    }
  };
  sweep(s);
}

TEST_F(FaultSweep, Encoder) {
  const Bytes data = sample_data(1000, 13);
  Scenario s{
      kVornt, "DATA.BIN\r\r", {{"DATA.BIN", data}}, "OK !", {"Write error ! (disk may be full!)"},
      {}};
  s.check = [&](const faults::RunResult& r, const Files& left, const Files& expected) {
    EXPECT_EQ(file_or_empty(left, "DATA.BIN"), data) << "the file to send changed";
    if (shows(r, "OK !")) {
      // Every file is closed before the verdict: nothing may fail after it.
      EXPECT_EQ(r.exit_code, 0) << "OK ! and then a failure:\n" << r.screen;
      for (const char* name : {"YAPP.SND", "YAPP.HEA", "YAPP.OUT"}) {
        EXPECT_EQ(file_or_empty(left, name), file_or_empty(expected, name))
            << "OK ! over a wrong " << name;
      }
    }
    // Under their names the header and data files are a complete set or not
    // both there, whatever failed.
    if (left.count("YAPP.HEA") != 0 && left.count("YAPP.OUT") != 0) {
      EXPECT_EQ(left.at("YAPP.HEA"), expected.at("YAPP.HEA")) << r.screen;
      EXPECT_EQ(left.at("YAPP.OUT"), expected.at("YAPP.OUT")) << r.screen;
    }
  };
  sweep(s);
}

// A run from a script tells a full disk by its exit code, 74, and one line on
// standard error naming the file.
TEST_F(FaultSweep, BatchRunOnAFullDiskEndsWithTheIoErrorCode) {
  const Bytes data = sample_data(3000, 14);
  Bytes damaged = data_packets(data, true);
  damaged[259 + 5] ^= 1;
  struct Case {
    fs::path program;
    std::vector<std::string> arguments;
    Files inputs;
    const char* full;
    const char* err;
    // The file the data stay in, and what it holds.
    const char* kept = "";
    size_t kept_size = 0;
  };
  const Case cases[] = {
      // The resume request is whole or not there, and the earlier files are
      // left as they were: the decoded data stay under their own name.
      {kVornc,
       {"--mode=c"},
       {{"YAPP.IN", header_packet("DATA.BIN", "3000") + damaged}},
       "YAPPERR.$$$",
       "vornc: YAPP.ERR: Trying to write, not able ! (disc full??)\n",
       "DATA.BIN",
       256},
      {kVornc,
       {"--mode=s"},
       {{"YAPP.IN", header_packet("DATA.BIN", "3000") + data_packets(data, false)}},
       "DATA.BIN",
       "vornc: DATA.BIN: Trying to write, not able ! (disc full??)\n"},
      {kVornt,
       {"DATA.BIN"},
       {{"DATA.BIN", data}},
       "YAPPOUT.$$$",  // the data file's name until the set is complete
       "vornt: YAPP.OUT: Write error ! (disk may be full!)\n"},
  };
  for (const Case& c : cases) {
    const fs::path work = dir() / "work";
    fs::remove_all(work);
    fs::create_directory(work);
    for (const auto& [name, bytes] : c.inputs) make_file("work/" + name, bytes);
    faults::Injection injection;
    injection.fail_at = 1;
    injection.error = ENOSPC;
    injection.kinds = "write";
    injection.name = c.full;
    faults::Program program{c.program, c.arguments, "", {{"VORN_FAIL_STICKY", "1"}}};
    const faults::RunResult r = faults::run(program, work, kLibrary, injection);
    EXPECT_EQ(r.exit_code, 74) << r.standard_error;
    EXPECT_EQ(r.standard_error, c.err);
    EXPECT_EQ(r.screen.find("OK !"), std::string::npos) << r.screen;
    if (*c.kept != '\0') {
      const Files left = test::files_below(work);
      EXPECT_EQ(left.count("YAPP.ERR"), 0u) << "a resume request was left";
      EXPECT_EQ(left.count("YAPPERR.$$$"), 0u) << "a part of a request was left";
      EXPECT_EQ(left.count("YAPP.BRK"), 0u);
      EXPECT_EQ(file_or_empty(left, c.kept), Bytes(data.begin(), data.begin() + c.kept_size));
    }
  }
}

}  // namespace
