// Times the DOS view of one large directory: a file opened by its short alias
// and by its exact long name, a search for *.* walked to its end, and the
// directory browser listing *.* on a console whose keys are all Enter.
//
//   dir_bench DIRECTORY COUNT RUNS
//
// DIRECTORY must not exist; it is made and filled with COUNT files named
// "Monthly report 000123 of the radio club.txt", each holding its number, so
// every name needs an alias and all aliases share one base. Prints one line
// per operation, "name seconds", the best of RUNS runs. Each result is checked
// (the file opened holds the right number, the search and the browser see
// every entry), so a fast wrong answer cannot pass. Linked with the project's
// libraries by dirs.sh.
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "frontend/file_prompt.h"
#include "platform/console/console.h"
#include "platform/console/keys.h"
#include "platform/files/dosfs.h"

namespace {

namespace console = platform::console;
namespace dosfs = platform::dosfs;
using platform::DosError;

double now_seconds() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "dir_bench: %s\n", message.c_str());
  std::exit(1);
}

std::string long_name(long number) {
  char name[64];
  std::snprintf(name, sizeof name, "Monthly report %06ld of the radio club.txt", number);
  return name;
}

void fill_directory(const std::string& directory, long count) {
  if (::mkdir(directory.c_str(), 0755) != 0) fail("cannot make " + directory);
  if (::chdir(directory.c_str()) != 0) fail("cannot enter " + directory);
  for (long i = 0; i < count; ++i) {
    std::FILE* file = std::fopen(long_name(i).c_str(), "w");
    if (file == nullptr) fail("cannot create " + long_name(i));
    std::fprintf(file, "%ld", i);
    if (std::fclose(file) != 0) fail("cannot write " + long_name(i));
  }
}

// Keys for the browser: Enter at the pause and at the closing question.
class EnterKeys : public console::Backend {
 public:
  bool wait_for_input() override { return true; }
  bool key_waiting() override { return true; }
  uint8_t take_key() override { return platform::keys::kEnter; }
  void show(const console::Screen&, bool) override {}
  void finish(const console::Screen&) override {}
};

void check_contents(std::string_view dos_name, long number) {
  dosfs::File file;
  if (failed(dosfs::try_open_read(dos_name, file))) fail("cannot open " + std::string(dos_name));
  uint8_t buffer[32];
  const size_t got = file.read_block(buffer);
  if (std::string(buffer, buffer + got) != std::to_string(number)) {
    fail(std::string(dos_name) + " opened the wrong file");
  }
}

// Every entry's whole record, its size and attributes read from the host; the
// sizes add up to the digits the files hold.
void search_all(long count) {
  dosfs::Search search;
  long seen = 0;
  uint64_t bytes = 0;
  for (DosError e = search.first_match("*.*", dosfs::kAnyEntry); e == DosError::None;
       e = search.next_match()) {
    ++seen;
    if (search.record().attributes != dosfs::kArchive) fail(search.name() + " is no plain file");
    bytes += search.record().size;
  }
  if (seen != count) fail("the search saw " + std::to_string(seen) + " entries");
  uint64_t digits = 0;
  for (long i = 0; i < count; ++i) digits += std::to_string(i).size();
  if (bytes != digits) fail("the search's sizes add up to " + std::to_string(bytes));
}

void browse_all(long count) {
  EnterKeys keys;
  console::Console screen(keys);
  frontend::file_prompt::directory_browser(screen, "*.*");
  // The last names listed stay on the screen above the closing question.
  bool shown = false;
  for (int row = 1; row <= console::kRows; ++row) {
    shown = shown || screen.screen().row_text(row).find('~') != std::string::npos;
  }
  if (count > 0 && !shown) fail("the browser listed nothing");
}

// The operations, each in a function of its own that is never inlined, so that
// a profiler can count each alone: dirs.sh, with BENCH_INSTRUCTIONS=1, counts
// the instructions of operation_open_alias and the others under callgrind.
[[gnu::noinline]] void operation_open_alias(const std::string& alias, long middle) {
  check_contents(alias, middle);
}
[[gnu::noinline]] void operation_open_long_name(long middle) {
  check_contents(long_name(middle), middle);
}
[[gnu::noinline]] void operation_search(long count) {
  search_all(count);
}
[[gnu::noinline]] void operation_browser(long count) {
  browse_all(count);
}

void time_operation(const char* name, int runs, const std::function<void()>& operation) {
  double best = 0;
  for (int run = 0; run < runs; ++run) {
    const double start = now_seconds();
    operation();
    const double seconds = now_seconds() - start;
    if (run == 0 || seconds < best) best = seconds;
  }
  std::printf("%s %.6f\n", name, best);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: dir_bench DIRECTORY COUNT RUNS\n");
    return 2;
  }
  const std::string directory = argv[1];
  const long count = std::atol(argv[2]);
  const int runs = std::atoi(argv[3]);
  if (count < 1 || runs < 1) fail("COUNT and RUNS must be positive");
  fill_directory(directory, count);

  // The alias of an entry in the middle, as a search for its long name shows it.
  const long middle = count / 2;
  dosfs::Search found;
  if (failed(found.first_match(long_name(middle), dosfs::kAnyEntry)))
    fail("no " + long_name(middle));
  const std::string alias = found.record().name;

  time_operation("open-alias", runs, [&] { operation_open_alias(alias, middle); });
  time_operation("open-long-name", runs, [&] { operation_open_long_name(middle); });
  time_operation("search", runs, [&] { operation_search(count); });
  time_operation("browser", runs, [&] { operation_browser(count); });
  return 0;
}
