#include "platform/routines.h"

#include "platform/dosfs.h"
#include "platform/program_end.h"

namespace platform::routines {

void fatal_stop(console::Console& console, std::string_view message, int exit_code) {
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

void delete_if_exists(std::string_view name) {
  dosfs::Search search;
  if (search.first_match(name, dosfs::kAnyEntry) == DosError::None) dosfs::erase(name);
}

}  // namespace platform::routines
