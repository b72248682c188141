// DOS names resolved to host names, one component at a time, and the look-ups
// built on that: whether two names reach one entry.
#include "platform/files/dos_resolve.h"

#include "platform/console/cp437.h"
#include "platform/files/dosfs.h"
#include "platform/files/gathered_writes.h"

namespace platform::dosfs {
namespace {

namespace host = dosfs_host;

bool entry_exists(const std::string& path) {
  return host::current().entry(path, {}).has_value();
}

bool is_directory(const std::string& path) {
  const auto found = host::current().entry(path, {});
  return found && (found->attributes & kDirectory) != 0;
}

// The host name of a DOS name component in a host directory, or nothing. A
// name that exists under its exact spelling costs one look at that entry; only
// another name needs the view of the directory.
std::optional<std::string> find_host_entry(DirectoryViews& views, const std::string& directory,
                                           std::string_view component,
                                           dos_names::Lookup lookup = dos_names::Lookup::Existing) {
  if (component.empty() || component.find('\0') != std::string_view::npos) return std::nullopt;
  if (component == "." || component == "..") return std::string(component);
  std::string exact = cp437::to_utf8(component);
  if (entry_exists(host::current().join(directory, exact))) return exact;
  // Most names that do not exist under their spelling do not exist at all,
  // and one pass over the names tells so without the view.
  const std::vector<std::string>* names = views.names(directory);
  if (names == nullptr || !dos_names::may_find(*names, component)) return std::nullopt;
  const dos_names::DirectoryView* view = views.of(directory);
  const auto index = view->find(component, lookup);
  if (!index) return std::nullopt;
  return view->host_name(*index);
}

}  // namespace

std::optional<DirectoryViews::Listed>& DirectoryViews::listed(const std::string& directory) {
  auto found = listed_.find(directory);
  if (found == listed_.end()) {
    std::optional<Listed> listed;
    host::Listing listing;
    if (!failed(host::current().list_directory(directory, listing))) {
      listed.emplace().names = std::move(listing.names);
    }
    found = listed_.emplace(directory, std::move(listed)).first;
  }
  return found->second;
}

const std::vector<std::string>* DirectoryViews::names(const std::string& directory) {
  std::optional<Listed>& found = listed(directory);
  if (!found) return nullptr;
  return found->view ? &found->view->host_names() : &found->names;
}

const dos_names::DirectoryView* DirectoryViews::of(const std::string& directory) {
  std::optional<Listed>& found = listed(directory);
  if (!found) return nullptr;
  if (!found->view) found->view.emplace(std::move(found->names));
  return &*found->view;
}

DosError walk_directories(DirectoryViews& views, const dos_names::SplitName& split,
                          const std::vector<std::string>& components, std::string& directory) {
  flush_all();
  const DosError started = host::current().start_directory(split.drive, split.rooted, directory);
  if (failed(started)) return started;
  for (const std::string& component : components) {
    const auto found = find_host_entry(views, directory, component);
    if (!found) return DosError::PathNotFound;
    directory = host::current().join(directory, *found);
    if (!is_directory(directory)) return DosError::PathNotFound;
  }
  return DosError::None;
}

DosError resolve(DirectoryViews& views, std::string_view dos_name, HostName& out,
                 dos_names::Lookup lookup) {
  const dos_names::SplitName split = dos_names::split(dos_name);
  const DosError walked = walk_directories(views, split, split.directories, out.directory);
  if (failed(walked)) return walked;
  out.dos_name = split.name;
  std::optional<std::string> found;
  if (!dos_names::has_wildcards(split.name)) {
    found = find_host_entry(views, out.directory, split.name, lookup);
  }
  out.exists = found.has_value();
  out.name = found ? *found : cp437::to_utf8(dos_names::to_upper(split.name));
  return DosError::None;
}

DosError resolve(std::string_view dos_name, HostName& out, dos_names::Lookup lookup) {
  DirectoryViews views;
  return resolve(views, dos_name, out, lookup);
}

DosError check_replaceable(const std::string& path, std::string_view host_name) {
  const auto found = host::current().entry(path, host_name);
  if (!found) return DosError::None;
  constexpr uint8_t kRefused = kReadOnly | kHidden | kSystem | kDirectory;
  if (found->link) return DosError::AccessDenied;
  return (found->attributes & kRefused) != 0 ? DosError::AccessDenied : DosError::None;
}

DosError check_target(DirectoryViews& views, HostName& target) {
  if (!dos_names::can_create(target.dos_name)) return DosError::AccessDenied;
  const std::string path = target.path();
  if (!target.exists)
    return host::current().reaches_entry(path) ? DosError::AccessDenied : DosError::None;
  const dos_names::DirectoryView* view = views.of(target.directory);
  // A directory that cannot be listed leaves the entry as found.
  if (view == nullptr || view->find_host(target.name)) return DosError::None;
  // The host took the spelling for an entry the directory lists otherwise.
  const auto seen = view->find(target.dos_name, dos_names::Lookup::Create);
  if (!seen) return DosError::AccessDenied;
  const std::string& listed = view->host_name(*seen);
  if (!host::current().same_entry(host::current().join(target.directory, listed), path))
    return DosError::AccessDenied;
  target.name = listed;
  return DosError::None;
}

namespace {

// The entry of the host directory that the host reaches at `path`, as the
// directory's view shows it; nothing when none of them is it.
std::optional<std::string> entry_reached(DirectoryViews& views, const std::string& directory,
                                         const std::string& path) {
  const dos_names::DirectoryView* view = views.of(directory);
  if (view == nullptr) return std::nullopt;
  for (size_t entry = 0; entry < view->size(); ++entry) {
    if (host::current().same_entry(host::current().join(directory, view->host_name(entry)), path))
      return view->name(entry);
  }
  return std::nullopt;
}

}  // namespace

std::optional<CreateRefusal> why_not_creatable(std::string_view name) {
  DirectoryViews views;
  HostName target;
  if (failed(resolve(views, name, target, dos_names::Lookup::Create))) return std::nullopt;
  const std::string path = target.path();
  if (host::current().is_device(path)) return CreateRefusal{CreateRefusal::Reason::Device};
  // Only where check_target refuses the name for an entry the DOS rules do
  // not see under it.
  HostName checked = target;
  if (!dos_names::can_create(target.dos_name) || !failed(check_target(views, checked)))
    return std::nullopt;
  auto existing = entry_reached(views, target.directory, path);
  if (!existing) return std::nullopt;
  return CreateRefusal{CreateRefusal::Reason::TakenForExisting, std::move(*existing)};
}

bool is_device(std::string_view name) {
  HostName found;
  return !failed(resolve(name, found)) && host::current().is_device(found.path());
}

std::string where(const char* operation, std::string_view name) {
  std::string text = operation;
  text += ' ';
  text += name;
  return text;
}

bool same_file(std::string_view a, std::string_view b) {
  DirectoryViews views;
  HostName first;
  HostName second;
  if (failed(resolve(views, a, first)) || failed(resolve(views, b, second))) return false;
  if (!first.exists || !second.exists) return false;
  return host::current().same_entry(first.path(), second.path());
}

bool Located::is(std::string_view name) const {
  HostName other;
  if (failed(resolve(name, other)) || !other.exists) return false;
  return host::current().same_entry(host_path_, other.path());
}

std::optional<Located> locate(std::string_view name) {
  HostName found;
  if (failed(resolve(name, found)) || !found.exists) return std::nullopt;
  Located located;
  located.host_path_ = found.path();
  return located;
}

}  // namespace platform::dosfs
