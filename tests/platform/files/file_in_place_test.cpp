// Reading and writing in place: peek and skip in the read buffer, reserve
// and commit in the gathered buffer or a file's own, against read_block and
// write_block. Run on the host and on the memory host.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files/dosfs.h"
#include "platform/files/dosfs_test.h"

namespace {

namespace dosfs = platform::dosfs;
using platform::DosError;

using test::Bytes;
using test::DosFsTest;

constexpr size_t kBuffer = 64 * 1024;  // the read buffer
constexpr size_t kGathered = 256 * 1024;

Bytes part(const Bytes& data, size_t from, size_t count) {
  from = std::min(from, data.size());
  count = std::min(count, data.size() - from);
  return Bytes(data.begin() + static_cast<ptrdiff_t>(from),
               data.begin() + static_cast<ptrdiff_t>(from + count));
}

Bytes bytes_of(std::span<const uint8_t> span) {
  return Bytes(span.begin(), span.end());
}

// Peeks at every edge of the read buffer: from a position the file was read
// to by read_block, the bytes there, as many as asked (at most kMaxPeek),
// fewer only at the end; the position stays, so a second peek and a read
// give the same bytes; skip then takes them.
TEST_P(DosFsTest, PeekShowsTheBytesWithoutTakingThem) {
  const Bytes data = test::sample_data(3 * kBuffer + 1000);
  make_file("DATA.BIN", data);
  const size_t positions[] = {0,
                              1,
                              kBuffer - 259,
                              kBuffer - 258,
                              kBuffer - 1,
                              kBuffer,
                              kBuffer + 1,
                              2 * kBuffer - 2,
                              3 * kBuffer,
                              data.size() - 300,
                              data.size() - 1,
                              data.size()};
  const size_t counts[] = {0, 1, 2, 259, 4096, dosfs::File::kMaxPeek, dosfs::File::kMaxPeek + 1};
  for (const size_t position : positions) {
    for (const size_t count : counts) {
      SCOPED_TRACE("peek at " + std::to_string(position) + " of " + std::to_string(count));
      dosfs::File file = dosfs::open_read("DATA.BIN");
      Bytes skipped(position);
      ASSERT_EQ(file.read_block(skipped), position);
      const Bytes want = part(data, position, std::min(count, dosfs::File::kMaxPeek));
      EXPECT_EQ(bytes_of(file.peek(count)), want);
      EXPECT_EQ(bytes_of(file.peek(count)), want);
      Bytes read(1);
      const size_t one = position < data.size() ? 1 : 0;
      EXPECT_EQ(file.read_block(read), one);
      if (one == 1) {
        EXPECT_EQ(read[0], data[position]);
      }
      const size_t skipped_now = std::min(count, data.size() - position - one);
      EXPECT_EQ(file.skip(count), skipped_now);
      EXPECT_EQ(bytes_of(file.peek(3)), part(data, position + one + skipped_now, 3));
    }
  }
}

// A file read packet by packet as the decoder reads a capture, two leading
// bytes and the data behind them seen where they lie, and the rest taken by
// read_block and skip in turn, gives the file's bytes in order; a skip past
// the end takes what is left.
TEST_P(DosFsTest, PeekAndSkipReadAWholeFile) {
  const Bytes data = test::sample_data(5 * kBuffer + 77, 3);
  make_file("DATA.BIN", data);
  dosfs::File file = dosfs::open_read("DATA.BIN");
  Bytes got;
  for (size_t step = 0; got.size() < data.size(); ++step) {
    const auto head = file.peek(2);
    if (head.size() < 2) {
      got.insert(got.end(), head.begin(), head.end());
      file.skip(head.size());
      break;
    }
    const size_t length = 1 + (head[1] + step) % 259;
    const auto packet = file.peek(2 + length);
    got.insert(got.end(), packet.begin(), packet.end());
    if (step % 3 == 0) {
      Bytes read(packet.size());
      ASSERT_EQ(file.read_block(read), packet.size());
      ASSERT_EQ(read, part(got, got.size() - read.size(), read.size()));
    } else {
      ASSERT_EQ(file.skip(packet.size()), packet.size());
    }
  }
  EXPECT_EQ(got, data);
  EXPECT_TRUE(file.peek(1).empty());
  EXPECT_EQ(file.skip(10), 0u);
  file.seek(data.size() - 5);
  EXPECT_EQ(file.skip(10), 5u);
  file.rewind();
  EXPECT_EQ(bytes_of(file.peek(4)), part(data, 0, 4));
}

// One write sequence made by write_block on one file and by reserve and
// commit on another: the same bytes, whether the files gather or not, with
// the buffer's end met in a reservation, commits of nothing, a reservation
// dropped by the next one, and counts beyond what was reserved.
TEST_P(DosFsTest, CommitWritesWhatWriteBlockWould) {
  struct Step {
    size_t reserve;
    size_t commit;
  };
  std::vector<Step> steps;
  // Up to 16 bytes before the end of the gathered buffer, those 16, then
  // reservations that do not fit.
  for (size_t i = 0; i < 1016; ++i) steps.push_back({258, 258});
  steps.push_back({16, 16});  // the buffer full
  steps.push_back({4096, 4096});
  steps.push_back({4000, 4000});
  steps.push_back({300, 0});
  steps.push_back({dosfs::File::kMaxReserve + 10, dosfs::File::kMaxReserve + 10});
  steps.push_back({10, 20});
  for (size_t i = 0; i < 300; ++i) steps.push_back({i, i / 2});
  for (const bool gathering : {false, true}) {
    SCOPED_TRACE(gathering ? "gathering" : "not gathering");
    const std::string name = gathering ? "GATHERED.BIN" : "THROUGH.BIN";
    dosfs::File out = dosfs::create(name);
    if (gathering) out.gather([](uint64_t, DosError) { ADD_FAILURE() << "no write fails"; });
    Bytes want;
    uint8_t value = 0;
    for (const Step& step : steps) {
      std::span<uint8_t> span = out.reserve(step.reserve);
      ASSERT_EQ(span.size(), std::min(step.reserve, dosfs::File::kMaxReserve));
      for (uint8_t& byte : span) byte = ++value;
      if (step.commit == 0) {
        // Dropped by the next reservation.
        span = out.reserve(1);
        span[0] = 0xEE;
      }
      const size_t taken = std::min(step.commit == 0 ? 1 : step.commit, span.size());
      ASSERT_EQ(out.commit(step.commit == 0 ? 1 : step.commit), taken);
      want.insert(want.end(), span.begin(), span.begin() + static_cast<ptrdiff_t>(taken));
    }
    EXPECT_EQ(out.commit(5), 0u) << "a commit without a reservation";
    (void)out.reserve(8);
    EXPECT_EQ(out.commit(0), 0u);
    EXPECT_EQ(out.commit(8), 0u) << "the reservation ended with commit(0)";
    out.close();
    EXPECT_EQ(read_file(name), want);
    EXPECT_GT(want.size(), kGathered);
  }
}

// Bytes reserved and not committed are never written: not by close, not by
// a write-out before an operation on a name; a write_block ends the
// reservation, and a write-out between reserve and commit keeps the bytes
// reserved for the commit.
TEST_P(DosFsTest, ReservedBytesReachTheFileOnlyByACommit) {
  dosfs::File out = dosfs::create("OUT.BIN");
  out.gather([](uint64_t, DosError) { ADD_FAILURE() << "no write fails"; });
  ASSERT_EQ(out.write_block(test::bytes_of("head ")), 5u);
  std::span<uint8_t> span = out.reserve(6);
  std::memcpy(span.data(), "middle", 6);
  // An operation on a name writes out what is gathered first.
  EXPECT_EQ(dosfs::Search().first_match("*.*", dosfs::kAnyEntry), DosError::None);
  EXPECT_EQ(read_file("OUT.BIN"), test::bytes_of("head "));
  ASSERT_EQ(out.commit(6), 6u);
  span = out.reserve(4);
  std::memcpy(span.data(), "lost", 4);
  ASSERT_EQ(out.write_block(test::bytes_of(" tail")), 5u);
  EXPECT_EQ(out.commit(4), 0u) << "the write_block ended the reservation";
  span = out.reserve(7);
  std::memcpy(span.data(), " unsent", 7);
  out.close();
  EXPECT_EQ(read_file("OUT.BIN"), test::bytes_of("head middle tail"));
}

}  // namespace
