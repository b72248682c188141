// The memory host: a host of the file service (dosfs_host.h) beside the real
// one, holding directories and files in this process's memory, for tests and
// fuzz targets, which put it in use (dosfs_host::use); the programs never
// link it. This header is what a test sets it up and looks at it with, and
// the switches that give it the shape of another host. A failing host or a
// full disk is a wrapper around it or around the real host (the tests'
// support/failing_host.h).
//
// It is a POSIX host in form: paths are "/"-separated, drive C: is the root
// and no other drive exists, a name beginning with a dot is hidden, an erased
// file stays readable through a handle still open on it. It holds plain
// files, directories and "devices" (entries that are neither, as FIFOs and
// sockets are: they do not open as files); it has no links. The host's
// listing order is the reverse of the name order, so that nothing above it
// may rely on one. A file's time is 2024-01-01 12:00 until it is set.
//
// Nothing here is a host call: setting up and looking never goes through the
// host in use (a failing one), and takes the names as they are (case is not
// folded).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/dosfs_host.h"

namespace platform::memory_host {

// The memory host, to put in use. There is one in the process.
dosfs_host::Host& host();

// Empties the host: the root alone, which is the current directory, every
// switch off. Handles opened before are no longer valid.
void reset();

// Paths are absolute ("/tmp/x") or relative to the current directory.
// Directories on the way are made as needed.
void make_directory(std::string_view path);
// A plain file of these bytes; a file of that name is written anew, so that
// a handle open on it reads the new bytes.
void make_file(std::string_view path, std::span<const uint8_t> bytes);
// An entry that is neither a plain file nor a directory.
void make_device(std::string_view path);
// The read-only, hidden and system marks of an entry (kReadOnly, kHidden,
// kSystem of dos_attributes.h); a hidden mark beside the dot's.
void set_marks(std::string_view path, uint8_t marks);
// Removes an entry, with everything below it; nothing when there is none.
void remove(std::string_view path);

bool exists(std::string_view path);
bool is_directory(std::string_view path);
// The bytes of a plain file; nothing for a missing entry or another kind.
std::optional<std::vector<uint8_t>> file(std::string_view path);
// The names in a directory, sorted; none for a missing one.
std::vector<std::string> list(std::string_view path);
// The current directory, absolute: "/" or "/tmp/x".
std::string current_directory();
// False when `path` is no directory.
bool change_directory(std::string_view path);
// What makes the memory host another host's shape.
struct Shape {
  // A directory that is another file system: a rename or replace out of it
  // or into it (or a directory below it) fails with NotSameDrive.
  std::string other_file_system;
  // Names found as Windows finds them: every component of a path without
  // regard to the case of ASCII, Latin-1 and Greek letters (where code page
  // 437 folds fewer), the exact spelling first; and a rename onto an
  // existing name refused. What the host tells of an entry (entry()) still
  // takes the exact spelling.
  bool fold_case = false;
};
void set_shape(const Shape& shape);

}  // namespace platform::memory_host
