// The host's side of the DOS file services: the few file-system calls that the
// DOS layer (dosfs.h) is built on, as the interface `Host`. The real host
// implements it on POSIX (dosfs_posix.cpp) or Win32 (dosfs_win.cpp), the one
// the program is built for; the memory host (memory_host.h) holds files in
// memory for tests and fuzz targets, and a test's failing host wraps another.
// The DOS layer calls current(), the real host unless another is in use;
// nothing else calls the host's file system.
//
// Host paths and names are UTF-8 in the host's own form ("/home/op" or
// "C:\Users\op"). Every failure comes back as a DOS code, mapped from the
// host's error in one place in each twin.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/dos_error.h"
#include "platform/files/dos_time.h"

namespace platform::dosfs_host {

// An open host file: a POSIX descriptor, or a Win32 handle as an integer.
using Handle = std::intptr_t;
inline constexpr Handle kNoHandle = -1;

// What the listing tells of the entries: see Host::list_directory.
struct Listing {
  std::vector<std::string> names;
  std::vector<std::optional<uint8_t>> kinds;
};

// What a path names: see Host::entry.
struct Entry {
  uint8_t attributes = 0;
  uint64_t size = 0;
  bool link = false;  // a symbolic link or reparse point, looked through for the rest
};

enum class Open : uint8_t {
  Read,       // an existing file, for reading
  Create,     // created empty, or an existing file truncated; for reading and writing
  CreateNew,  // created empty; AccessDenied when the host finds an entry of that name
};

struct Transfer {
  size_t count = 0;  // bytes moved
  DosError error = DosError::None;
  bool disk_full = false;  // a write cut short by a full disk or the file-size limit
};

// The current directory: its drive letter and its components below the root,
// in host spelling.
struct Location {
  char drive = 'C';
  std::vector<std::string> components;
};

class Host {
 public:
  Host() = default;
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;
  virtual ~Host() = default;

  // The directory a walk starts from: the root (`rooted`) or the current
  // directory of `drive` (its letter as typed, 0 for the current drive).
  // PathNotFound for a drive the host does not have. The empty string names
  // the current directory.
  [[nodiscard]] virtual DosError start_directory(char drive, bool rooted,
                                                 std::string& directory) = 0;

  // `name` inside `directory` (which may be empty, the current directory).
  virtual std::string join(std::string_view directory, std::string_view name) = 0;

  // The names in a directory, "." and ".." left out, in the host's order, and
  // beside each what the listing itself tells of the entry: its attributes as
  // entry() gives them but for read-only (directory, archive for a plain
  // file, system, hidden), enough for a search mask; nothing when the host
  // must be asked (a link, which entry() follows, or a file system whose
  // listing does not say).
  [[nodiscard]] virtual DosError list_directory(const std::string& directory, Listing& listing) = 0;

  // What a path names, links followed: its DOS attributes (directory,
  // archive for a plain file, system for anything else, a broken link
  // included; read-only, hidden as the host marks them; `host_name` is the
  // path's last component) and, for a plain file, its size; and whether the
  // entry itself is a link. Nothing when no entry of that exact name exists.
  virtual std::optional<Entry> entry(const std::string& path, std::string_view host_name) = 0;

  // True when the host, matching the last component its own way (without
  // regard to case by its own rules on a case-blind file system, by a file
  // system short name, ...), finds an entry at `path`, a broken link included.
  virtual bool reaches_entry(const std::string& path) = 0;

  // True when both paths name one existing file.
  virtual bool same_entry(const std::string& a, const std::string& b) = 0;

  // True when `path` (links followed, as an open follows them) names the file
  // open on `handle`: false once that file is renamed away or erased, and when
  // another file has been made under the name since.
  virtual bool names_open_file(const std::string& path, Handle handle) = 0;

  // Opens a plain file; anything else (a directory, a device, a FIFO, a
  // socket) fails with AccessDenied without waiting. Creating never opens
  // through a symbolic link or reparse point: a link of that name fails with
  // AccessDenied, and what it leads to is left as it is. Neither does it make
  // or truncate a name the host keeps for a device (on Windows CON, NUL,
  // COM1, COM², LPT¹, ... with any extension): AccessDenied, as rename and
  // replace give for such a `to`. `attributes` are those of the file opened.
  [[nodiscard]] virtual DosError open(const std::string& path, Open mode, Handle& handle,
                                      uint8_t& attributes) = 0;

  // One host read of up to `buffer.size()` bytes; 0 at the end of the file.
  virtual Transfer read(Handle handle, std::span<uint8_t> buffer) = 0;
  // Writes all of `bytes`, in as many host writes as the host takes them;
  // stops short only at a full disk (disk_full) or a failure (error).
  virtual Transfer write(Handle handle, std::span<const uint8_t> bytes) = 0;
  // Moves the file position by `offset` bytes from where it stands, or to
  // `offset` from the start when `from_start`.
  [[nodiscard]] virtual DosError seek(Handle handle, int64_t offset, bool from_start) = 0;
  // Has the host write what it holds of the file to the disk.
  [[nodiscard]] virtual DosError flush(Handle handle) = 0;
  [[nodiscard]] virtual DosError close(Handle handle) = 0;

  [[nodiscard]] virtual DosError erase(const std::string& path) = 0;
  // Gives `from` the name `to`, which the caller has found free. NotSameDrive
  // when `to` lies on another file system or drive.
  [[nodiscard]] virtual DosError rename(const std::string& from, const std::string& to) = 0;
  // Gives `from` the name `to` in one step, replacing an existing file `to`:
  // at every moment `to` names the old file or the new one. NotSameDrive when
  // `to` lies on another file system or drive.
  [[nodiscard]] virtual DosError replace(const std::string& from, const std::string& to) = 0;

  [[nodiscard]] virtual DosError current_directory(Location& location) = 0;
  [[nodiscard]] virtual DosError change_directory(const std::string& directory) = 0;

  // Whether `path` reaches a device rather than a file or a directory: on
  // Windows a name the host keeps for a device in every directory (CON, NUL,
  // COM², LPT¹, ... with any extension), whether an entry shows under it or
  // not; on POSIX an existing character or block device, FIFO or socket,
  // links followed.
  virtual bool is_device(const std::string& path) = 0;

  // A file's modification time as local time, in the DOS form; nothing when
  // the host cannot tell. Setting it needs no write right on the file.
  virtual std::optional<dos_time::DosDateTime> modification_time(const std::string& path) = 0;
  [[nodiscard]] virtual DosError set_modification_time(const std::string& path,
                                                       dos_time::DosDateTime time) = 0;
};

// A host in the POSIX form: paths "/"-separated, drive C the root and no other
// drive. The POSIX host and the memory host share its walk's start and join.
class SlashPathHost : public Host {
 public:
  [[nodiscard]] DosError start_directory(char drive, bool rooted, std::string& directory) final;
  std::string join(std::string_view directory, std::string_view name) final;
};

// The host the program is built for: POSIX or Win32.
Host& real_host();

// The host the DOS layer calls: the real host, or the one in use.
Host& current();

// Makes `host` the one the DOS layer calls, nullptr the real host again; the
// one before comes back. Handles opened on one host mean nothing to another.
Host* use(Host* host);

}  // namespace platform::dosfs_host
