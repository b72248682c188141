// Ending a program. The stops throw ProgramEnd; a program's run() catches it,
// shows its last words and returns the exit code. Open files close through RAII
// and keep what was written to them.
#pragma once

#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/dos_error.h"

struct ProgramEnd {
  int exit_code = 0;
  std::string last_words;  // written at the cursor and ended with a line end; may be empty
};

[[noreturn]] void end_program(int exit_code);

// "Runtime error 002 at open YAPP.IN." and exit code 2. `where` names the
// operation and its file.
[[noreturn]] void runtime_error_stop(DosError code, std::string_view where);

std::string runtime_error_text(DosError code, std::string_view where);

// Runs a program body and turns its end into an exit code. The body returning
// normally ends the program with exit code 0.
template <typename Body>
int run_program(console::Console& console, Body&& body) {
  int exit_code = 0;
  try {
    body();
  } catch (const ProgramEnd& end) {
    if (!end.last_words.empty()) {
      console.write(end.last_words);
      console.end_line();
    }
    exit_code = end.exit_code;
  }
  console.finish();
  return exit_code;
}
