// The host the DOS layer calls, and the POSIX form of a path that the POSIX
// host and the memory host share.
#include "platform/files/dosfs_host.h"

namespace platform::dosfs_host {

namespace {

Host* in_use = nullptr;

}  // namespace

Host& current() {
  return in_use != nullptr ? *in_use : real_host();
}

Host* use(Host* host) {
  Host* const before = in_use;
  in_use = host;
  return before;
}

DosError SlashPathHost::start_directory(char drive, bool rooted, std::string& directory) {
  // Drive C is the host's root; no other drive exists.
  if (drive != 0 && drive != 'C' && drive != 'c') return DosError::PathNotFound;
  // "/" or empty, assigned so because GCC 12 at -O3 warns falsely on = "/" : "".
  directory.assign(rooted ? 1 : 0, '/');
  return DosError::None;
}

std::string SlashPathHost::join(std::string_view directory, std::string_view name) {
  std::string path(directory);
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  return path;
}

}  // namespace platform::dosfs_host
