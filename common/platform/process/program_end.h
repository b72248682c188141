// The run-time error stop of the stop-on-failure operations, and what must
// happen before a program's end is shown. What a program's end means (a
// finished job, a fatal stop, the outcome a script is told) is the programs'
// own vocabulary, in frontend/run_end.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files/dos_error.h"

namespace platform::program_end {

// What a failed stop-on-failure operation was doing, so that a caller can tell
// a missing input from an output it cannot make.
enum class Operation : uint8_t { Open, Create, Other };

// Thrown by runtime_error_stop; the program's run turns it into its end.
struct RuntimeError {
  DosError code = DosError::None;
  std::string where;  // the operation and its file: "open YAPP.IN"
  Operation operation = Operation::Other;
};

// What must happen before any end is shown, set by the program that runs:
// the file service's write-out of the bytes it has gathered
// (dosfs::write_out_gathered), so that a write that fails there is the
// failure the program reports. One hook; nothing until one is set.
void set_before_end(void (*hook)());
void before_end();

// "Runtime error 002 at open YAPP.IN." and exit code 2: runs before_end and
// throws RuntimeError. `where` names the operation and its file.
[[noreturn]] void runtime_error_stop(DosError code, std::string_view where,
                                     Operation operation = Operation::Other);

std::string runtime_error_text(DosError code, std::string_view where);

}  // namespace platform::program_end
