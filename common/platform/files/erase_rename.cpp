// Erasing, renaming and replacing files by their DOS names, with the DOS
// rights, and the move by copy where the host cannot rename. The copy is made
// here, of the host's reads and writes, so that every host twin has it.
#include "platform/files/dosfs.h"

#include <cstdio>
#include <span>
#include <vector>

#include "platform/files/dos_resolve.h"
#include "platform/files/dosfs_host.h"
#include "platform/files/erased_at_signal.h"
#include "platform/process/fatal_signals.h"
#include "platform/process/program_end.h"

namespace platform::dosfs {

namespace host = dosfs_host;

namespace {

constexpr size_t kCopyBlockSize = 256 * 1024;
// Names tried for the temporary copy before giving up.
constexpr int kTemporaryNames = 100;

DosError erase_status(std::string_view name) {
  HostName found;
  const DosError resolved = resolve(name, found);
  if (failed(resolved)) return resolved;
  if (!found.exists) return DosError::FileNotFound;
  const DosError refused = check_replaceable(found.path(), found.name);
  if (failed(refused)) return refused;
  return host::current().erase(found.path());
}

struct HeldSignals {
  HeldSignals() { fatal_signals::hold(); }
  ~HeldSignals() { fatal_signals::release(); }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;
};

}  // namespace

DosError create_temporary(const std::string& directory, std::string& path, host::Handle& handle) {
  DosError error = DosError::AccessDenied;
  for (int number = 0; number < kTemporaryNames; ++number) {
    char name[16];
    std::snprintf(name, sizeof name, "VORN%04d.$$$", number);
    path = host::current().join(directory, name);
    uint8_t attributes = 0;
    // Held, so that no signal comes between the file made and the note that
    // erases it.
    const HeldSignals held;
    error = host::current().open(path, host::Open::CreateNew, handle, attributes);
    if (!failed(error)) {
      erase_host_path_at_signal(path);
      return error;
    }
    // Another name is tried only where this one is taken.
    if (!host::current().reaches_entry(path)) return error;
  }
  return error;
}

void forget_temporary(const std::string& path) {
  keep_host_path_at_signal(path);
}

namespace {

// Copies the file `from` into the open file `out` and has the host write it
// to the disk. A write cut short by a full disk is WriteFault.
DosError copy_into(const std::string& from, host::Handle out) {
  host::Handle in = host::kNoHandle;
  uint8_t attributes = 0;
  DosError error = host::current().open(from, host::Open::Read, in, attributes);
  if (failed(error)) return error;
  std::vector<uint8_t> block(kCopyBlockSize);
  for (;;) {
    const host::Transfer got = host::current().read(in, block);
    if (failed(got.error) || got.count == 0) {
      error = got.error;
      break;
    }
    const host::Transfer put = host::current().write(out, std::span(block).first(got.count));
    if (failed(put.error) || put.count < got.count) {
      error = failed(put.error) ? put.error : DosError::WriteFault;
      break;
    }
  }
  // Nothing was written to `in`: closing it loses nothing.
  (void)host::current().close(in);
  return failed(error) ? error : host::current().flush(out);
}

// Where the host cannot rename: `from` copied into a temporary file beside
// `to`, flushed, given the name `to` (replacing an existing `to` in one step
// when `replacing`), and then erased. Only a plain file moves; anything else
// keeps the host's NotSameDrive. A failure before `to` is given leaves `from`
// as it was and no temporary file. When only the erase of `from` fails, a
// rename is undone (`to` erased again); a replace cannot be, so `to` holds
// the new bytes and `from` keeps them too.
DosError move_by_copy(const std::string& from, const std::string& to, const std::string& directory,
                      bool replacing) {
  const auto source = host::current().entry(from, {});
  if (!source || source->link || (source->attributes & kArchive) == 0) {
    return DosError::NotSameDrive;
  }
  std::string temporary;
  host::Handle out = host::kNoHandle;
  DosError error = create_temporary(directory, temporary, out);
  if (failed(error)) return error;
  error = copy_into(from, out);
  const DosError closed = host::current().close(out);
  if (!failed(error)) error = closed;
  {
    const HeldSignals held;
    if (!failed(error)) {
      error = replacing ? host::current().replace(temporary, to)
                        : host::current().rename(temporary, to);
    }
    if (failed(error)) (void)host::current().erase(temporary);
    forget_temporary(temporary);
  }
  if (failed(error)) return error;
  error = host::current().erase(from);
  if (failed(error) && !replacing) (void)host::current().erase(to);
  return error;
}

// A rename, or with `replacing` a replace (dosfs.h gives both contracts).
DosError move_status(std::string_view from, std::string_view to, bool replacing) {
  DirectoryViews views;
  HostName source;
  DosError error = resolve(views, from, source);
  if (failed(error)) return error;
  if (!source.exists) return DosError::FileNotFound;
  HostName target;
  // A rename takes no name that reaches an existing file, its 8.3 cut
  // included; a replace looks a name up as a create does.
  error = resolve(views, to, target,
                  replacing ? dos_names::Lookup::Create : dos_names::Lookup::Existing);
  if (failed(error)) return error;
  if (target.exists && !replacing) return DosError::AccessDenied;
  error = check_target(views, target);
  if (failed(error)) return error;
  if (target.exists) {
    error = check_replaceable(target.path(), target.name);
    if (failed(error)) return error;
    // A file never replaces itself, under another name or a link of its own.
    if (host::current().same_entry(source.path(), target.path())) return DosError::AccessDenied;
  }
  error = replacing ? host::current().replace(source.path(), target.path())
                    : host::current().rename(source.path(), target.path());
  if (error != DosError::NotSameDrive) return error;
  return move_by_copy(source.path(), target.path(), target.directory, replacing);
}

[[noreturn]] void rename_stop(DosError error, std::string_view from, std::string_view to) {
  std::string text = where("rename", from);
  text += " to ";
  text += to;
  program_end::runtime_error_stop(error, text);
}

}  // namespace

void erase(std::string_view name) {
  const DosError error = erase_status(name);
  if (failed(error)) program_end::runtime_error_stop(error, where("erase", name));
}

void rename(std::string_view from, std::string_view to) {
  const DosError error = move_status(from, to, false);
  if (failed(error)) rename_stop(error, from, to);
}

DosError try_replace(std::string_view from, std::string_view to) {
  return move_status(from, to, true);
}

void replace(std::string_view from, std::string_view to) {
  const DosError error = try_replace(from, to);
  if (failed(error)) rename_stop(error, from, to);
}

}  // namespace platform::dosfs
