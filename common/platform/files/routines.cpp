/*
 * Blocks for a key press, and erases a file only after a search finds it.
 */
#include "platform/files/routines.h"

#include "platform/files/dosfs.h"

namespace platform::routines {

uint8_t wait_for_key(console::Console& console) {
  console.wait_until_key_pressed();
  return console.read_key();
}

// Any failure of the search, a missing directory included, skips the erase.
void delete_if_exists(std::string_view name) {
  dosfs::Search search;
  if (!failed(search.first_match(name, dosfs::kAnyEntry))) dosfs::erase(name);
}

}  // namespace platform::routines
