// The DOS file services, the same on every host: DOS names (drive letters,
// backslashes, 8.3 names matched without regard to case, short aliases for
// longer host names), directory search with attribute masks, binary and text
// files, erase, rename and the current directory, with DOS access rights
// enforced by this layer for every user, root included. They are built on the
// host's few file calls (dosfs_host.h), which a POSIX and a Win32 twin give;
// on POSIX drive C: is the host's root and no other drive exists, on Windows
// the drive letters are the host's own.
//
// Two failure styles: the try_ functions and the search are status-checked and
// return a DosError the caller looks at at once; every other call is
// stop-on-failure and ends the program through the run-time error stop, naming
// the operation and the file ("open YAPP.IN").
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/dos_attributes.h"
#include "platform/files/dos_error.h"
#include "platform/files/dos_time.h"

namespace platform::dosfs {

// Attribute bits and search masks, as dosfs::kReadOnly, dosfs::kAnyEntry, ...
using dos_attributes::kAnyEntry;
using dos_attributes::kArchive;
using dos_attributes::kDirectory;
using dos_attributes::kHidden;
using dos_attributes::kPlainFiles;
using dos_attributes::kReadOnly;
using dos_attributes::kSystem;
using dos_attributes::kVolumeLabel;

struct SearchRecord {
  std::string name;        // upper-case 8.3 entry name (or short alias), no drive or directory
  uint8_t attributes = 0;  // 32 file, 16 directory, +1 read-only, +2 hidden, 4 other
  uint64_t size = 0;       // bytes; callers that need 32 bits check the range
};

// One running directory search. The matching entries of the directory are
// taken at first_match, in name order.
class Search {
 public:
  Search();
  Search(Search&&) noexcept;
  Search& operator=(Search&&) noexcept;
  ~Search();

  // None when an entry matched; FileNotFound, PathNotFound (a missing
  // directory on the way, a wildcard in the directory part) or NoMoreFiles
  // otherwise. Never stops the program.
  [[nodiscard]] DosError first_match(std::string_view pattern, uint8_t mask);
  [[nodiscard]] DosError next_match();
  // The entry found. Its name is known at once; its read-only bit and size
  // are read from the host the first time record() is asked for, so that a
  // walk over the names alone costs no host call for each entry.
  const std::string& name() const;
  const SearchRecord& record();

 private:
  struct Directory;  // the directory searched, as listed at first_match
  struct Match {
    size_t entry = 0;        // in the directory's listing
    uint8_t attributes = 0;  // as listed, without read-only, until read
    uint64_t size = 0;
    bool complete = false;  // attributes and size read from the host
  };
  std::unique_ptr<const Directory> directory_;
  std::vector<Match> matches_;
  size_t next_ = 0;
  SearchRecord record_;  // of the match before next_, once asked for
  bool record_made_ = false;
};

// An open file, closed when it goes out of scope (errors at that point are
// ignored; call close() to have them stop the program). Reading is buffered
// here. Every write is one host write, unless the file gathers its writes.
class File {
 public:
  // Told of a write that failed: the mark its caller gave it and the error,
  // None for a full disk (fewer bytes stored). Told once: the file's later
  // writes write nothing, and its owner ends the run with the failure.
  using FailureHandler = std::function<void(uint64_t mark, DosError error)>;

  File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  ~File();

  bool is_open() const;
  // The name the file was opened under, as given.
  const std::string& name() const;
  // Whether `name` still reaches this open file: false once the file has
  // been renamed away or erased, and when another file has been made under
  // the name since (as a terminal re-creates its log). Never stops the
  // program.
  bool is_reached_by(std::string_view name) const;

  // Binary files. Up to buffer.size() bytes; fewer at the end, 0 at the end.
  size_t read_block(std::span<uint8_t> buffer);
  // Fewer bytes than given only when the disk is full (or the file-size limit
  // is reached); a short count is no failure.
  size_t write_block(std::span<const uint8_t> bytes);

  // Reading in place. The next `count` bytes (at most kMaxPeek), where they
  // lie in the read buffer, without taking them: fewer only at the end of
  // the file. Valid until the next call on this file. When the buffer holds
  // fewer, the bytes it holds move to its start and a read as large as
  // read_block's brings more behind them; a file read so takes the same reads
  // of the host, as large, as read_block.
  static constexpr size_t kMaxPeek = 64 * 1024;
  std::span<const uint8_t> peek(size_t count);
  // Takes `count` bytes as read_block would (fewer at the end), without
  // copying them anywhere: after a peek, the bytes it showed.
  size_t skip(size_t count);

  // Writing in place. A span of `count` bytes (at most kMaxReserve) to build
  // the next write in; commit(n) then takes its first n bytes as a write_block
  // of them would at that moment: the same count back, the same mark (the
  // file's at the commit), the same host writes and the same failure handling,
  // also with VORN_WRITE_THROUGH=1 (one host write a commit). On a gathering
  // file the span lies in the gathered buffer, on another one (or when the
  // gathered buffer has no room left) in a small buffer of the file's own; a
  // reservation never writes anything out. Bytes reserved and not committed
  // are never written, not by a write-out at a signal either. The span stays
  // valid until the commit or the next write to this file (the reservation
  // ends there); a commit without a reservation writes nothing and gives 0,
  // and commit(0) is a write_block of no bytes.
  static constexpr size_t kMaxReserve = 4096;
  std::span<uint8_t> reserve(size_t count);
  size_t commit(size_t count);
  // To byte `offset` from the start. Bytes already read ahead are used again,
  // so a file read at its start and then positioned behind that start is read
  // from the host only once.
  void seek(uint64_t offset);
  void rewind() { seek(0); }
  // The offset of the next byte read.
  uint64_t position() const;

  // For a file another program is still writing: a read that meets the end
  // of the bytes there calls `more` with the number of bytes read from the
  // host so far, and tries again when it says true (it has waited for more
  // bytes to come), or takes the end when it says false. An empty handler:
  // the end is the end.
  using EndHandler = std::function<bool(uint64_t bytes_read)>;
  void on_end(EndHandler more);

  // Text files: lines end with CR LF, LF or CR when read, CR LF when written.
  // A line without its end, at most max_length characters, the rest of the line
  // skipped; empty at the end of the text.
  std::string read_line(size_t max_length = 255);
  bool at_end_of_text();
  void write_text(std::string_view text);
  void end_line();

  void close();

  // From now on the file's writes are gathered and reach the host in large
  // writes, at the latest before any other file operation, any stop, a
  // signal that ends the program, or close(). A write that then fails is
  // tried again as one host write per write_block call, and the first that
  // fails goes to `on_failure` with its mark; the file ends as one host write
  // per call would have left it. A write to a gathering file always returns
  // its full count. With VORN_WRITE_THROUGH=1 in the environment nothing is
  // gathered, and a write that fails goes to `on_failure` at once.
  void gather(FailureHandler on_failure);
  // The mark of the writes that follow, for `on_failure`.
  void set_mark(uint64_t mark);
  // Writes out what is gathered now.
  void flush();

  // What an open file holds; the file service's own.
  struct State;

 private:
  friend struct FileAccess;
  State& open_state(const char* operation);
  // One host write of all the bytes, taking partial writes and interrupts in
  // stride; stops short only on a full disk. Other failures stop the program.
  size_t write_all(std::span<const uint8_t> bytes, const char* operation);
  // Moves the unread bytes to the start of the read buffer and reads behind
  // them; false when the read brings nothing.
  bool fill_buffer();
  // peek and skip where the buffer holds fewer bytes than asked for; apart,
  // so that the calls the buffer answers stay short.
  std::span<const uint8_t> peek_more(size_t count);
  size_t skip_more(size_t count);
  // write_block where the bytes gathered lack room, or none are gathered.
  size_t write_block_more(std::span<const uint8_t> bytes);

  std::unique_ptr<State> state_;
};

// Writes out what every gathering file holds, as any operation on a name does
// first; a write that fails goes to that file's handler. The hook a program
// runs before its end is shown (program_end::set_before_end).
void write_out_gathered();

// Open an existing file for reading at its first byte. Read and write access is
// asked for, as DOS does, so a read-only file or a directory fails with
// AccessDenied.
[[nodiscard]] DosError try_open_read(std::string_view name, File& file);
File open_read(std::string_view name);

// Open an existing text file for reading; read-only files can be read.
[[nodiscard]] DosError try_open_text(std::string_view name, File& file);

// Create an empty file, replacing a file of that name under its existing
// spelling; a new file gets the upper-case spelling. AccessDenied for a name
// DOS cannot hold (dos_names::can_create: one ending in a blank or a dot
// among them), for an entry DOS may not replace (read-only, hidden, system, a
// directory, a device, a FIFO, a symbolic link or reparse point: nothing is
// ever written through a link), and for a name the host takes for an entry
// the DOS rules do not see under it (a host folding case by its own Unicode
// rules, a file system short name, a name Windows keeps for a device).
[[nodiscard]] DosError try_create(std::string_view name, File& file);
File create(std::string_view name);

// A file of the program's own for a while, beside the user's: made empty and
// open for writing under the first of VORN0000.$$$, VORN0001.$$$, ... that no
// entry holds under a path prefix (empty or ending in a backslash), as a
// move by copy names its copy, so that no file of the user's is ever opened,
// replaced or erased for it. Erased when the Temporary ends (an erase that
// fails is ignored: it held a copy), and by a signal that ends the program
// while it exists. Close the file before the Temporary ends: Windows erases
// an open file only at its last close.
class Temporary {
 public:
  Temporary() = default;
  Temporary(const Temporary&) = delete;
  Temporary& operator=(const Temporary&) = delete;
  ~Temporary();

  // Stop-on-failure ("create VORN0000.$$$", the prefix before it, naming the
  // last name tried). At most once.
  File create(std::string_view prefix);
  // Its DOS name, the prefix before it; empty before create().
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  std::string host_path_;  // read by the signal handler while the file exists
};

// Stop-on-failure. Erasing what DOS may not replace (see try_create) fails
// with AccessDenied.
void erase(std::string_view name);

// Stop-on-failure ("rename FROM to TO"). The new name may lie in another
// directory, on another file system or (on Windows) on another drive; it must
// not exist and must be a name try_create would take (AccessDenied
// otherwise). Where the host cannot rename, the file is moved: copied into a
// temporary file VORNnnnn.$$$ beside the new name, written to the disk, given
// the new name, and erased under the old one. A move that fails leaves the
// file under its old name as it was, nothing under the new name and no
// temporary file, and stops with the error of the step that failed (a full
// disk is WriteFault). Only a plain file moves; another entry stops with
// NotSameDrive.
void rename(std::string_view from, std::string_view to);

// Gives the file `from` the name `to`, replacing a file of that name (under
// its existing spelling) in one step: `to` names the old file until it names
// the new one, never neither. `to` follows the rules of try_create: a name it
// would refuse, or an entry DOS may not replace, is AccessDenied, and so is
// `from` itself under another name. Where the host cannot rename, `from` is
// copied into a temporary file beside `to` and written to the disk as
// rename() does, that file then replaces `to` in one step, and `from` is
// erased last. A failure before the replacement leaves `from` and the old `to`
// as they were and no temporary file; when only the last erase fails, `to`
// holds the new bytes and `from` still holds them too. FileNotFound when
// `from` does not exist. The stop names the place "rename FROM to TO".
[[nodiscard]] DosError try_replace(std::string_view from, std::string_view to);
void replace(std::string_view from, std::string_view to);

// Why try_create refuses a name, where the reason is one the operator could
// not guess from the name: it names a device (on Windows CON, AUX.TXT, COM²,
// ... in every directory; elsewhere an existing device or FIFO), or the host
// takes it for an existing entry that DOS shows under another name (a host
// folding case by its own Unicode rules: σ.TXT for Σ.TXT). Nothing for every
// other refusal, and for a name try_create takes. Never stops the program.
struct CreateRefusal {
  enum class Reason : uint8_t { Device, TakenForExisting };
  Reason reason = Reason::Device;
  std::string existing{};  // TakenForExisting: that entry's DOS name, as a search shows it
};
std::optional<CreateRefusal> why_not_creatable(std::string_view name);

// Whether a name reaches a device rather than a file or a directory (see
// CreateRefusal), whether or not a search finds an entry under it. Never
// stops the program.
bool is_device(std::string_view name);

// "C:\home\op"; "C:\" at the root.
std::string current_directory();
// An empty path succeeds and does nothing; "C:" alone changes only the drive,
// so does nothing; any other drive is PathNotFound.
[[nodiscard]] DosError try_change_directory(std::string_view path);
void change_directory(std::string_view path);

// True when both names resolve to the same existing host file.
bool same_file(std::string_view a, std::string_view b);

// An existing entry, found once by its name, so that later steps can tell
// whether another name reaches it without looking the first name up again.
class Located {
 public:
  // Whether `name` reaches this entry.
  bool is(std::string_view name) const;

 private:
  friend std::optional<Located> locate(std::string_view name);
  std::string host_path_;
};
// Nothing when no entry of that name exists.
std::optional<Located> locate(std::string_view name);

// The modification time of an existing file, in the DOS form of local time
// (a time before 1980 as 1980-01-01 00:00); nothing when there is no such
// file or the host cannot tell.
std::optional<dos_time::DosDateTime> modification_time(std::string_view name);

// Gives an existing plain file a modification time (local time, as DOS
// keeps it). Status-checked; a read-only file may be given a time.
[[nodiscard]] DosError try_set_modification_time(std::string_view name, dos_time::DosDateTime time);

}  // namespace platform::dosfs
