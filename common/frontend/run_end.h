// How a run of a program ends: one value that a program's hub returns and
// that one place turns into the screen, the exit code and, for a run from a
// script, the line on standard error. Open files close through RAII and keep
// what was written to them.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/console/console.h"
#include "platform/console/screen_text.h"
#include "platform/files/dosfs.h"
#include "platform/process/program_end.h"

namespace frontend::run_end {

// What the end was, for a caller that must tell the ends apart (a run from a
// script and its exit code).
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

// The job ran to its end: done, left by the operator, the break report made,
// or a decoded file longer than announced. The screen has said all of it.
struct Finished {
  Outcome outcome = Outcome::Done;
  std::string file{};  // the file the end concerns, for a run from a script
  std::string note{};  // for a run from a script: what the end was
};

// The fatal stop: end line, an empty line, the bell and the message on one
// line, end line; then `next_line`, when there is one, on a line of its own.
struct FatalStop {
  std::string message;
  Outcome outcome = Outcome::BadInput;
  std::string file{};  // the file the failure concerns, for a run from a script
  // 0 for the failures the programs handle; another value for a result that
  // must not pass for a finished job.
  int exit_code = 0;
  std::string next_line{};  // on the screen only; a run from a script's line is the message
  std::vector<std::string> more_lines{};  // on the screen only, below next_line
};

// `text` as one line from the cursor, on as many rows as it takes, broken
// before a blank, which starts the next row (so that the rows read on as the
// line), and inside a word only where it is wider than a row. Each row keeps
// its last column free: no row fills the screen's width and leaves an empty
// row below it.
void write_line_at_words(platform::console::Console& console, std::string_view text);

// "Runtime error 002 at open YAPP.IN." at the cursor; the error code is the
// exit code.
using RuntimeError = platform::program_end::RuntimeError;

using End = std::variant<Finished, FatalStop, RuntimeError>;

// Ends the run from inside a step that has no way to return it (Esc in the
// directory browser, a *_or_stop wrapper): the before-end hook runs, then the
// end is thrown to run_to_end.
[[noreturn]] void end_program(End end);

// Creates the file (replacing one of that name), or ends the run in the fatal
// stop "Unable to open file: " and `name_in_message`, the name as the message
// spells it.
platform::dosfs::File create_or_stop(std::string_view name, std::string_view name_in_message);

Outcome outcome_of(const End& end);

// The exit code of an interactive run: 0 after a finished job, the fatal
// stop's own code, or the run-time error's code.
int exit_code_of(const End& end);

// What the end shows on the console: nothing more for a finished job, a fatal
// stop's empty line, bell and message, or a run-time error's text at the
// cursor.
void show_end(platform::console::Console& console, const End& end);

// The line a run from a script writes on standard error for its end ("vornc:
// YAPP.IN: Header is not complete ..."), in the programs' code page; empty
// when there is nothing to say.
std::string error_line(std::string_view program, const End& end);

// ---- The window that stays to be read (program_end::window_stays) ----

// The line that names the configuration file the run read last: "Settings
// read from C:\VORN\VORN.CFG", or, when it found none, "No settings file
// C:\VORN\VORN.CFG: built-in settings used"; empty when the run read none.
std::string settings_line();

// An interactive run's end in a window that stays: below the last line
// shown, settings_line() on a line of its own and program_end's
// kCloseWindowPrompt, then the wait for a key, at most `limit`.
platform::program_end::Waited hold_window(
    platform::console::Console& console,
    std::chrono::milliseconds limit = platform::program_end::kWindowWaitLimit);

// The same at the end of a run from a script, once all its lines are
// written: the two lines on `out` (the programs' code page shown by
// `glyphs`), and the key read from the console on standard input, which is
// not painted on.
platform::program_end::Waited hold_batch_window(
    const std::function<bool(std::string_view)>& out, const platform::screen_text::Glyphs& glyphs,
    std::chrono::milliseconds limit = platform::program_end::kWindowWaitLimit);

// Runs `body`, which returns the End of its run (or nothing, for a finished
// job), and gives that end, or the one a step threw (end_program, a run-time
// error stop). The before-end hook runs before an end the body returned is
// taken; a failure it meets takes that end's place.
template <typename Body>
End run_to_end(Body&& body) {
  platform::program_end::set_before_end(platform::dosfs::write_out_gathered);
  try {
    End end;
    if constexpr (std::is_void_v<std::invoke_result_t<Body>>) {
      body();
    } else {
      end = body();
    }
    platform::program_end::before_end();
    return end;
  } catch (const End& thrown) {
    return thrown;
  } catch (const RuntimeError& error) {
    return error;
  }
}

// An interactive run: `body` to its end, the end shown, in a window that
// stays the wait for its key, the console finished; gives the exit code.
template <typename Body>
int run_program(platform::console::Console& console, Body&& body) {
  const End end = run_to_end(std::forward<Body>(body));
  show_end(console, end);
  if (platform::program_end::window_stays()) hold_window(console);
  console.finish();
  return exit_code_of(end);
}

}  // namespace frontend::run_end
