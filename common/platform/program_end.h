// Ending a program. The stops throw ProgramEnd; a program's run() catches it
// (routines::run_program), shows its last words and returns the exit code.
// Open files close through RAII and keep what was written to them.
#pragma once

#include <string>
#include <string_view>

#include "platform/dos_error.h"

namespace platform::program_end {

struct ProgramEnd {
  int exit_code = 0;
  std::string last_words;  // written at the cursor and ended with a line end; may be empty
};

// What must happen before any stop ends the program, before it shows
// anything: the file service writes out the bytes it has gathered, so that a
// write that fails there is the failure the program reports. One hook.
void set_before_end(void (*hook)());
void before_end();

[[noreturn]] void end_program(int exit_code);

// "Runtime error 002 at open YAPP.IN." and exit code 2. `where` names the
// operation and its file.
[[noreturn]] void runtime_error_stop(DosError code, std::string_view where);

std::string runtime_error_text(DosError code, std::string_view where);

}  // namespace platform::program_end
