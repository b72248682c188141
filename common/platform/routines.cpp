/*
 * Helpers that end a program, show that end, wait for a key, and create or erase files. A stop
 * travels as a thrown ProgramEnd, so create_or_stop returns only with a file that was created;
 * show_end later prints what the exception carries.
 */
#include "platform/routines.h"

#include "platform/dosfs.h"
#include "platform/program_end.h"

namespace platform::routines {

void fatal_stop(std::string_view message, program_end::Outcome outcome, std::string_view file,
                int exit_code) {
  // A gathered write that fails takes this stop's place: it came first.
  program_end::before_end();
  // The texts are copied because the views may point at temporaries, such as create_or_stop's
  // joined message, which unwinding destroys.
  throw program_end::ProgramEnd{exit_code, std::string(message), {}, std::string(file), outcome,
                                {}};
}

void show_end(console::Console& console, const program_end::ProgramEnd& end) {
  if (!end.message.empty()) {
    // The first call ends the line the cursor is on, the second leaves the empty one.
    console.end_line();
    console.end_line();
    console.write(static_cast<char>(console::kBell));
    console.write_line(end.message);
  }
  if (!end.last_words.empty()) {
    console.write(end.last_words);
    console.end_line();
  }
}

uint8_t wait_for_key(console::Console& console) {
  console.wait_until_key_pressed();
  return console.read_key();
}

dosfs::File create_or_stop(std::string_view name, std::string_view name_in_message) {
  dosfs::File file;
  if (failed(dosfs::try_create(name, file))) {
    fatal_stop("Unable to open file: " + std::string(name_in_message),
               program_end::Outcome::CannotCreate, name);
  }
  return file;
}

void delete_if_exists(std::string_view name) {
  dosfs::Search search;
  if (!failed(search.first_match(name, dosfs::kAnyEntry))) dosfs::erase(name);
}

}  // namespace platform::routines
