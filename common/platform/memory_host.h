// The memory host: the third twin of the file service's host part
// (dosfs_host.h), beside the POSIX and the Win32 one, holding directories and
// files in this process's memory, for tests and fuzz targets; the programs
// never link it. This header is what a test sets it up and looks at it with,
// and the switches for the faults tests need.
//
// It is a POSIX host in form: paths are "/"-separated, drive C: is the root
// and no other drive exists, a name beginning with a dot is hidden, an erased
// file stays readable through a handle still open on it. It holds plain
// files, directories and "devices" (entries that are neither, as FIFOs and
// sockets are: they do not open as files); it has no links. The host's
// listing order is the reverse of the name order, so that nothing above it
// may rely on one. A file's time is the host clock's at its last write.
//
// Nothing here is a host call: setting up and looking never counts toward a
// failing call, never meets a full disk, and takes the names as they are
// (case is not folded).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_error.h"
#include "platform/dos_time.h"

namespace platform::memory_host {

// Empties the host: the root alone, which is the current directory, every
// switch off, the clock at its start (2024-01-01 12:00), no call counted.
// Handles opened before are no longer valid.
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
// The time files get from their next write (or creation) on.
void set_clock(dos_time::DosDateTime time);

// The kinds of host calls, for counting them and making one fail.
enum Call : unsigned {
  kRead = 1,
  kWrite = 2,
  kFlush = 4,
  kClose = 8,
  kRename = 16,  // rename and replace
  kErase = 32,
  kOpen = 64,
  kList = 128,  // listing a directory
};
// What the fault tests' preloaded library counts on a real host.
inline constexpr unsigned kFileCalls = kRead | kWrite | kFlush | kClose | kRename | kErase;

struct Faults {
  // The counted call (among `kinds`, 1 the first after set_faults) that
  // fails with `error`; 0 for none. With `sticky` every counted call after
  // it fails too. A read or write that fails moves no byte.
  uint64_t fail_at = 0;
  DosError error = DosError::DriveNotReady;
  unsigned kinds = kFileCalls;
  bool sticky = false;
  // The bytes the disk takes from set_faults on, over all files; a write
  // beyond them stores what fits and comes back short, as on a full disk.
  // Bytes freed by truncating or erasing are taken again. Nothing: no limit.
  std::optional<uint64_t> free_bytes;
  // A directory that is another file system: a rename or replace out of it
  // or into it (or a directory below it) fails with NotSameDrive.
  std::string other_file_system;
  // Names found as Windows finds them: every component of a path without
  // regard to the case of ASCII, Latin-1 and Greek letters (where code page
  // 437 folds fewer), the exact spelling first.
  // What the host tells of an entry (entry()) still takes the exact spelling.
  bool fold_case = false;
};
// From now on; the count of calls starts again.
void set_faults(const Faults& faults);
// The calls among the kinds set_faults was given, since then (or since
// reset(), of kFileCalls).
uint64_t counted_calls();
// The calls of each kind since reset(), whether counted or not.
uint64_t calls_of(Call kind);

}  // namespace platform::memory_host
