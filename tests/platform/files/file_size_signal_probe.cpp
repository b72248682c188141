// A program for the file-size signal test. It lets a terminal backend come
// and go around the first file it creates, as a program's run does, then
// writes past the file-size limit. Prints the count written and exits 0;
// ending by SIGXFSZ instead means the terminal took the signal's disposition
// with it.
//
//   file_size_signal_probe FILE
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "platform/console/terminal.h"
#include "platform/files/dosfs.h"

namespace dosfs = platform::dosfs;
namespace terminal = platform::terminal;
using platform::DosError;

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  // As a program starts from a shell, whatever the test process ignores.
  signal(SIGXFSZ, SIG_DFL);
  int in[2];
  int out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return 2;
  dosfs::File file;
  {
    terminal::TerminalBackend backend(in[0], out[1]);
    if (dosfs::try_create(argv[1], file) != DosError::None) return 3;
  }
  const rlimit limit{1000, 1000};
  setrlimit(RLIMIT_FSIZE, &limit);
  const std::vector<uint8_t> data(1500, 'x');
  const size_t written = file.write_block(data);
  std::printf("%zu\n", written);
  return 0;
}
