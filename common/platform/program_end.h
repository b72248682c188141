// Ending a program. The stops throw ProgramEnd; a program's run() catches it
// (routines::run_program), shows its last words and returns the exit code.
// Open files close through RAII and keep what was written to them.
#pragma once

#include <string>
#include <string_view>

#include "platform/dos_error.h"

namespace platform::program_end {

// What a program's end was, for a caller that must tell the ends apart (a run
// from a script and its exit code).
enum class Outcome : uint8_t {
  Done,          // the job is done, or the operator left it
  Broken,        // the transfer broke off or arrived damaged: the break report is made
  NoInput,       // the input is missing or cannot be opened
  BadInput,      // the input is not what the job takes: no header, packets that do not
                 // follow one another, more data than announced, a file that changed
                 // while it was read or is too big for YAPP
  CannotCreate,  // an output cannot be created, or the input is a file the run writes
  IoError,       // the disk is full, or a read, write, rename or erase failed
};

struct ProgramEnd {
  int exit_code = 0;
  // A fatal stop's message: shown after an empty line, behind a bell.
  std::string message;
  // A run-time error's text: written at the cursor and ended with a line end.
  std::string last_words;
  std::string file;  // the file the end concerns, when there is one
  Outcome outcome = Outcome::Done;
  // For a run from a script: what the end was, when no message says it (the
  // console has shown it already).
  std::string note;
};

// What must happen before any stop ends the program, before it shows
// anything: the file service writes out the bytes it has gathered, so that a
// write that fails there is the failure the program reports. One hook.
void set_before_end(void (*hook)());
void before_end();

[[noreturn]] void end_program(int exit_code, Outcome outcome = Outcome::Done,
                              std::string_view file = {}, std::string_view note = {});

// "Runtime error 002 at open YAPP.IN." and exit code 2. `where` names the
// operation and its file.
[[noreturn]] void runtime_error_stop(DosError code, std::string_view where,
                                     Outcome outcome = Outcome::IoError);

std::string runtime_error_text(DosError code, std::string_view where);

}  // namespace platform::program_end
