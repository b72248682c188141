// The small routines both programs carry: fatal stop, wait for key and delete
// if exists.
#pragma once

#include <cstdint>
#include <string_view>
#include <type_traits>

#include "platform/console.h"
#include "platform/dosfs.h"
#include "platform/program_end.h"

namespace platform::routines {

// End line, an empty line, the bell and the message on one line, end line, and
// the program ends with `exit_code`: 0 for the failures the programs handle,
// another value for a result that must not pass for a finished job.
[[noreturn]] void fatal_stop(console::Console& console, std::string_view message,
                             int exit_code = 0);

// Waits for a key and gives its code, without echo.
uint8_t wait_for_key(console::Console& console);

// Creates the file (replacing one of that name), or ends in the fatal stop
// "Unable to open file: " and `name_in_message`, the name as the message
// spells it.
dosfs::File create_or_stop(console::Console& console, std::string_view name,
                           std::string_view name_in_message);

// Erases the file when a search with mask 63 finds it; nothing happens when it
// is not there. A directory or a read-only file of that name is a run-time
// error stop (AccessDenied), as erase says.
void delete_if_exists(std::string_view name);

// Runs a program body and turns its end into an exit code: the body's own
// result when it returns one (0 when it returns nothing), the stop's code
// when a stop ends it.
template <typename Body>
int run_program(console::Console& console, Body&& body) {
  int exit_code = 0;
  try {
    if constexpr (std::is_void_v<std::invoke_result_t<Body>>) {
      body();
    } else {
      exit_code = body();
    }
  } catch (const program_end::ProgramEnd& end) {
    if (!end.last_words.empty()) {
      console.write(end.last_words);
      console.end_line();
    }
    exit_code = end.exit_code;
  }
  console.finish();
  return exit_code;
}

}  // namespace platform::routines
