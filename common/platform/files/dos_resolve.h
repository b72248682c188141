// Private to the file service: the one way from a DOS name to a host name,
// for the search, the open and every other operation on a name; the DOS
// rights on an entry that is to be replaced or erased; and the place a stop
// names.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/dos_error.h"
#include "platform/files/dos_names.h"
#include "platform/files/dosfs_host.h"

namespace platform::dosfs {

// A DOS name resolved to the host: the directory (empty for the current
// directory) and the host name of the last component, which is the existing
// entry's spelling, or the upper-case spelling of a new file.
struct HostName {
  std::string directory;
  std::string name;
  std::string dos_name;  // the last component as typed
  bool exists = false;

  std::string path() const { return dosfs_host::current().join(directory, name); }
};

// The DOS views of the directories that one operation looks into, each
// listed and built at most once in the operation's life.
class DirectoryViews {
 public:
  // The host names of a host directory, or nothing when it cannot be listed.
  const std::vector<std::string>* names(const std::string& directory);
  // The view of a host directory, or nothing when it cannot be listed.
  const dos_names::DirectoryView* of(const std::string& directory);

 private:
  // A directory listed, and its view once asked for (which then holds the
  // names).
  struct Listed {
    std::vector<std::string> names;
    std::optional<dos_names::DirectoryView> view;
  };
  std::map<std::string, std::optional<Listed>> listed_;

  std::optional<Listed>& listed(const std::string& directory);
};

// The host directory of the drive and directories of a split name. A drive
// the host does not have or a missing directory is PathNotFound. Directories
// on the way are names, never patterns: a host directory called "dir?x*" is
// found. Every operation on a name (open, create, search, rename, erase,
// change of directory) starts here, so gathered writes are written out first:
// nothing the operation does or finds can meet a file without them.
DosError walk_directories(DirectoryViews& views, const dos_names::SplitName& split,
                          const std::vector<std::string>& components, std::string& directory);

// The one way from a DOS name to a host name, for the search, the open and
// every other operation. A name whose last component holds a wildcard never
// exists: DOS opens no pattern. An operation that resolves several names
// passes the same views to each.
DosError resolve(DirectoryViews& views, std::string_view dos_name, HostName& out,
                 dos_names::Lookup lookup = dos_names::Lookup::Existing);
DosError resolve(std::string_view dos_name, HostName& out,
                 dos_names::Lookup lookup = dos_names::Lookup::Existing);

// AccessDenied for what DOS may not replace or erase: a directory, a read-only
// file, a hidden one (whatever name reached it: exact, case-blind or alias),
// anything that is not a plain file (a device, a FIFO, a socket, a broken
// link), which shows with the system attribute, and a link of any kind, so
// that nothing is written or erased through one.
DosError check_replaceable(const std::string& path, std::string_view host_name);

// For a name that a file is to be created under or given (resolved with
// Lookup::Create): AccessDenied unless DOS can create the name and the host
// takes it for no other entry than the one the DOS rules see. A host that
// matches names its own way (Unicode case folding, its own short names, a
// case-blind file system) may take a new name for an existing entry, or the
// exact spelling of an existing one for an entry of another spelling; the
// name then reaches an entry that DOS did not choose. An existing target
// confirmed so takes the spelling the directory lists.
DosError check_target(DirectoryViews& views, HostName& target);

// The place a stop names: the operation and the name as given ("open YAPP.IN").
std::string where(const char* operation, std::string_view name);

// A new empty file in the host directory `directory`, made exclusively under
// the first of VORN0000.$$$, VORN0001.$$$, ... that no entry holds, open in
// `handle`; `path` is set to it, or to the last name tried. From then on a
// signal that ends the program erases it, until forget_temporary: `path` is
// read there, and must stay where it is until then.
DosError create_temporary(const std::string& directory, std::string& path,
                          dosfs_host::Handle& handle);
// The temporary file at `path` is no longer erased by a signal: it was
// erased or given its name (call both with the signals held).
void forget_temporary(const std::string& path);

}  // namespace platform::dosfs
