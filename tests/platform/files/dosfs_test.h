// The fixtures of the file service tests: a temporary directory on a host,
// the host in use wrapped in a failing host (which fails nothing until told),
// and helpers that read files, list a search and catch a stop. DosFsTest runs
// each test on the real host and on the memory host; the other two run on one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/dosfs.h"
#include "platform/process/program_end.h"
#include "support/failing_host.h"
#include "support/test_support.h"

namespace test {

class DosFsFixture : public TempDirTest {
 protected:
  explicit DosFsFixture(HostKind host)
      : TempDirTest(host),
        failing_(platform::dosfs_host::current()),
        before_(platform::dosfs_host::use(&failing_)) {}
  ~DosFsFixture() override { platform::dosfs_host::use(before_); }

  // The host the file service calls in this test.
  FailingHost& failing_host() { return failing_; }

  // The temporary directory as DOS names it, "C:\tmp\vorn-test-...".
  std::string dos_dir() const {
    std::string name = dos_path(dir());
    for (char& c : name) c = c == '/' ? '\\' : c;
    return name;
  }

  static std::string read_all(std::string_view name) {
    platform::dosfs::File file = platform::dosfs::open_read(name);
    std::string text;
    uint8_t buffer[100];
    while (size_t n = file.read_block(buffer)) text.append(buffer, buffer + n);
    return text;
  }

  struct Listing {
    std::vector<std::string> names;
    std::vector<int> attributes;
  };
  static Listing search(std::string_view pattern, uint8_t mask) {
    Listing listing;
    platform::dosfs::Search s;
    for (platform::DosError e = s.first_match(pattern, mask); e == platform::DosError::None;
         e = s.next_match()) {
      listing.names.push_back(s.record().name);
      listing.attributes.push_back(s.record().attributes);
    }
    return listing;
  }

  // The run-time error stop a body ends in: its exit code and its text.
  struct Stop {
    int exit_code = -1;
    std::string last_words;
  };
  template <typename Body>
  static Stop stop_of(Body&& body) {
    try {
      body();
    } catch (const platform::program_end::RuntimeError& error) {
      return {static_cast<int>(error.code),
              platform::program_end::runtime_error_text(error.code, error.where)};
    }
    ADD_FAILURE() << "the program did not stop";
    return {};
  }

 private:
  FailingHost failing_;
  platform::dosfs_host::Host* before_;
};

// The file service's tests, run on each host (TEST_P).
class DosFsTest : public DosFsFixture, public ::testing::WithParamInterface<HostKind> {
 protected:
  DosFsTest() : DosFsFixture(GetParam()) {}
};

// What only the real host holds: links, the host's own names and devices.
class RealHostTest : public DosFsFixture {
 protected:
  RealHostTest() : DosFsFixture(HostKind::Real) {}
};

// What only the memory host can be made to be: another file system, Windows
// folding, marks and devices of any name.
class MemoryHostTest : public DosFsFixture {
 protected:
  MemoryHostTest() : DosFsFixture(HostKind::Memory) {}
};

}  // namespace test
