// A file's modification time, read and given, through the one resolution of
// DOS names.
#include "platform/files/dos_resolve.h"
#include "platform/files/dosfs.h"

namespace platform::dosfs {

// Nothing comes back both when the name does not resolve and when it resolves to no existing
// entry, so a caller cannot tell the two apart.
std::optional<dos_time::DosDateTime> modification_time(std::string_view name) {
  HostName found;
  if (failed(resolve(name, found)) || !found.exists) return std::nullopt;
  return dosfs_host::current().modification_time(found.path());
}

// A resolve error is passed on as it is. The entry's attributes are read before the host is asked
// to set the time: a directory, a system entry or one the host cannot describe gives AccessDenied,
// and its time stays untouched.
DosError try_set_modification_time(std::string_view name, dos_time::DosDateTime time) {
  HostName found;
  const DosError resolved = resolve(name, found);
  if (failed(resolved)) return resolved;
  if (!found.exists) return DosError::FileNotFound;
  const auto entry = dosfs_host::current().entry(found.path(), found.name);
  if (!entry || (entry->attributes & (kDirectory | kSystem)) != 0) return DosError::AccessDenied;
  return dosfs_host::current().set_modification_time(found.path(), time);
}

}  // namespace platform::dosfs
