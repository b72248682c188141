// The tty damage processes against the real line discipline: each stream
// written through a pty whose slave has the flags set, and what comes out
// compared with the model's bytes. Input flags: written to the master, read
// from the slave; output flags: written to the slave, read from the master.
#include "support/damage_processes.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace dp = test::damage_processes;
using test::Bytes;
using test::operator+;

class Pty {
 public:
  Pty() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    const char* name = ptsname(master_);
    if (name != nullptr) slave_ = open(name, O_RDWR | O_NOCTTY);
  }
  ~Pty() {
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  bool open_ok() const { return master_ >= 0 && slave_ >= 0; }

  // Raw but for the given flags; canonical keeps the default editing
  // characters, with no end-of-line characters besides LF.
  bool set(tcflag_t iflag, tcflag_t oflag, bool canonical) {
    termios t{};
    if (tcgetattr(slave_, &t) != 0) return false;
    t.c_iflag = iflag;
    t.c_oflag = oflag;
    t.c_lflag = canonical ? (ICANON | IEXTEN) : 0;
    t.c_cflag = CS8 | CREAD | CLOCAL;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    t.c_cc[VERASE] = 0x7F;
    t.c_cc[VKILL] = 0x15;
    t.c_cc[VWERASE] = 0x17;
    t.c_cc[VLNEXT] = 0x16;
    t.c_cc[VEOF] = 0x04;
    t.c_cc[VEOL] = 0;
    t.c_cc[VEOL2] = 0;
    t.c_cc[VSTART] = 0x11;
    t.c_cc[VSTOP] = 0x13;
    return tcsetattr(slave_, TCSANOW, &t) == 0;
  }

  // `in` written to one end while the other is read, until everything is
  // written and `expected` bytes came, then nothing more for 20 ms (or, short
  // of them, for 300 ms); a read of 0 bytes (the ^D of an empty canonical
  // line) ends the reading as it ends a capturing program's.
  Bytes through(bool input_side, const Bytes& in, size_t expected) {
    const int to = input_side ? master_ : slave_;
    const int from = input_side ? slave_ : master_;
    fcntl(to, F_SETFL, fcntl(to, F_GETFL) | O_NONBLOCK);
    fcntl(from, F_SETFL, fcntl(from, F_GETFL) | O_NONBLOCK);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    Bytes out;
    size_t written = 0;
    bool ended = false;
    while (!ended && std::chrono::steady_clock::now() < give_up) {
      pollfd fds[2] = {{from, POLLIN, 0}, {to, POLLOUT, 0}};
      const bool writing = written < in.size();
      const int idle = writing ? 1000 : out.size() >= expected ? 20 : 300;
      if (poll(fds, writing ? 2 : 1, idle) == 0 && !writing) break;
      if (writing && (fds[1].revents & POLLOUT) != 0) {
        const ssize_t n =
            write(to, in.data() + written, std::min<size_t>(in.size() - written, 512));
        if (n > 0) written += static_cast<size_t>(n);
      }
      if ((fds[0].revents & POLLIN) != 0) {
        uint8_t buffer[8192];
        const ssize_t n = read(from, buffer, sizeof buffer);
        if (n == 0) ended = true;
        if (n > 0) out.insert(out.end(), buffer, buffer + n);
      }
    }
    return out;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
};

// Streams of both kinds: every byte value, varied binary data, text with
// tabs, backspaces and line ends, and a capture of a clean download.
std::vector<std::pair<std::string, Bytes>> streams() {
  Bytes all_bytes;
  for (int round = 0; round < 2; ++round) {
    for (int b = 0; b < 256; ++b) all_bytes.push_back(static_cast<uint8_t>(b));
  }
  Bytes text = dp::text_content(3000, 2);
  for (size_t i = 7; i < text.size(); i += 97) text[i] = 0x08;  // backspaces
  dp::Transfer download;
  download.content = dp::every_byte_content(1500);
  download.form = dp::Form::YappC;
  download.dos_date_time = dp::kSampleDosDateTime;
  download.text_before = "Ready to send UP.ZIP\r";
  download.text_after = "\r73 de BBS>\r";
  return {{"every byte value", all_bytes},
          {"binary", test::sample_data(20000, 3)},
          {"text", text},
          {"text with CR only", test::bytes_of("one\rtwo\r\rthree\tfour\r\n\n\tfive")},
          {"download", dp::clean_transfer(download)}};
}

struct InputCase {
  std::string name;
  tcflag_t iflag;
  dp::TtyInput model;
};

TEST(DamageProcessesPty, InputFlagsAsTheLineDiscipline) {
  const InputCase cases[] = {
      {"icrnl", ICRNL, {.icrnl = true}},
      {"inlcr", INLCR, {.inlcr = true}},
      {"igncr", IGNCR, {.igncr = true}},
      {"istrip", ISTRIP, {.istrip = true}},
      {"ixon", IXON, {.ixon = true}},
      {"parmrk", PARMRK, {.parmrk = true}},
      {"icrnl inlcr", ICRNL | INLCR, {.icrnl = true, .inlcr = true}},
      {"igncr inlcr", IGNCR | INLCR, {.igncr = true, .inlcr = true}},
      {"istrip ixon parmrk",
       ISTRIP | IXON | PARMRK,
       {.istrip = true, .ixon = true, .parmrk = true}},
      {"ixon parmrk icrnl", IXON | PARMRK | ICRNL, {.ixon = true, .icrnl = true, .parmrk = true}},
  };
  for (const InputCase& c : cases) {
    for (const auto& [stream_name, stream] : streams()) {
      Pty pty;
      ASSERT_TRUE(pty.open_ok());
      ASSERT_TRUE(pty.set(c.iflag, 0, false));
      const Bytes model = dp::tty_input(stream, c.model);
      EXPECT_EQ(pty.through(true, stream, model.size()), model) << c.name << ", " << stream_name;
    }
  }
}

struct OutputCase {
  std::string name;
  tcflag_t oflag;
  dp::TtyOutput model;
};

TEST(DamageProcessesPty, OutputFlagsAsTheLineDiscipline) {
  const OutputCase cases[] = {
      {"onlcr", OPOST | ONLCR, {.onlcr = true}},
      {"ocrnl", OPOST | OCRNL, {.ocrnl = true}},
      {"onlcr ocrnl", OPOST | ONLCR | OCRNL, {.onlcr = true, .ocrnl = true}},
      {"tab3", OPOST | TAB3, {.tab3 = true}},
      {"tab3 onlcr", OPOST | TAB3 | ONLCR, {.onlcr = true, .tab3 = true}},
      {"tab3 onlcr ocrnl",
       OPOST | TAB3 | ONLCR | OCRNL,
       {.onlcr = true, .ocrnl = true, .tab3 = true}},
  };
  for (const OutputCase& c : cases) {
    for (const auto& [stream_name, stream] : streams()) {
      Pty pty;
      ASSERT_TRUE(pty.open_ok());
      ASSERT_TRUE(pty.set(0, c.oflag, false));
      const Bytes model = dp::tty_output(stream, c.model);
      EXPECT_EQ(pty.through(false, stream, model.size()), model) << c.name << ", " << stream_name;
    }
  }
}

// The named processes are the line discipline with their one flag.
TEST(DamageProcessesPty, NamedProcessesAreTheirFlags) {
  const Bytes stream = streams()[0].second + streams()[2].second;
  const std::pair<std::string_view, Bytes> named[] = {
      {"icrnl", dp::tty_input(stream, {.icrnl = true})},
      {"inlcr", dp::tty_input(stream, {.inlcr = true})},
      {"igncr", dp::tty_input(stream, {.igncr = true})},
      {"istrip", dp::tty_input(stream, {.istrip = true})},
      {"ixon", dp::tty_input(stream, {.ixon = true})},
      {"ff-doubled", dp::tty_input(stream, {.parmrk = true})},
      {"onlcr", dp::tty_output(stream, {.onlcr = true})},
      {"onlcr-ocrnl", dp::tty_output(stream, {.onlcr = true, .ocrnl = true})},
      {"tab3", dp::tty_output(stream, {.tab3 = true})},
      {"cooked-tty", dp::cooked_tty(stream)},
  };
  for (const auto& [name, bytes] : named) {
    const dp::Process* p = dp::find_process(name);
    ASSERT_NE(p, nullptr) << name;
    EXPECT_EQ(p->apply(stream), bytes) << name;
  }
}

// Lines edited by the erase, kill, word erase and literal-next characters,
// ^D pushing a partial line, a line longer than the line discipline holds,
// and the ^D of an empty line that ends the reading.
TEST(DamageProcessesPty, CookedTtyAsTheLineDiscipline) {
  Bytes long_line(5000, 'x');
  for (size_t i = 0; i < long_line.size(); i += 7)
    long_line[i] = static_cast<uint8_t>('a' + i % 26);
  long_line[4500] = 0x7F;
  long_line.push_back('\n');
  Bytes edited = test::bytes_of(
      "abc\x7f"
      "d\n"
      "gone\x15kept\n"
      "two words\x17"
      "x\n"
      "end, words; \xc3\xa9t\xc3\xa9!\x17\x17\n"
      "lit\x16\x7f\x16\x04\x16\x15 ok\n"
      "part\x04"
      "ial\n"
      "\x17\x7f\x15"
      "after\n");
  Bytes binary = test::sample_data(30000, 7);
  for (uint8_t& b : binary) {
    if (b == 0x04) b = 'D';  // kept going to the end: the ^D below ends it
  }
  for (size_t i = 5; i < binary.size(); i += 61) binary[i] = '\n';
  const Bytes end = {'\n', 0x04, 'n', 'o', 't', ' ', 'r', 'e', 'a', 'd', '\n'};
  const std::pair<std::string, Bytes> cases[] = {
      {"edited lines", edited + end},
      {"long line", long_line + long_line + end},
      {"binary", binary + end},
      {"binary with ^D", test::sample_data(20000, 8)},
      {"every byte value", streams()[0].second + end},
  };
  for (const auto& [name, stream] : cases) {
    Pty pty;
    ASSERT_TRUE(pty.open_ok());
    ASSERT_TRUE(pty.set(0, 0, true));
    const Bytes model = dp::cooked_tty(stream);
    EXPECT_EQ(pty.through(true, stream, model.size()), model) << name;
  }
}

}  // namespace
