// A POSIX program never owns the terminal it runs on: the terminal emulator
// or the shell keeps it open after the program ends, so no window waits.
#include "platform/process/program_end.h"

namespace platform::program_end {

ConsoleFacts console_facts() {
  return {};
}

}  // namespace platform::program_end
