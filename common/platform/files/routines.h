// Two of the small routines both programs carry: wait for key and delete if
// exists. The third, the fatal stop, is the programs' own (frontend/run_end.h).
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/console/console.h"

namespace platform::routines {

// Waits for a key and gives its code, without echo.
uint8_t wait_for_key(console::Console& console);

// Erases the file when a search with mask 63 finds it; nothing happens when it
// is not there. A directory or a read-only file of that name is a run-time
// error stop (AccessDenied), as erase says.
void delete_if_exists(std::string_view name);

}  // namespace platform::routines
