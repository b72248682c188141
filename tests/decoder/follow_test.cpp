// vornc --follow: a capture decoded while a writer process (as the terminal
// program is) appends it in uneven pieces with pauses. The files must be those
// of a batch run on the capture as it finally stands.
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "decoder/decoder.h"
#include "decoder/decoder_test.h"
#include "decoder/follow.h"

namespace {

using test::Bytes;
using test::bytes_of;
using test::capture_of;
using test::data_packets;
using test::header_packet;
using test::sample_data;
using test::operator+;
using Clock = std::chrono::steady_clock;

struct Result {
  int exit_code = -1;
  std::string out;
  std::string err;
  double seconds = 0;
};

// vornc's command line with `args`, its standard output a terminal or not.
Result follow_run(const std::vector<std::string>& args, bool terminal = false) {
  std::vector<std::string> words = {"vornc"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  Result result;
  const frontend::command_line::Streams streams{[&](std::string_view text) {
                                                  result.out += text;
                                                  return true;
                                                },
                                                [&](std::string_view text) {
                                                  result.err += text;
                                                  return true;
                                                },
                                                terminal};
  const Clock::time_point start = Clock::now();
  result.exit_code = decoder::run_command_line(static_cast<int>(words.size()), argv.data(), streams,
                                               [](std::string_view) { return -1; });
  result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return result;
}

// Appends `bytes` to `name` through one open file, as a terminal writes its
// capture: in pieces of the sizes given in turn (the last size again for the
// rest), with `pause` before each piece. The file is made after `before`.
void append_in_pieces(const std::string& name, const Bytes& bytes, const std::vector<size_t>& sizes,
                      std::chrono::milliseconds pause,
                      std::chrono::milliseconds before = std::chrono::milliseconds(200)) {
  std::this_thread::sleep_for(before);
  std::ofstream file(name, std::ios::binary | std::ios::app);
  size_t at = 0;
  for (size_t i = 0; at < bytes.size(); ++i) {
    std::this_thread::sleep_for(pause);
    const size_t n = std::min(sizes[std::min(i, sizes.size() - 1)], bytes.size() - at);
    file.write(reinterpret_cast<const char*>(bytes.data() + at), static_cast<std::streamsize>(n));
    file.flush();
    at += n;
  }
}

// A writer in a process of its own, which runs `body` and ends; one that
// stalls waits afterwards, as a terminal whose BBS went silent, until it is
// told to end.
class Writer {
 public:
  explicit Writer(const std::function<void()>& body, bool stalls = false) {
    int told[2] = {-1, -1};
    if (stalls && pipe(told) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      if (stalls) close(told[1]);
      body();
      // Told to end when the other end of the pipe closes.
      char byte = 0;
      if (stalls) (void)!read(told[0], &byte, 1);
      _exit(0);
    }
    if (stalls) {
      close(told[0]);
      if (pid_ > 0) {
        tell_end_ = told[1];
      } else {
        close(told[1]);
      }
    }
  }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;
  ~Writer() { (void)finished(); }
  // Whether the writer ran its body to the end; a stalling one is told to end.
  [[nodiscard]] bool finished() {
    if (tell_end_ >= 0) close(tell_end_);
    tell_end_ = -1;
    if (pid_ <= 0) return false;
    int status = 0;
    const bool waited = waitpid(pid_, &status, 0) == pid_;
    pid_ = -1;
    return waited && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

 private:
  pid_t pid_ = -1;
  int tell_end_ = -1;
};

// Uneven pieces: a byte, a few, a packet and a half, ...
const std::vector<size_t> kPieces = {1, 5, 17, 390, 2, 700, 64, 3, 257, 1000};
constexpr std::chrono::milliseconds kPause{15};

class FollowTest : public test::TempDirTest {
 protected:
  // Every file of the directory and its bytes.
  std::map<std::string, Bytes> files() const {
    std::map<std::string, Bytes> all;
    for (const std::string& name : list()) all[name] = read_file(name);
    return all;
  }
  // The files a batch run with `args` leaves for the capture `capture`
  // (written at once), and its exit code.
  // (with the work files `others` beside it)
  std::pair<std::map<std::string, Bytes>, int> batch_files(
      const Bytes& capture, const std::vector<std::string>& args,
      const std::map<std::string, Bytes>& others = {}) {
    clear_dir();
    for (const auto& [name, bytes] : others) make_file(name, bytes);
    make_file("YAPP.IN", capture);
    const int exit_code = test::vornc(args).exit_code;
    auto all = files();
    clear_dir();
    return {all, exit_code};
  }
  // --follow with `args` while a writer appends `capture`; the files left.
  Result follow_writing(const Bytes& capture, const std::vector<std::string>& args,
                        bool terminal = false) {
    Writer writer([&] { append_in_pieces("YAPP.IN", capture, kPieces, kPause); });
    Result r = follow_run(args, terminal);
    EXPECT_TRUE(writer.finished());
    return r;
  }
};

TEST_F(FollowTest, DecodesAsThePacketsComeInBothForms) {
  for (const bool yappc : {true, false}) {
    SCOPED_TRACE(yappc ? "YappC" : "standard");
    const Bytes data = sample_data(3000, 7);
    const Bytes capture = capture_of("REPORT.TXT", data, yappc, "Sending REPORT.TXT\r\n");
    const auto [expected, expected_code] = batch_files(capture, {"YAPP.IN"});
    // The capture does not exist yet when the run starts.
    const Result r = follow_writing(capture, {"--follow", "--idle=5"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(expected_code, 0);
    EXPECT_EQ(files(), expected);
    EXPECT_EQ(read_file("REPORT.TXT"), data);
    // It ended at the end-of-file packet, not at the idle time.
    EXPECT_LT(r.seconds, 4.5);
    // Plain progress lines, one a tenth, then the lines of a batch run.
    EXPECT_EQ(r.out.find("Waiting for YAPP.IN\n"), 0u) << r.out;
    EXPECT_NE(r.out.find("REPORT.TXT: 3000 of 3000 bytes, 100%, "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Counted length       : 3000\nOK !\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find('\r'), std::string::npos);
    clear_dir();
  }
}

// A resumption that YAPP.BRK and YAPP.ERR wait for is joined by -m auto as in
// a batch run: the capture is read to its end-of-file packet first.
TEST_F(FollowTest, AResumptionIsJoinedByItself) {
  const Bytes data = sample_data(3000, 15);
  const Bytes capture = header_packet("A.TXT", "3000") +
                        data_packets(Bytes(data.begin() + 512, data.end()), true) +
                        test::kEndOfTransfer;
  const std::map<std::string, Bytes> work = {{"YAPP.BRK", test::first_bytes(data, 512)},
                                             {"YAPP.ERR", test::resume_request(512)}};
  const auto [expected, expected_code] = batch_files(capture, {"YAPP.IN"}, work);
  for (const auto& [name, bytes] : work) make_file(name, bytes);
  const Result r = follow_writing(capture, {"--follow", "--idle=5"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(expected_code, 0);
  EXPECT_EQ(files(), expected);
  EXPECT_EQ(read_file("A.TXT"), data);
  EXPECT_FALSE(exists("YAPP.BRK"));
}

TEST_F(FollowTest, ACaptureThatStopsEndsAfterTheIdleTime) {
  const Bytes data = sample_data(3000, 8);
  for (const bool yappc : {true, false}) {
    SCOPED_TRACE(yappc ? "YappC" : "standard");
    const Bytes whole = capture_of("REPORT.TXT", data, yappc);
    const Bytes cut = test::first_bytes(whole, 1700);
    const auto [expected, expected_code] = batch_files(cut, {"YAPP.IN"});
    // The damage line of the same capture decoded without --follow.
    make_file("YAPP.IN", cut);
    const std::string batch_err = test::vornc({"YAPP.IN"}).err;
    clear_dir();
    const size_t at =
        batch_err.find("vornc: YAPP.IN: damage: ends-early: the capture ends at byte 1700");
    ASSERT_NE(at, std::string::npos) << batch_err;
    const std::string ends_early = batch_err.substr(at, batch_err.find('\n', at) - at + 1);
    const Result r = follow_writing(cut, {"--follow", "--idle=1"});
    EXPECT_EQ(r.exit_code, expected_code);
    EXPECT_EQ(r.exit_code, yappc ? 1 : 65);
    EXPECT_EQ(files(), expected);
    // It has stopped growing, and its damage is told as without --follow.
    EXPECT_NE(r.err.find(ends_early), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("No new bytes for 1 s: the capture ends here\n"), std::string::npos)
        << r.out;
    EXPECT_GE(r.seconds, 1.0);
    clear_dir();
  }
}

TEST_F(FollowTest, ABadChecksumIsToldAtOnce) {
  const Bytes data = sample_data(3000, 9);
  Bytes capture = capture_of("REPORT.TXT", data, true);
  capture[header_packet("REPORT.TXT", "3000").size() + 2 * 259 + 100] ^= 0x10;
  const Bytes sent = test::first_bytes(capture, 1200);
  const auto [expected, expected_code] = batch_files(sent, {"YAPP.IN"});
  // The writer sends the damaged packet and then stalls until the run is
  // over: the break report must not wait for the rest or the idle time.
  Writer writer([&] { append_in_pieces("YAPP.IN", sent, kPieces, kPause); }, true);
  const Result r = follow_run({"--follow", "--idle=60"});
  EXPECT_TRUE(writer.finished());
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(expected_code, 1);
  EXPECT_LT(r.seconds, 10);
  EXPECT_EQ(files(), expected);
  EXPECT_EQ(r.err, "vornc: YAPP.IN: Checksum error!!    ->YAPP.ERR created\n");
}

// Where the count is met the run waits for what follows, as for every other
// byte: the end-of-file packet, the capture's end (the idle time), or
// anything else, which is a damaged transfer.
TEST_F(FollowTest, TheCountMetWaitsForTheEndOfFilePacket) {
  const Bytes data = sample_data(3000, 16);
  const Bytes packets = header_packet("REPORT.TXT", "3000") + data_packets(data, true);
  const struct {
    const char* name;
    Bytes after;  // written once the run has met the count
    const char* idle;
    int exit_code;
    const char* last_line;
  } cases[] = {
      {"end-of-file packet", test::kEndOfTransfer, "--idle=5", 0, "OK !"},
      {"the capture ends", {}, "--idle=1", 0, "OK !"},
      {"text", bytes_of("\r\nBBS>\r\n"), "--idle=5", 65,
       "End of file expected, not found! (damaged transfer??)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [expected, expected_code] = batch_files(packets + c.after, {"YAPP.IN"});
    Writer writer([&] {
      append_in_pieces("YAPP.IN", packets, kPieces, kPause);
      std::this_thread::sleep_for(std::chrono::milliseconds(700));
      append_in_pieces("YAPP.IN", c.after, kPieces, kPause, std::chrono::milliseconds(0));
    });
    const Result r = follow_run({"--follow", c.idle});
    EXPECT_TRUE(writer.finished());
    EXPECT_EQ(r.exit_code, c.exit_code) << r.out << r.err;
    EXPECT_EQ(expected_code, c.exit_code);
    EXPECT_EQ(files(), expected);
    EXPECT_TRUE(r.out.ends_with(std::string(c.last_line) + "\n")) << r.out;
    // Only a capture that stops is ended by the idle time.
    EXPECT_EQ(r.out.find("No new bytes for 1 s: the capture ends here\n") != std::string::npos,
              c.after.empty())
        << r.out;
    clear_dir();
  }
}

// Ctrl-C while the run waits for more: the capture ends where it stands,
// with every byte that had come before it.
TEST_F(FollowTest, CtrlCEndsTheCaptureWhereItStands) {
  const Bytes data = sample_data(3000, 10);
  const Bytes whole = capture_of("REPORT.TXT", data, true);
  const Bytes cut = test::first_bytes(whole, 1500);
  const auto [expected, expected_code] = batch_files(cut, {"YAPP.IN"});
  // The writer sends Ctrl-C's signal to the run, as a terminal would.
  const pid_t run = getpid();
  Writer writer([&] {
    append_in_pieces("YAPP.IN", cut, kPieces, kPause);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(run, SIGINT);
  });
  const Result r = follow_run({"--follow", "--idle=60"});
  EXPECT_TRUE(writer.finished());
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(expected_code, 1);
  EXPECT_LT(r.seconds, 20);
  EXPECT_EQ(files(), expected);
  EXPECT_NE(r.out.find("Ctrl-C: the capture ends here\n"), std::string::npos) << r.out;
  // Afterwards Ctrl-C is no longer caught by the run: the handler is gone.
  struct sigaction now {};
  sigaction(SIGINT, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
}

// The same from outside, as the terminal's Ctrl-C comes: SIGINT sent to a
// child process that runs the decoder, twice (a second Ctrl-C while the break
// report is made changes nothing).
TEST_F(FollowTest, CtrlCFromOutsideEndsTheCaptureInAChildProcess) {
  const Bytes data = sample_data(3000, 14);
  const Bytes cut = test::first_bytes(capture_of("REPORT.TXT", data, true), 2000);
  const auto [expected, expected_code] = batch_files(cut, {"YAPP.IN"});
  make_file("YAPP.IN", test::first_bytes(cut, 700));
  const std::string out_file = (dir() / "out.txt").string();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const Result r = follow_run({"--follow", "--idle=60"});
    std::ofstream(out_file) << r.out;
    _exit(r.exit_code);
  }
  append_in_pieces("YAPP.IN", Bytes(cut.begin() + 700, cut.end()), kPieces, kPause,
                   std::chrono::milliseconds(0));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_EQ(kill(child, SIGINT), 0);
  kill(child, SIGINT);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(expected_code, 1);
  std::ifstream in(out_file);
  const std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(out.find("Ctrl-C: the capture ends here\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Length               : 1792\n"), std::string::npos) << out;
  std::filesystem::remove(dir() / "out.txt");
  EXPECT_EQ(files(), expected);
}

// A terminal that re-creates its log while the run follows it: the name is
// given to another file, or to none. The capture ends at that poll with the
// bytes read from the file followed, as at the idle time, and whatever stands
// under the name now is left as it is: no backup name for bytes never read,
// none for a file that is gone. The file renamed away keeps its bytes.
TEST_F(FollowTest, ACaptureRenamedAwayOrDeletedEndsWhereItStands) {
  const Bytes data = sample_data(3000, 16);
  const Bytes next = capture_of("NEXT.TXT", sample_data(900, 17), true);
  enum class Rotation {
    MadeAgain,  // renamed away and a new complete capture made under the name
    Deleted,
    // Renamed away while the terminal still writes the rest of the transfer
    // to the file it has open, as before it reopens its log.
    RestToTheFileRenamed,
  };
  struct Case {
    const char* what;
    bool yappc;
    size_t sent;  // bytes of the capture written before the name goes
    Rotation rotation;
    bool all = false;
  };
  const Case cases[] = {
      {"YappC, renamed away and made again", true, 1700, Rotation::MadeAgain},
      {"YappC, deleted mid-transfer", true, 1700, Rotation::Deleted},
      {"standard, renamed away and made again", false, 1700, Rotation::MadeAgain},
      {"standard, deleted mid-transfer", false, 1700, Rotation::Deleted},
      {"YappC, renamed away within the header", true, 12, Rotation::MadeAgain},
      {"YappC, the rest written to the file renamed", true, 1700, Rotation::RestToTheFileRenamed},
      {"the same with --all", true, 1700, Rotation::RestToTheFileRenamed, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes whole = capture_of("REPORT.TXT", data, c.yappc);
    const bool complete = c.rotation == Rotation::RestToTheFileRenamed;
    const Bytes sent = complete ? whole : test::first_bytes(whole, c.sent);
    std::vector<std::string> args = {"YAPP.IN"};
    if (c.all) args = {"--all"};
    auto [expected, expected_code] = batch_files(sent, args);
    // The batch run's capture, under its backup name or its own: here the
    // files the writer left stand in its place.
    EXPECT_EQ(expected.count("YAPP.BAK") + expected.count("YAPP.IN"), 1u);
    expected.erase("YAPP.BAK");
    expected.erase("YAPP.IN");
    if (c.rotation != Rotation::Deleted) expected["YAPP.OLD"] = sent;
    if (c.rotation == Rotation::MadeAgain) expected["YAPP.IN"] = next;
    Writer writer([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      std::ofstream file("YAPP.IN", std::ios::binary);
      const auto write = [&](size_t from, size_t to) {
        file.write(reinterpret_cast<const char*>(sent.data() + from),
                   static_cast<std::streamsize>(to - from));
        file.flush();
      };
      write(0, c.sent);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      if (c.rotation == Rotation::Deleted) {
        std::filesystem::remove("YAPP.IN");
        return;
      }
      std::filesystem::rename("YAPP.IN", "YAPP.OLD");
      if (c.rotation == Rotation::RestToTheFileRenamed) write(c.sent, sent.size());
      if (c.rotation == Rotation::MadeAgain) {
        std::ofstream("YAPP.IN", std::ios::binary)
            .write(reinterpret_cast<const char*>(next.data()),
                   static_cast<std::streamsize>(next.size()));
      }
    });
    args.insert(args.begin(), {"--follow", "--idle=30"});
    if (!c.all) args.pop_back();
    const Result r = follow_run(args);
    EXPECT_TRUE(writer.finished());
    EXPECT_EQ(r.exit_code, expected_code) << r.err;
    EXPECT_EQ(r.exit_code, complete ? 0 : c.sent < 100 ? 65 : c.yappc ? 1 : 65) << r.err;
    EXPECT_EQ(files(), expected);
    EXPECT_EQ(r.err.find("Runtime error"), std::string::npos) << r.err;
    // A rest that came before the next poll ends the transfer by itself.
    if (!complete) {
      EXPECT_NE(r.out.find("YAPP.IN was renamed or deleted: the capture ends here\n"),
                std::string::npos)
          << r.out;
    }
    // At the poll that saw it, not at the idle time.
    EXPECT_LT(r.seconds, 20);
    clear_dir();
  }
}

TEST_F(FollowTest, OnATerminalOneLineWithABar) {
  const Bytes data = sample_data(1000, 11);
  const Bytes capture = capture_of("A.TXT", data, true);
  const Result r = follow_writing(capture, {"--follow", "-m", "c"}, true);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(read_file("A.TXT"), data);
  // Rewritten in place with a carriage return, ended by one line end before
  // the batch lines.
  const size_t last = r.out.rfind("\rA.TXT: 1000 of 1000 bytes, 100%, ");
  ASSERT_NE(last, std::string::npos) << r.out;
  const size_t end = r.out.find('\n', last);
  ASSERT_NE(end, std::string::npos) << r.out;
  // The rate in bytes or kilobytes a second, then the full bar; blanks may
  // follow where a longer line stood.
  EXPECT_TRUE(std::regex_match(
      r.out.substr(last, end - last),
      std::regex(R"(\rA\.TXT: 1000 of 1000 bytes, 100%, [0-9]+(\.[0-9])? k?B/s \[#{20}\] *)")))
      << r.out.substr(last, end - last);
  EXPECT_EQ(r.out.substr(end + 1, 23), "Capture file type    : ");
}

TEST_F(FollowTest, EveryTransferUntilTheCaptureStops) {
  const Bytes a = sample_data(700, 12);
  const Bytes b = sample_data(900, 13);
  const Bytes capture =
      capture_of("A.TXT", a, true, "BBS>\r\n") + capture_of("B.TXT", b, false, "Next\r\n");
  const auto [expected, expected_code] = batch_files(capture, {"--all"});
  const Result r = follow_writing(capture, {"--follow", "--all", "--idle=1"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(expected_code, 0);
  EXPECT_EQ(files(), expected);
  EXPECT_EQ(read_file("B.TXT"), b);
  EXPECT_NE(r.out.find("No new bytes for 1 s: the capture ends here\n"), std::string::npos)
      << r.out;
}

// More than the header search's 2000 bytes of BBS text behind a transfer:
// the run waits on through them for the next transfer's header.
TEST_F(FollowTest, AllWaitsThroughTextLongerThanTheHeaderSearch) {
  const Bytes a = sample_data(700, 22);
  const Bytes b = sample_data(900, 23);
  std::string text;
  while (text.size() < 5000) text += "73 de the BBS, a line of its text\r\n";
  const Bytes capture =
      capture_of("A.TXT", a, true, "BBS>\r\n") + capture_of("B.TXT", b, true, text);
  const auto [expected, expected_code] = batch_files(capture, {"--all"});
  Writer writer(
      [&] { append_in_pieces("YAPP.IN", capture, {300}, std::chrono::milliseconds(40)); });
  const Result r = follow_run({"--follow", "--all", "--idle=1"});
  EXPECT_TRUE(writer.finished());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(expected_code, 0);
  EXPECT_EQ(files(), expected);
  EXPECT_EQ(read_file("B.TXT"), b);
  // At most one line of the wait for it, however many windows of text it
  // read through (none when the text came faster than it was read).
  const std::string wait = "Waiting for a further transfer in YAPP.IN\n";
  const size_t further = r.out.find(wait);
  if (further != std::string::npos) {
    EXPECT_GT(r.out.find(wait, further + 1), r.out.find("B.TXT: ")) << r.out;
  }
}

// The words of the progress: no rate of 0 while bytes arrive (none is
// shown before one has come), and the wait after a transfer of --all is
// for a further transfer, not the header again.
TEST_F(FollowTest, TheProgressSaysWhatIsHappening) {
  const Bytes capture = capture_of("A.TXT", sample_data(1500, 21), true, "BBS text\r\n");
  Writer writer([&] {
    append_in_pieces("YAPP.IN", capture, {100}, std::chrono::milliseconds(50),
                     std::chrono::milliseconds(100));
  });
  const Result r = follow_run({"--follow", "-m", "c", "--all", "--idle=1"});
  EXPECT_TRUE(writer.finished());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::istringstream lines(r.out);
  int progress = 0;
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("A.TXT: ")) continue;
    ++progress;
    EXPECT_EQ(line.find(" 0 B/s"), std::string::npos) << r.out;
  }
  EXPECT_GE(progress, 2) << r.out;
  // The last line has the rate the bytes came at.
  EXPECT_TRUE(
      std::regex_search(r.out, std::regex(R"(A\.TXT: 1500 of 1500 bytes, 100%, [0-9.]+ k?B/s\n)")))
      << r.out;
  const size_t further = r.out.find("Waiting for a further transfer in YAPP.IN\n");
  EXPECT_NE(further, std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Waiting for the header in YAPP.IN", r.out.find("A.TXT: ")),
            std::string::npos)
      << r.out;
}

TEST(FollowCommandLine, IdleNeedsFollowAndSeconds) {
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"--idle=5"}, "vornc: option '--idle' needs --follow\n"},
      {{"--follow", "--idle=0"}, "vornc: invalid idle time '0': use 1 to 86400 seconds\n"},
      {{"--follow", "--idle=86401"}, "vornc: invalid idle time '86401': use 1 to 86400 seconds\n"},
      {{"--follow", "--idle=2s"}, "vornc: invalid idle time '2s': use 1 to 86400 seconds\n"},
      {{"--follow", "--idle"}, "vornc: option '--idle' needs a value\n"},
      {{"--all=1"}, "vornc: option '--all' takes no value\n"},
  };
  for (const auto& [args, line] : cases) {
    const Result r = follow_run(args);
    EXPECT_EQ(r.exit_code, 64);
    EXPECT_EQ(r.err, std::string(line) + "Try 'vornc --help'.\n");
  }
}

}  // namespace
