// Erasing and renaming files by their DOS names, with the DOS rights.
#include "platform/dosfs.h"

#include "platform/dos_resolve.h"
#include "platform/dosfs_host.h"
#include "platform/program_end.h"

namespace platform::dosfs {

namespace host = dosfs_host;

namespace {

DosError erase_status(std::string_view name) {
  HostName found;
  const DosError resolved = resolve(name, found);
  if (failed(resolved)) return resolved;
  // A name can resolve without an entry behind it, so success above does not yet mean there is a
  // file to erase.
  if (!found.exists) return DosError::FileNotFound;
  const DosError refused = check_replaceable(found.path(), found.name);
  if (failed(refused)) return refused;
  return host::erase(found.path());
}

DosError rename_status(std::string_view from, std::string_view to) {
  DirectoryViews views;
  HostName source;
  DosError error = resolve(views, from, source);
  if (failed(error)) return error;
  // A missing source is reported before the target is looked at, so FileNotFound wins over any
  // error in the target's path.
  if (!source.exists) return DosError::FileNotFound;
  HostName target;
  error = resolve(views, to, target);
  if (failed(error)) return error;
  // Refused here because a POSIX rename would silently replace an existing target. Renaming a file
  // to its own name also ends in AccessDenied, since the target then exists.
  if (target.exists || !dos_names::can_create(target.dos_name)) return DosError::AccessDenied;
  return host::rename(source.path(), target.path());
}

}  // namespace

void erase(std::string_view name) {
  // The status is not returned: callers get no error to test, as a failure goes to the runtime
  // error stop.
  const DosError error = erase_status(name);
  if (failed(error)) program_end::runtime_error_stop(error, where("erase", name));
}

void rename(std::string_view from, std::string_view to) {
  const DosError error = rename_status(from, to);
  if (failed(error)) {
    std::string text = where("rename", from);
    text += " to ";
    text += to;
    program_end::runtime_error_stop(error, text);
  }
}

}  // namespace platform::dosfs
