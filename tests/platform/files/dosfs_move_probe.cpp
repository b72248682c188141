// A program for the tests that preload the fault library: one rename or
// replace of the file service, in a process of its own. Exits 0 when it went
// through, else with the DOS error code.
//
//   dosfs_move_probe rename|replace FROM TO
#include <string_view>

#include "platform/files/dosfs.h"
#include "platform/process/program_end.h"

namespace dosfs = platform::dosfs;

int main(int argc, char** argv) {
  if (argc != 4) return 64;
  const std::string_view operation = argv[1];
  try {
    if (operation == "rename") {
      dosfs::rename(argv[2], argv[3]);
    } else if (operation == "replace") {
      dosfs::replace(argv[2], argv[3]);
    } else {
      return 64;
    }
  } catch (const platform::program_end::RuntimeError& error) {
    return static_cast<int>(error.code);
  }
  return 0;
}
