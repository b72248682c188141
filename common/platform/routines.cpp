#include "platform/routines.h"

#include "platform/dosfs.h"
#include "platform/program_end.h"

namespace platform::routines {

void fatal_stop(console::Console& console, std::string_view message, int exit_code) {
  // A gathered write that fails takes this stop's place: it came first.
  program_end::before_end();
  console.end_line();
  console.end_line();
  console.write(static_cast<char>(console::kBell));
  console.write_line(message);
  program_end::end_program(exit_code);
}

uint8_t wait_for_key(console::Console& console) {
  console.wait_until_key_pressed();
  return console.read_key();
}

dosfs::File create_or_stop(console::Console& console, std::string_view name,
                           std::string_view name_in_message) {
  dosfs::File file;
  if (failed(dosfs::try_create(name, file))) {
    fatal_stop(console, "Unable to open file: " + std::string(name_in_message));
  }
  return file;
}

void delete_if_exists(std::string_view name) {
  dosfs::Search search;
  if (!failed(search.first_match(name, dosfs::kAnyEntry))) dosfs::erase(name);
}

}  // namespace platform::routines
