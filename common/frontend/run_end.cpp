/*
 * Turns the one value that ends a run into its outcome, exit code, screen text and error line, and
 * can hold the window until a key comes or a time limit passes. The value is a finished job, a
 * fatal stop or a run-time error, and the functions that read it tell these apart by type. A step
 * deep inside a run ends it by throwing that value, which run_to_end catches and treats like a
 * returned one.
 */
#include "frontend/run_end.h"

#include <algorithm>

#include "frontend/config.h"
#include "platform/console/terminal.h"

namespace frontend::run_end {

namespace program_end = platform::program_end;

void end_program(End end) {
  // Runs before the throw, so that an error thrown by the hook leaves here in place of `end`.
  program_end::before_end();
  throw end;
}

platform::dosfs::File create_or_stop(std::string_view name, std::string_view name_in_message) {
  platform::dosfs::File file;
  if (failed(platform::dosfs::try_create(name, file))) {
    // end_program does not return, so the code below runs only with a created file. The stop
    // records `name` as its file, whatever spelling the message uses.
    end_program(FatalStop{"Unable to open file: " + std::string(name_in_message),
                          Outcome::CannotCreate, std::string(name)});
  }
  return file;
}

Outcome outcome_of(const End& end) {
  if (const auto* finished = std::get_if<Finished>(&end)) return finished->outcome;
  if (const auto* stop = std::get_if<FatalStop>(&end)) return stop->outcome;
  // Only the operation decides here, not the error code. Other leaves the switch and counts as an
  // I/O error.
  switch (std::get<RuntimeError>(end).operation) {
    case program_end::Operation::Open:
      return Outcome::NoInput;
    case program_end::Operation::Create:
      return Outcome::CannotCreate;
    case program_end::Operation::Other:
      break;
  }
  return Outcome::IoError;
}

int exit_code_of(const End& end) {
  if (const auto* stop = std::get_if<FatalStop>(&end)) return stop->exit_code;
  if (const auto* error = std::get_if<RuntimeError>(&end)) return static_cast<int>(error->code);
  // A finished job gives 0 whatever its outcome, Broken included.
  return 0;
}

void write_line_at_words(platform::console::Console& console, std::string_view text) {
  for (;;) {
    // Measured anew for each row, as the first may start in the middle of one. At least 1, so that
    // every pass removes something.
    const auto room =
        static_cast<size_t>(std::max(1, platform::console::kColumns - console.column()));
    if (text.size() <= room) break;
    // The last blank that leaves a word before it in the row; a word wider
    // than the row is cut at its end.
    size_t cut = text.find_last_of(' ', room);
    // The rest of a cut line starts with a blank; a cut at 0 there would remove nothing and repeat
    // forever.
    if (cut == std::string_view::npos || cut == 0) cut = room;
    console.write_line(text.substr(0, cut));
    text.remove_prefix(cut);
  }
  console.write_line(text);
}

void show_end(platform::console::Console& console, const End& end) {
  if (const auto* stop = std::get_if<FatalStop>(&end)) {
    console.end_line();
    console.end_line();
    console.write(static_cast<char>(platform::console::kBell));
    console.write_line(stop->message);
    if (!stop->next_line.empty()) write_line_at_words(console, stop->next_line);
    for (const std::string& line : stop->more_lines) write_line_at_words(console, line);
  } else if (const auto* error = std::get_if<RuntimeError>(&end)) {
    console.write(program_end::runtime_error_text(error->code, error->where));
    console.end_line();
  }
}

std::string error_line(std::string_view program, const End& end) {
  std::string text;
  std::string file;
  if (const auto* finished = std::get_if<Finished>(&end)) {
    text = finished->note;
    file = finished->file;
  } else if (const auto* stop = std::get_if<FatalStop>(&end)) {
    text = stop->message;
    file = stop->file;
  } else {
    // A run-time error's text names its operation and file already.
    const auto& error = std::get<RuntimeError>(end);
    text = program_end::runtime_error_text(error.code, error.where);
  }
  // A finished job without a note says nothing, even when it names a file.
  if (text.empty()) return {};
  std::string line(program);
  line += ": ";
  if (!file.empty()) line += file + ": ";
  line += text;
  return line;
}

namespace {

using program_end::KeyPoll;

// The name as the run opened it, made whole with the directory it was
// current in.
std::string full_name(const config::FileRead& read) {
  const std::string& name = read.name;
  if (name.size() >= 2 && name[1] == ':') return name;
  // A name from the root lacks only the drive, the first two characters of the directory: "C:" and
  // "\VORN.CFG".
  if (!name.empty() && name.front() == '\\') return read.directory.substr(0, 2) + name;
  std::string full = read.directory;
  // A root directory such as "C:\" already ends in a backslash and gets no second one.
  if (full.empty() || full.back() != '\\') full += '\\';
  return full + name;
}

}  // namespace

std::string settings_line() {
  const std::optional<config::FileRead>& read = config::last_read();
  if (!read) return {};
  if (read->opened) return "Settings read from " + full_name(*read);
  return "No settings file " + full_name(*read) + ": built-in settings used";
}

program_end::Waited hold_window(platform::console::Console& console,
                                std::chrono::milliseconds limit) {
  if (console.column() != 1) console.end_line();
  if (const std::string line = settings_line(); !line.empty()) console.write_line(line);
  console.write(program_end::kCloseWindowPrompt);
  return program_end::wait_for_key(
      [&] {
        // read_key is called only once a key is reported, which leaves the waiting and its limit
        // to wait_for_key.
        if (!console.key_pressed()) return KeyPoll::None;
        try {
          console.read_key();
          return KeyPoll::Key;
        } catch (const RuntimeError&) {
          // The input has ended: key_pressed says yes, and the read stops.
          return KeyPoll::Ended;
        }
      },
      limit);
}

program_end::Waited hold_batch_window(const std::function<bool(std::string_view)>& out,
                                      const platform::screen_text::Glyphs& glyphs,
                                      std::chrono::milliseconds limit) {
  std::string text;
  // The cast matters where char is signed: a byte above 127 would otherwise be a negative index.
  for (char c : settings_line()) text += glyphs[static_cast<uint8_t>(c)];
  if (!text.empty()) text += '\n';
  text += program_end::kCloseWindowPrompt;
  out(text);
  // Keys only: the lines of the run stay as they were written.
  platform::terminal::TerminalBackend keys(0, 1);
  const program_end::Waited waited = program_end::wait_for_key(
      [&] {
        if (!keys.key_waiting()) return KeyPoll::None;
        // Input can be reported as waiting because it has ended; this second test tells that from
        // a key.
        if (!keys.wait_for_input()) return KeyPoll::Ended;
        keys.take_key();
        return KeyPoll::Key;
      },
      limit);
  // Written however the wait ended: by a key, the end of input or the limit.
  out("\n");
  return waited;
}

}  // namespace frontend::run_end
