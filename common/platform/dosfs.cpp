// The DOS file services on top of the host's few file calls (dosfs_host.h):
// DOS names resolved to host names, DOS rights, the directory search, and
// buffered binary and text files. Nothing here calls the host directly.
#include "platform/dosfs.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <optional>

#include "platform/cp437.h"
#include "platform/dos_names.h"
#include "platform/dosfs_host.h"
#include "platform/program_end.h"

namespace platform::dosfs {
namespace {

namespace host = dosfs_host;

constexpr size_t kReadBufferSize = 64 * 1024;

// A DOS name resolved to the host: the directory (empty for the current
// directory) and the host name of the last component, which is the existing
// entry's spelling, or the upper-case spelling of a new file.
struct HostName {
  std::string directory;
  std::string name;
  std::string dos_name;  // the last component as typed
  bool exists = false;

  std::string path() const { return host::join(directory, name); }
};

bool entry_exists(const std::string& path) {
  return host::entry(path, {}).has_value();
}

bool is_directory(const std::string& path) {
  const auto found = host::entry(path, {});
  return found && (found->attributes & kDirectory) != 0;
}

// The DOS views of the directories that one operation looks into, each
// listed and built at most once in the operation's life.
class DirectoryViews {
 public:
  // The view of a host directory, or nothing when it cannot be listed.
  const dos_names::DirectoryView* of(const std::string& directory) {
    auto found = views_.find(directory);
    if (found == views_.end()) {
      std::optional<dos_names::DirectoryView> view;
      std::vector<std::string> names;
      if (!failed(host::list_directory(directory, names))) view.emplace(std::move(names));
      found = views_.emplace(directory, std::move(view)).first;
    }
    return found->second ? &*found->second : nullptr;
  }

 private:
  std::map<std::string, std::optional<dos_names::DirectoryView>> views_;
};

// The host name of a DOS name component in a host directory, or nothing. A
// name that exists under its exact spelling costs one look at that entry; only
// another name needs the view of the directory.
std::optional<std::string> find_host_entry(DirectoryViews& views, const std::string& directory,
                                           std::string_view component,
                                           dos_names::Lookup lookup = dos_names::Lookup::Existing) {
  if (component.empty() || component.find('\0') != std::string_view::npos) return std::nullopt;
  if (component == "." || component == "..") return std::string(component);
  std::string exact = cp437::to_utf8(component);
  if (entry_exists(host::join(directory, exact))) return exact;
  const dos_names::DirectoryView* view = views.of(directory);
  if (view == nullptr) return std::nullopt;
  const auto index = view->find(component, lookup);
  if (!index) return std::nullopt;
  return view->host_name(*index);
}

// The host directory of the drive and directories of a split name. A drive
// the host does not have or a missing directory is PathNotFound. Directories
// on the way are names, never patterns: a host directory called "dir?x*" is
// found.
DosError walk_directories(DirectoryViews& views, const dos_names::SplitName& split,
                          const std::vector<std::string>& components, std::string& directory) {
  const DosError started = host::start_directory(split.drive, split.rooted, directory);
  if (failed(started)) return started;
  for (const std::string& component : components) {
    const auto found = find_host_entry(views, directory, component);
    if (!found) return DosError::PathNotFound;
    directory = host::join(directory, *found);
    if (!is_directory(directory)) return DosError::PathNotFound;
  }
  return DosError::None;
}

// The one way from a DOS name to a host name, for the search, the open and
// every other operation. A name whose last component holds a wildcard never
// exists: DOS opens no pattern. An operation that resolves several names
// passes the same views to each.
DosError resolve(DirectoryViews& views, std::string_view dos_name, HostName& out,
                 dos_names::Lookup lookup = dos_names::Lookup::Existing) {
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

DosError resolve(std::string_view dos_name, HostName& out,
                 dos_names::Lookup lookup = dos_names::Lookup::Existing) {
  DirectoryViews views;
  return resolve(views, dos_name, out, lookup);
}

// Attributes and size of a host entry, following symbolic links; a broken
// link is a system entry of size 0.
SearchRecord record_of(const std::string& path, std::string_view host_name, std::string view) {
  const auto found = host::entry(path, host_name);
  if (!found) return {std::move(view), kSystem, 0};
  return {std::move(view), found->attributes, found->size};
}

// AccessDenied for what DOS may not replace or erase: a directory, a read-only
// file, a hidden one (whatever name reached it: exact, case-blind or alias)
// and anything that is not a plain file (a device, a FIFO, a socket, a broken
// link), which shows with the system attribute.
DosError check_replaceable(const std::string& path, std::string_view host_name) {
  const auto found = host::entry(path, host_name);
  if (!found) return DosError::None;
  constexpr uint8_t kRefused = kReadOnly | kHidden | kSystem | kDirectory;
  return (found->attributes & kRefused) != 0 ? DosError::AccessDenied : DosError::None;
}

std::string where(const char* operation, std::string_view name) {
  std::string text = operation;
  text += ' ';
  text += name;
  return text;
}

}  // namespace

struct File::State {
  host::Handle handle = host::kNoHandle;
  std::string name;
  size_t position = 0;  // next unread byte in buffer
  size_t length = 0;    // bytes held in buffer
  std::array<uint8_t, kReadBufferSize> buffer;

  ~State() {
    if (handle != host::kNoHandle) (void)host::close(handle);
  }
};

struct FileAccess {
  // Opens the host file and checks what DOS forbids; the file is File's from
  // then on.
  static DosError open(const std::string& path, host::Open mode, bool need_write_right,
                       std::string_view dos_name, File& file) {
    host::Handle handle = host::kNoHandle;
    uint8_t attributes = 0;
    const DosError opened = host::open(path, mode, handle, attributes);
    if (failed(opened)) return opened;
    std::unique_ptr<File::State> state(new File::State);
    state->handle = handle;
    state->name = dos_name;
    if (need_write_right && (attributes & kReadOnly) != 0) return DosError::AccessDenied;
    file.state_ = std::move(state);
    return DosError::None;
  }
};

// ---- Files ----

File::File() = default;
File::File(File&& other) noexcept = default;
File& File::operator=(File&& other) noexcept = default;
File::~File() = default;

bool File::is_open() const {
  return state_ != nullptr;
}

const std::string& File::name() const {
  static const std::string kNone;
  return state_ ? state_->name : kNone;
}

File::State& File::open_state(const char* operation) {
  if (!state_) program_end::runtime_error_stop(DosError::InvalidHandle, operation);
  return *state_;
}

bool File::fill_buffer() {
  State& s = *state_;
  s.position = 0;
  s.length = 0;
  const host::Transfer got = host::read(s.handle, s.buffer);
  if (failed(got.error)) program_end::runtime_error_stop(got.error, where("read", s.name));
  s.length = got.count;
  return got.count > 0;
}

size_t File::read_block(std::span<uint8_t> buffer) {
  State& s = open_state("read");
  if (s.length - s.position >= buffer.size()) {
    std::memcpy(buffer.data(), s.buffer.data() + s.position, buffer.size());
    s.position += buffer.size();
    return buffer.size();
  }
  size_t done = 0;
  while (done < buffer.size()) {
    if (s.position == s.length && !fill_buffer()) break;
    const size_t n = std::min(s.length - s.position, buffer.size() - done);
    std::memcpy(buffer.data() + done, s.buffer.data() + s.position, n);
    s.position += n;
    done += n;
  }
  return done;
}

size_t File::write_block(std::span<const uint8_t> bytes) {
  return write_all(bytes, "write");
}

size_t File::write_all(std::span<const uint8_t> bytes, const char* operation) {
  State& s = open_state(operation);
  if (s.position < s.length) {
    // Bytes read ahead are given back, so the write lands after the last byte
    // the caller read.
    const auto ahead = static_cast<int64_t>(s.length - s.position);
    const DosError sought = host::seek(s.handle, -ahead, false);
    if (failed(sought)) program_end::runtime_error_stop(sought, where("seek", s.name));
  }
  s.position = s.length = 0;
  const host::Transfer put = host::write(s.handle, bytes);
  if (failed(put.error)) program_end::runtime_error_stop(put.error, where(operation, s.name));
  return put.count;
}

void File::rewind() {
  State& s = open_state("seek");
  const DosError sought = host::seek(s.handle, 0, true);
  if (failed(sought)) program_end::runtime_error_stop(sought, where("seek", s.name));
  s.position = s.length = 0;
}

std::string File::read_line(size_t max_length) {
  State& s = open_state("read");
  std::string line;
  for (;;) {
    if (s.position == s.length && !fill_buffer()) break;
    const uint8_t* start = s.buffer.data() + s.position;
    const uint8_t* end = s.buffer.data() + s.length;
    const uint8_t* stop =
        std::find_if(start, end, [](uint8_t c) { return c == '\r' || c == '\n'; });
    const size_t room = max_length - std::min(max_length, line.size());
    line.append(reinterpret_cast<const char*>(start), std::min(room, size_t(stop - start)));
    s.position = static_cast<size_t>(stop - s.buffer.data());
    if (stop == end) continue;
    ++s.position;
    if (*stop == '\r' && (s.position < s.length || fill_buffer()) && s.buffer[s.position] == '\n') {
      ++s.position;
    }
    break;
  }
  return line;
}

bool File::at_end_of_text() {
  State& s = open_state("read");
  return s.position == s.length && !fill_buffer();
}

void File::write_text(std::string_view text) {
  if (text.empty()) {
    open_state("write");
    return;
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  if (write_all({bytes, text.size()}, "write") != text.size()) {
    // A text write has no count to report a full disk with.
    program_end::runtime_error_stop(DosError::WriteFault, where("write", state_->name));
  }
}

void File::end_line() {
  write_text("\r\n");
}

void File::close() {
  if (!state_) return;
  const host::Handle handle = state_->handle;
  const std::string name = state_->name;
  state_->handle = host::kNoHandle;
  state_.reset();
  const DosError closed = host::close(handle);
  if (failed(closed)) program_end::runtime_error_stop(closed, where("close", name));
}

// ---- Opening and creating ----

namespace {

DosError open_existing(std::string_view name, bool need_write_right, File& file) {
  HostName found;
  const DosError resolved = resolve(name, found);
  if (failed(resolved)) return resolved;
  if (!found.exists) return DosError::FileNotFound;
  return FileAccess::open(found.path(), host::Open::Read, need_write_right, name, file);
}

}  // namespace

DosError try_open_read(std::string_view name, File& file) {
  return open_existing(name, true, file);
}

File open_read(std::string_view name) {
  File file;
  const DosError error = try_open_read(name, file);
  if (failed(error)) program_end::runtime_error_stop(error, where("open", name));
  return file;
}

DosError try_open_text(std::string_view name, File& file) {
  return open_existing(name, false, file);
}

DosError try_create(std::string_view name, File& file) {
  HostName found;
  const DosError resolved = resolve(name, found, dos_names::Lookup::Create);
  if (failed(resolved)) return resolved;
  if (!dos_names::can_create(found.dos_name)) return DosError::AccessDenied;
  if (found.exists) {
    const DosError refused = check_replaceable(found.path(), found.name);
    if (failed(refused)) return refused;
  }
  return FileAccess::open(found.path(), host::Open::Create, false, name, file);
}

File create(std::string_view name) {
  File file;
  const DosError error = try_create(name, file);
  if (failed(error)) program_end::runtime_error_stop(error, where("create", name));
  return file;
}

// ---- Erase and rename ----

namespace {

DosError erase_status(std::string_view name) {
  HostName found;
  const DosError resolved = resolve(name, found);
  if (failed(resolved)) return resolved;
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
  if (!source.exists) return DosError::FileNotFound;
  HostName target;
  error = resolve(views, to, target);
  if (failed(error)) return error;
  if (target.exists || !dos_names::can_create(target.dos_name)) return DosError::AccessDenied;
  return host::rename(source.path(), target.path());
}

}  // namespace

void erase(std::string_view name) {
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

// ---- Directories ----

namespace {

// A host directory component as DOS shows it: as it is when it translates to
// code page 437 and holds no backslash, else its short alias in its parent.
std::string dos_component(const std::string& parent, const std::string& host_name) {
  const auto dos = cp437::from_utf8(host_name);
  if (dos && dos->find('\\') == std::string::npos) return *dos;
  std::vector<std::string> names;
  if (!failed(host::list_directory(parent, names))) {
    const dos_names::DirectoryView view(std::move(names));
    if (const auto entry = view.find_host(host_name)) return view.name(*entry);
  }
  return "_";
}

}  // namespace

std::string current_directory() {
  host::Location location;
  const DosError read = host::current_directory(location);
  if (failed(read)) program_end::runtime_error_stop(read, "get current directory");
  std::string dos{location.drive, ':'};
  std::string parent;
  if (failed(host::start_directory(location.drive, true, parent))) parent.clear();
  for (const std::string& component : location.components) {
    dos += '\\';
    dos += dos_component(parent, component);
    parent = host::join(parent, component);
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
  return host::change_directory(directory);
}

void change_directory(std::string_view path) {
  const DosError error = try_change_directory(path);
  if (failed(error)) program_end::runtime_error_stop(error, where("chdir", path));
}

bool same_file(std::string_view a, std::string_view b) {
  DirectoryViews views;
  HostName first;
  HostName second;
  if (failed(resolve(views, a, first)) || failed(resolve(views, b, second))) return false;
  if (!first.exists || !second.exists) return false;
  return host::same_entry(first.path(), second.path());
}

// ---- Search ----

DosError Search::first_match(std::string_view pattern, uint8_t mask) {
  entries_.clear();
  next_ = 0;
  record_ = {};
  const dos_names::SplitName split = dos_names::split(pattern);
  DirectoryViews views;
  std::string directory;
  const DosError walked = walk_directories(views, split, split.directories, directory);
  if (failed(walked)) return walked;
  if (split.name.empty()) return DosError::FileNotFound;

  std::vector<std::string> names;
  const DosError listed = host::list_directory(directory, names);
  if (failed(listed)) return listed == DosError::FileNotFound ? DosError::PathNotFound : listed;
  const dos_names::DirectoryView view(std::move(names));

  // A plain name finds the entry that opening it would open; a pattern is
  // matched against the 8.3 views. The host is asked about the matches in the
  // order the directory lists them, the cheap order for it, then they are
  // sorted by name.
  std::vector<size_t> matches;
  if (!dos_names::has_wildcards(split.name)) {
    if (const auto entry = view.find(split.name)) matches.push_back(*entry);
  } else {
    for (size_t entry = 0; entry < view.size(); ++entry) {
      if (dos_names::wildcard_match(split.name, view.name(entry))) matches.push_back(entry);
    }
  }
  for (size_t entry : matches) {
    const std::string& host_name = view.host_name(entry);
    SearchRecord record = record_of(host::join(directory, host_name), host_name, view.name(entry));
    if (dos_attributes::mask_admits(record.attributes, mask)) entries_.push_back(std::move(record));
  }
  std::sort(entries_.begin(), entries_.end(),
            [](const SearchRecord& a, const SearchRecord& b) { return a.name < b.name; });
  if (entries_.empty()) return DosError::FileNotFound;
  return next_match();
}

DosError Search::next_match() {
  if (next_ >= entries_.size()) return DosError::NoMoreFiles;
  record_ = entries_[next_++];
  return DosError::None;
}

}  // namespace platform::dosfs
