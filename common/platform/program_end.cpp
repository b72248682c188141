/*
 * Both stops leave by throwing ProgramEnd, so destructors run on the way to whoever catches it. A
 * run-time error carries its DOS code as the exit code and the formatted text as the message.
 */
#include "platform/program_end.h"

#include <cstdio>

namespace platform::program_end {

void end_program(int exit_code) {
  throw ProgramEnd{exit_code, {}};
}

std::string runtime_error_text(DosError code, std::string_view where) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%03u", static_cast<unsigned>(code));
  std::string text = "Runtime error ";
  text += digits;
  text += " at ";
  text += where;
  text += '.';
  return text;
}

void runtime_error_stop(DosError code, std::string_view where) {
  throw ProgramEnd{static_cast<int>(code), runtime_error_text(code, where)};
}

}  // namespace platform::program_end
