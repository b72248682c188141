// The small routines both programs carry: fatal stop, wait for key and delete
// if exists.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/console.h"

// End line, an empty line, the bell and the message on one line, end line, and
// the program ends with `exit_code`: 0 for the failures the programs handle,
// another value for a result that must not pass for a finished job.
[[noreturn]] void fatal_stop(console::Console& console, std::string_view message,
                             int exit_code = 0);

// Waits for a key and gives its code, without echo.
uint8_t wait_for_key(console::Console& console);

// Erases the file when a search with mask 63 finds it; nothing happens when it
// is not there. A directory or a read-only file of that name is a run-time
// error stop (AccessDenied), as erase says.
void delete_if_exists(std::string_view name);
