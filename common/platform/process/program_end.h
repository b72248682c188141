// The run-time error stop of the stop-on-failure operations, and what must
// happen before a program's end is shown. What a program's end means (a
// finished job, a fatal stop, the outcome a script is told) is the programs'
// own vocabulary, in frontend/run_end.h.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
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

// ---- The console window that stays to be read ----
//
// Started from Explorer, or by a file dropped on it, a program owns its
// console window, which closes the moment the program ends. Such a program
// waits for a key before it ends, so that its last lines can be read.

inline constexpr std::string_view kCloseWindowPrompt = "Press any key to close this window.";
// Set to anything but empty or "0", the window does not stay.
inline constexpr const char* kNoWaitVariable = "VORN_NO_WAIT";
// An unattended start (a scheduled task) has no one to press the key: the
// wait ends by itself after this long.
inline constexpr std::chrono::seconds kWindowWaitLimit{300};

// What the decision rests on, as the host tells it.
struct ConsoleFacts {
  unsigned console_processes = 0;  // the processes attached to the console, this one included
  bool input_is_console = false;
  bool output_is_console = false;
  const char* no_wait = nullptr;  // the value of kNoWaitVariable, or null when it is not set
};

// The host's facts now: on POSIX no console of that kind, never alone in it.
ConsoleFacts console_facts();

// True when the program is the only process of its console, reads from it and
// writes to it, and kNoWaitVariable does not say otherwise.
bool window_stays(const ConsoleFacts& facts);
inline bool window_stays() {
  return window_stays(console_facts());
}

// One look at the keys: none waiting, one taken, or the input has ended.
enum class KeyPoll : uint8_t { None, Key, Ended };

// How the wait for a key ended.
enum class Waited : uint8_t { Key, TimedOut, InputEnded };

// The wait for the key that closes the window: the keys typed before are
// dropped first (they were meant for the run, not for its end), then `poll`
// is asked until it takes a key, the input ends, or `limit` has passed.
// Never blocks longer than `limit` and a poll.
Waited wait_for_key(const std::function<KeyPoll()>& poll, std::chrono::milliseconds limit);

}  // namespace platform::program_end
