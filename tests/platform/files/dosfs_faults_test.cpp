// The file service under the faults a failing host makes, on each host: a
// full disk, a failing call; and the host calls that reading and writing in
// place make.
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/dosfs.h"
#include "platform/files/dosfs_test.h"

namespace {

namespace dosfs = platform::dosfs;
using platform::DosError;

using test::Bytes;
using test::DosFsTest;
using test::Faults;

Faults disk_of(uint64_t free_bytes) {
  Faults faults;
  faults.free_bytes = free_bytes;
  return faults;
}

Faults failing(uint64_t at, unsigned kinds, bool sticky = false) {
  Faults faults;
  faults.fail_at = at;
  faults.kinds = kinds;
  faults.sticky = sticky;
  return faults;
}

bool writes_go_through() {
  const char* value = std::getenv("VORN_WRITE_THROUGH");
  return value != nullptr && std::string_view(value) == "1";
}

TEST_P(DosFsTest, AFullDiskTakesWhatFitsAndGivesItBackWhenErased) {
  failing_host().set_faults(disk_of(250));
  dosfs::File out = dosfs::create("FULL.BIN");
  const Bytes block(100, 7);
  EXPECT_EQ(out.write_block(block), 100u);
  EXPECT_EQ(out.write_block(block), 100u);
  EXPECT_EQ(out.write_block(block), 50u);
  EXPECT_EQ(out.write_block(block), 0u);
  out.close();
  EXPECT_EQ(read_file("FULL.BIN"), Bytes(250, 7));
  dosfs::erase("FULL.BIN");
  dosfs::File again = dosfs::create("AGAIN.BIN");
  EXPECT_EQ(again.write_block(Bytes(300, 1)), 250u);
}

// The call chosen fails with the error chosen, and the stop names the
// operation that made it; calls of other kinds are not counted.
TEST_P(DosFsTest, TheFailingCallStopsItsOperation) {
  const struct {
    unsigned kind;
    std::function<void()> operation;
    std::string last_words;
  } cases[] = {
      {test::kRead,
       [] {
         Bytes one(1);
         dosfs::open_read("A.TXT").read_block(one);
       },
       "Runtime error 152 at read A.TXT."},
      {test::kWrite, [] { (void)dosfs::create("B.TXT").write_block(Bytes(1)); },
       "Runtime error 152 at write B.TXT."},
      {test::kClose, [] { dosfs::open_read("A.TXT").close(); },
       "Runtime error 152 at close A.TXT."},
      {test::kRename, [] { dosfs::rename("A.TXT", "C.TXT"); },
       "Runtime error 152 at rename A.TXT to C.TXT."},
      {test::kErase, [] { dosfs::erase("A.TXT"); }, "Runtime error 152 at erase A.TXT."},
      {test::kOpen, [] { dosfs::open_read("A.TXT"); }, "Runtime error 152 at open A.TXT."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.last_words);
    clear_dir();
    make_file("A.TXT", "a");
    failing_host().set_faults(failing(1, c.kind));
    EXPECT_EQ(stop_of(c.operation).last_words, c.last_words);
    EXPECT_EQ(failing_host().counted_calls(), 1u);
    EXPECT_EQ(read_file("A.TXT"), test::bytes_of("a"));
  }
  failing_host().set_faults(failing(2, test::kWrite, true));
  dosfs::File out = dosfs::create("D.TXT");
  EXPECT_EQ(out.write_block(Bytes(1)), 1u);
  EXPECT_EQ(stop_of([&] { out.write_block(Bytes(1)); }).exit_code, 152);
  EXPECT_EQ(stop_of([&] { out.write_block(Bytes(1)); }).exit_code, 152) << "sticky";
}

// A capture read packet by packet in place reads the host in reads as large
// as read_block's, behind the bytes kept: as many as read_block makes.
TEST_P(DosFsTest, PeekAndSkipReadTheHostInLargeReads) {
  const Bytes data = test::sample_data(1 << 20);
  make_file("CAP.IN", data);
  const auto reads_of = [this](const std::function<size_t(dosfs::File&)>& take) {
    dosfs::File file = dosfs::open_read("CAP.IN");
    const uint64_t before = failing_host().calls_of(test::kRead);
    size_t taken = 0;
    while (const size_t n = take(file)) taken += n;
    EXPECT_EQ(taken, size_t{1} << 20);
    return failing_host().calls_of(test::kRead) - before;
  };
  const uint64_t by_blocks = reads_of([](dosfs::File& file) {
    uint8_t packet[259];
    return file.read_block(packet);
  });
  const uint64_t in_place =
      reads_of([](dosfs::File& file) { return file.skip(file.peek(259).size()); });
  EXPECT_GE(by_blocks, 16u);
  EXPECT_EQ(in_place, by_blocks);
}

// Where a file does not gather, or writes go through, each commit is one
// host write; a gathering file writes them out together.
TEST_P(DosFsTest, CommitsAreOneHostWriteEachWhereWritesGoThrough) {
  for (const bool gather : {false, true}) {
    SCOPED_TRACE(gather ? "gather" : "no gather");
    dosfs::File out = dosfs::create(gather ? "G.BIN" : "T.BIN");
    if (gather) out.gather([](uint64_t, DosError) { ADD_FAILURE() << "no write fails"; });
    const uint64_t before = failing_host().calls_of(test::kWrite);
    for (int i = 0; i < 10; ++i) {
      out.reserve(258)[0] = static_cast<uint8_t>(i);
      ASSERT_EQ(out.commit(258), 258u);
    }
    out.close();
    const bool through = !gather || writes_go_through();
    EXPECT_EQ(failing_host().calls_of(test::kWrite) - before, through ? 10u : 1u);
  }
}

// A reservation writes nothing out, not even where the gathered buffer has
// no room left for it: the write-out, and the failure it meets, come at the
// commit, as they would at a write_block of the bytes. Going through, the
// commit's own host write fails.
TEST_P(DosFsTest, AReservationWritesNothingOut) {
  dosfs::File out = dosfs::create("OUT.BIN");
  std::vector<uint64_t> failed_marks;
  out.gather([&](uint64_t mark, DosError) { failed_marks.push_back(mark); });
  // 16 bytes short of the gathered buffer's end.
  for (uint64_t mark = 1; mark <= 1016; ++mark) {
    out.set_mark(mark);
    ASSERT_EQ(out.write_block(Bytes(258, 1)), 258u);
  }
  failing_host().set_faults(failing(1, test::kWrite, true));
  const uint64_t before = failing_host().calls_of(test::kWrite);
  out.set_mark(2000);
  for (uint8_t& byte : out.reserve(258)) byte = 2;
  EXPECT_EQ(failing_host().calls_of(test::kWrite), before) << "the reservation";
  EXPECT_TRUE(failed_marks.empty()) << "the reservation";
  (void)out.commit(258);
  EXPECT_GT(failing_host().calls_of(test::kWrite), before) << "the commit";
  EXPECT_EQ(failed_marks, std::vector<uint64_t>{writes_go_through() ? 2000u : 1u});
  failing_host().set_faults({});
}

// ---- Commits against write_block under every fault ----

struct Outcome {
  Bytes file;
  std::vector<std::pair<uint64_t, DosError>> failures;
  uint64_t host_writes = 0;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

void PrintTo(const Outcome& outcome, std::ostream* out) {
  *out << outcome.file.size() << " bytes, " << outcome.host_writes << " host writes, failures:";
  for (const auto& [mark, error] : outcome.failures) {
    *out << " mark " << mark << " error " << static_cast<int>(error);
  }
}

// The sizes of a run of writes that meets the gathered buffer's end, its
// count of writes, and the largest reservation.
std::vector<size_t> write_sizes() {
  std::vector<size_t> sizes;
  for (size_t i = 0; i < 1016; ++i) sizes.push_back(258);
  sizes.push_back(16);
  sizes.push_back(dosfs::File::kMaxReserve);
  for (size_t i = 0; i < 4200; ++i) sizes.push_back(i % 3);
  for (size_t i = 0; i < 40; ++i) sizes.push_back(1 + i * 97 % dosfs::File::kMaxReserve);
  return sizes;
}

// What one host write per write call leaves on a disk that takes `free`
// bytes: those bytes, and the failure of the first write that meets the end.
Outcome one_write_per_call(size_t free, const std::vector<size_t>& sizes) {
  Outcome outcome;
  uint8_t value = 0;
  size_t end = 0;
  for (size_t i = 0; i < sizes.size(); ++i) {
    for (size_t k = 0; k < sizes[i]; ++k) {
      ++value;
      if (outcome.file.size() < free) outcome.file.push_back(value);
    }
    end += sizes[i];
    if (outcome.failures.empty() && end > free)
      outcome.failures.emplace_back(i + 1, DosError::None);
  }
  return outcome;
}

// A commit records the write ends and marks a write_block does: under a
// full disk at any byte and a failing host write at any call (once, or from
// there on), both leave the same bytes, tell the same failure and make the
// same host writes; on a full disk, the bytes and the failure one host write
// per call would have left.
TEST_P(DosFsTest, CommitsMeetEveryFaultAsWriteBlocksDo) {
  // The writes made into a gathering file on a host with `faults`, by
  // write_block or by reserve and commit, each with its own mark.
  const auto write_with = [this](const Faults& faults, bool in_place,
                                 const std::vector<size_t>& sizes) {
    remove_file("OUT.BIN");
    Outcome outcome;
    dosfs::File out = dosfs::create("OUT.BIN");
    failing_host().set_faults(faults);
    const uint64_t before = failing_host().calls_of(test::kWrite);
    out.gather([&](uint64_t mark, DosError error) { outcome.failures.emplace_back(mark, error); });
    uint8_t value = 0;
    for (size_t i = 0; i < sizes.size(); ++i) {
      out.set_mark(i + 1);
      if (in_place) {
        for (uint8_t& byte : out.reserve(sizes[i])) byte = ++value;
        out.commit(sizes[i]);
      } else {
        Bytes bytes(sizes[i]);
        for (uint8_t& byte : bytes) byte = ++value;
        out.write_block(bytes);
      }
    }
    out.close();
    outcome.host_writes = failing_host().calls_of(test::kWrite) - before;
    failing_host().set_faults({});
    outcome.file = read_file("OUT.BIN");
    return outcome;
  };
  const std::vector<size_t> sizes = write_sizes();
  // Every write's end among the first and around the buffer's end, and bytes
  // spread over the rest.
  std::vector<size_t> points = {0, 1};
  size_t total = 0;
  for (size_t i = 0; i < sizes.size(); ++i) {
    total += sizes[i];
    if (i < 30) points.insert(points.end(), {total - 1, total + 1});
    if (i < 30 || (i >= 1010 && i < 1030) || i % 100 == 0 || i + 20 > sizes.size()) {
      points.push_back(total);
    }
  }
  for (size_t at = 997; at < total; at += 9973) points.push_back(at);
  for (const size_t free : points) {
    SCOPED_TRACE("disk full after " + std::to_string(free) + " bytes");
    const Outcome by_blocks = write_with(disk_of(free), false, sizes);
    ASSERT_EQ(write_with(disk_of(free), true, sizes), by_blocks);
    ASSERT_EQ(by_blocks.file, one_write_per_call(free, sizes).file);
    ASSERT_EQ(by_blocks.failures, one_write_per_call(free, sizes).failures);
  }
  // Gathered, the write-outs: the buffer full, its count of writes full, the
  // rest; a failure once is made good by the writes made again one by one,
  // one that stays is told. Going through, each write is a host write, and
  // the first that fails is told.
  const bool through = writes_go_through();
  const uint64_t host_writes = write_with({}, false, sizes).host_writes;
  ASSERT_EQ(host_writes, through ? sizes.size() : 3u);
  for (const bool sticky : {false, true}) {
    for (const uint64_t at :
         std::set<uint64_t>{1, 2, 3, 4, host_writes / 2, host_writes, host_writes + 1}) {
      SCOPED_TRACE("host write " + std::to_string(at) + (sticky ? " on" : "") + " fails");
      const Faults faults = failing(at, test::kWrite, sticky);
      const Outcome by_blocks = write_with(faults, false, sizes);
      ASSERT_EQ(write_with(faults, true, sizes), by_blocks);
      ASSERT_EQ(by_blocks.failures.size(), at <= host_writes && (sticky || through) ? 1u : 0u);
    }
  }
}

}  // namespace
