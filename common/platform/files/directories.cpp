// The current directory: read back as DOS shows it, and changed by a DOS
// name.
#include "platform/files/dosfs.h"

#include "platform/console/cp437.h"
#include "platform/files/dos_resolve.h"
#include "platform/files/dosfs_host.h"
#include "platform/process/program_end.h"

namespace platform::dosfs {

namespace host = dosfs_host;

namespace {

// A host directory component as DOS shows it: as it is when it translates to
// code page 437 and holds no backslash, else its short alias in its parent.
std::string dos_component(const std::string& parent, const std::string& host_name) {
  const auto dos = cp437::from_utf8(host_name);
  if (dos && dos->find('\\') == std::string::npos) return *dos;
  host::Listing listing;
  if (!failed(host::current().list_directory(parent, listing))) {
    const dos_names::DirectoryView view(std::move(listing.names));
    if (const auto entry = view.find_host(host_name)) return view.name(*entry);
  }
  return "_";
}

}  // namespace

std::string current_directory() {
  host::Location location;
  const DosError read = host::current().current_directory(location);
  if (failed(read)) program_end::runtime_error_stop(read, "get current directory");
  std::string dos{location.drive, ':'};
  std::string parent;
  if (failed(host::current().start_directory(location.drive, true, parent))) parent.clear();
  for (const std::string& component : location.components) {
    dos += '\\';
    dos += dos_component(parent, component);
    parent = host::current().join(parent, component);
  }
  if (dos.size() == 2) dos += '\\';
  return dos;
}

DosError try_change_directory(std::string_view path) {
  const dos_names::SplitName split = dos_names::split(path);
  std::vector<std::string> components = split.directories;
  if (!split.name.empty()) components.push_back(split.name);
  DirectoryViews views;
  std::string directory;
  const DosError walked = walk_directories(views, split, components, directory);
  if (failed(walked)) return walked;
  if (directory.empty()) return DosError::None;  // "" or "C:" alone: nothing to change
  return host::current().change_directory(directory);
}

void change_directory(std::string_view path) {
  const DosError error = try_change_directory(path);
  if (failed(error)) program_end::runtime_error_stop(error, where("chdir", path));
}

}  // namespace platform::dosfs
