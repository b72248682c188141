// Files a program makes and must not leave behind when a signal ends it: a
// file made under a name of its own until it is complete, say. From
// erase_at_signal() until keep_at_signal(), a signal that ends the program
// (fatal_signals.h) erases the entry the name reached when it was given.
#pragma once

#include <string>
#include <string_view>

namespace platform::dosfs {

// The entry `name` reaches now is erased by a signal that ends the program,
// until keep_at_signal(name). Call it right after the file is made, with the
// signals held back (fatal_signals::hold) from before the file is made, so
// that no signal comes between. A name relative to the current directory
// stays relative to it: the caller does not change directory meanwhile.
// Nothing happens for a name that reaches no entry. A few names at a time.
void erase_at_signal(std::string_view name);

// The entry is left to the program again: it is complete under its own name,
// or the program erases it itself.
void keep_at_signal(std::string_view name);

// The same for a file the file service makes by its host path (a temporary
// copy), with the signals held back as above.
void erase_host_path_at_signal(const std::string& host_path);
void keep_host_path_at_signal(const std::string& host_path);

}  // namespace platform::dosfs
