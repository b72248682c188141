// The DOS file services on top of the host's few file calls (dosfs_host.h):
// DOS names resolved to host names, DOS rights, the directory search, and
// buffered binary and text files. Nothing here calls the host directly.
#include "platform/dosfs.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>

#include "platform/cp437.h"
#include "platform/dos_names.h"
#include "platform/dosfs_host.h"
#include "platform/fatal_signals.h"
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
      host::Listing listing;
      if (!failed(host::list_directory(directory, listing))) view.emplace(std::move(listing.names));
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

// Writes out every gathering file (defined with the gathered writes below).
void flush_all();

// The host directory of the drive and directories of a split name. A drive
// the host does not have or a missing directory is PathNotFound. Directories
// on the way are names, never patterns: a host directory called "dir?x*" is
// found. Every operation on a name (open, create, search, rename, erase,
// change of directory) starts here, so gathered writes are written out first:
// nothing the operation does or finds can meet a file without them.
DosError walk_directories(DirectoryViews& views, const dos_names::SplitName& split,
                          const std::vector<std::string>& components, std::string& directory) {
  flush_all();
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

// Writes gathered for one host write: their bytes back to back, where each
// ends, and the mark each was given.
struct Gathered {
  static constexpr size_t kBytes = 256 * 1024;
  static constexpr size_t kWrites = 4096;

  std::array<uint8_t, kBytes> bytes;
  size_t length = 0;
  // Bytes of whole writes held: what a signal that ends the program writes out.
  std::atomic<size_t> committed{0};
  size_t writes = 0;
  std::array<uint32_t, kWrites> ends;
  std::array<uint64_t, kWrites> marks;

  size_t start_of(size_t write) const { return write == 0 ? 0 : ends[write - 1]; }
  void clear() {
    committed.store(0);
    length = 0;
    writes = 0;
  }
};

bool writes_go_through() {
  static const bool through = [] {
    const char* value = std::getenv("VORN_WRITE_THROUGH");
    return value != nullptr && std::string_view(value) == "1";
  }();
  return through;
}

}  // namespace

struct File::State {
  host::Handle handle = host::kNoHandle;
  std::string name;
  size_t position = 0;         // next unread byte in buffer
  size_t length = 0;           // bytes held in buffer
  uint64_t file_position = 0;  // the host file's position: just after the buffered bytes
  std::array<uint8_t, kReadBufferSize> buffer;

  FailureHandler on_failure;  // set by gather(); empty for a file that does not gather
  uint64_t mark = 0;
  std::unique_ptr<Gathered> gathered;  // null when writes go through
  bool write_failed = false;           // a write went to on_failure; no more are taken

  ~State();
};

namespace {

// The files that gather, for writing them out before any other file operation
// and from a signal handler. A few at a time at most.
std::array<std::atomic<File::State*>, 4> g_gathering{};

void write_out_for_signal() {
  for (auto& slot : g_gathering) {
    File::State* s = slot.load();
    if (s == nullptr || !s->gathered) continue;
    const size_t whole = s->gathered->committed.load();
    (void)host::write(s->handle, std::span(s->gathered->bytes).first(whole));
  }
}

void register_gathering(File::State* s) {
  for (auto& slot : g_gathering) {
    File::State* empty = nullptr;
    if (slot.compare_exchange_strong(empty, s)) break;
  }
  fatal_signals::add_hook(write_out_for_signal);
  program_end::set_before_end(flush_all);
}

void unregister_gathering(File::State* s) {
  bool any = false;
  for (auto& slot : g_gathering) {
    File::State* wanted = s;
    slot.compare_exchange_strong(wanted, nullptr);
    any = any || slot.load() != nullptr;
  }
  if (!any) fatal_signals::remove_hook(write_out_for_signal);
}

struct HeldSignals {
  HeldSignals() { fatal_signals::hold(); }
  ~HeldSignals() { fatal_signals::release(); }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;
};

// What a write-out found: the mark of the write that failed, and its error
// (None for a full disk).
struct WriteOutFailure {
  uint64_t mark = 0;
  DosError error = DosError::None;
};

// Writes out what `s` gathered and empties the buffer, with the fatal signals
// held back meanwhile, so that a signal's write-out never writes a byte twice.
// When a write fails, the bytes before it are on the host as one host write
// per write call would have left them, and nothing after it.
std::optional<WriteOutFailure> write_out(File::State& s) {
  Gathered& g = *s.gathered;
  if (g.length == 0) return std::nullopt;
  std::optional<WriteOutFailure> failure;
  HeldSignals held;
  const host::Transfer put = host::write(s.handle, std::span(g.bytes).first(g.length));
  size_t stored = put.count;
  if (stored < g.length || platform::failed(put.error)) {
    // The writes from the one the host stopped in are made again, one host
    // write each, so that the failure meets the write that one host write
    // per call would have failed on.
    size_t write = 0;
    while (g.ends[write] <= stored) ++write;
    for (; write < g.writes; ++write) {
      const size_t begin = std::max(g.start_of(write), stored);
      const auto rest = std::span(g.bytes).subspan(begin, g.ends[write] - begin);
      const host::Transfer again = host::write(s.handle, rest);
      stored = begin + again.count;
      if (again.count < rest.size() || platform::failed(again.error)) {
        failure = WriteOutFailure{g.marks[write], again.error};
        break;
      }
    }
  }
  s.file_position += stored;
  g.clear();
  if (failure) s.write_failed = true;
  return failure;
}

// Writes out a gathering file; a failed write goes to the file's handler.
void flush_gathered(File::State& s) {
  if (!s.gathered || s.write_failed) return;
  if (const auto failure = write_out(s)) s.on_failure(failure->mark, failure->error);
}

void flush_all() {
  for (auto& slot : g_gathering) {
    if (File::State* s = slot.load()) flush_gathered(*s);
  }
}

}  // namespace

File::State::~State() {
  if (gathered) {
    // A file dropped without close() keeps every write taken.
    (void)write_out(*this);
    unregister_gathering(this);
  }
  if (handle != host::kNoHandle) (void)host::close(handle);
}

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
  flush_gathered(s);
  s.position = 0;
  s.length = 0;
  const host::Transfer got = host::read(s.handle, s.buffer);
  if (failed(got.error)) program_end::runtime_error_stop(got.error, where("read", s.name));
  s.length = got.count;
  s.file_position += got.count;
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
  State& s = open_state("write");
  if (s.write_failed) return 0;
  if (!s.gathered) {
    const size_t count = write_all(bytes, "write");
    if (count < bytes.size() && s.on_failure) {
      s.write_failed = true;
      s.on_failure(s.mark, DosError::None);
    }
    return count;
  }
  Gathered& g = *s.gathered;
  if (bytes.size() > Gathered::kBytes - g.length || g.writes == Gathered::kWrites) {
    flush_gathered(s);
    if (s.write_failed) return 0;
  }
  if (bytes.size() > Gathered::kBytes) {
    // Larger than all that is gathered at once: one host write of its own.
    const host::Transfer put = host::write(s.handle, bytes);
    s.file_position += put.count;
    if (put.count < bytes.size() || failed(put.error)) {
      s.write_failed = true;
      s.on_failure(s.mark, put.error);
    }
    return bytes.size();
  }
  std::memcpy(g.bytes.data() + g.length, bytes.data(), bytes.size());
  g.length += bytes.size();
  g.ends[g.writes] = static_cast<uint32_t>(g.length);
  g.marks[g.writes] = s.mark;
  ++g.writes;
  g.committed.store(g.length);
  return bytes.size();
}

void File::gather(FailureHandler on_failure) {
  State& s = open_state("write");
  s.on_failure = std::move(on_failure);
  if (writes_go_through() || s.gathered) return;
  s.gathered = std::make_unique<Gathered>();
  register_gathering(&s);
}

void File::set_mark(uint64_t mark) {
  open_state("write").mark = mark;
}

void File::flush() {
  flush_gathered(open_state("write"));
}

size_t File::write_all(std::span<const uint8_t> bytes, const char* operation) {
  State& s = open_state(operation);
  if (s.position < s.length) {
    // Bytes read ahead are given back, so the write lands after the last byte
    // the caller read.
    const auto ahead = static_cast<int64_t>(s.length - s.position);
    const DosError sought = host::seek(s.handle, -ahead, false);
    if (failed(sought)) program_end::runtime_error_stop(sought, where("seek", s.name));
    s.file_position -= static_cast<uint64_t>(ahead);
  }
  s.position = s.length = 0;
  const host::Transfer put = host::write(s.handle, bytes);
  s.file_position += put.count;
  if (failed(put.error)) {
    if (s.on_failure) {
      s.write_failed = true;
      s.on_failure(s.mark, put.error);
      return put.count;
    }
    program_end::runtime_error_stop(put.error, where(operation, s.name));
  }
  return put.count;
}

void File::seek(uint64_t offset) {
  State& s = open_state("seek");
  flush_gathered(s);
  // The buffer holds the file's bytes from `start` on: those of the last read.
  const uint64_t start = s.file_position - s.length;
  if (offset >= start && offset <= s.file_position) {
    s.position = static_cast<size_t>(offset - start);
    return;
  }
  const DosError sought = host::seek(s.handle, static_cast<int64_t>(offset), true);
  if (failed(sought)) program_end::runtime_error_stop(sought, where("seek", s.name));
  s.position = s.length = 0;
  s.file_position = offset;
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
  flush_gathered(*state_);
  if (state_->gathered) {
    unregister_gathering(state_.get());
    state_->gathered.reset();
  }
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
  if (failed(error)) {
    program_end::runtime_error_stop(error, where("open", name), program_end::Operation::Open);
  }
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
  if (failed(error)) {
    program_end::runtime_error_stop(error, where("create", name), program_end::Operation::Create);
  }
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
  host::Listing listing;
  if (!failed(host::list_directory(parent, listing))) {
    const dos_names::DirectoryView view(std::move(listing.names));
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

bool Located::is(std::string_view name) const {
  HostName other;
  if (failed(resolve(name, other)) || !other.exists) return false;
  return host::same_entry(host_path_, other.path());
}

std::optional<Located> locate(std::string_view name) {
  HostName found;
  if (failed(resolve(name, found)) || !found.exists) return std::nullopt;
  Located located;
  located.host_path_ = found.path();
  return located;
}

// ---- Search ----

struct Search::Directory {
  std::string host_directory;
  dos_names::DirectoryView view;
};

Search::Search() = default;
Search::Search(Search&&) noexcept = default;
Search& Search::operator=(Search&&) noexcept = default;
Search::~Search() = default;

DosError Search::first_match(std::string_view pattern, uint8_t mask) {
  directory_.reset();
  matches_.clear();
  next_ = 0;
  record_ = {};
  record_made_ = false;
  const dos_names::SplitName split = dos_names::split(pattern);
  DirectoryViews views;
  std::string directory;
  const DosError walked = walk_directories(views, split, split.directories, directory);
  if (failed(walked)) return walked;
  if (split.name.empty()) return DosError::FileNotFound;

  host::Listing listing;
  const DosError listed = host::list_directory(directory, listing);
  if (failed(listed)) return listed == DosError::FileNotFound ? DosError::PathNotFound : listed;
  auto searched = std::make_unique<Directory>(
      Directory{std::move(directory), dos_names::DirectoryView(std::move(listing.names))});
  const dos_names::DirectoryView& view = searched->view;

  // A plain name finds the entry that opening it would open; a pattern is
  // matched against the 8.3 views, in the view's name order. The mask is
  // tested on what the listing tells; the host is asked only where it tells
  // nothing.
  std::vector<size_t> candidates;
  if (!dos_names::has_wildcards(split.name)) {
    if (const auto entry = view.find(split.name)) candidates.push_back(*entry);
  } else {
    for (size_t entry : view.in_name_order()) {
      if (dos_names::wildcard_match(split.name, view.name(entry))) candidates.push_back(entry);
    }
  }
  for (size_t entry : candidates) {
    Match match{entry, 0, 0, false};
    if (const auto kind = listing.kinds[entry]) {
      match.attributes = *kind;
    } else {
      const std::string& host_name = view.host_name(entry);
      const SearchRecord record =
          record_of(host::join(searched->host_directory, host_name), host_name, {});
      match = {entry, record.attributes, record.size, true};
    }
    if (dos_attributes::mask_admits(match.attributes, mask)) matches_.push_back(match);
  }
  directory_ = std::move(searched);
  if (matches_.empty()) return DosError::FileNotFound;
  return next_match();
}

DosError Search::next_match() {
  if (next_ >= matches_.size()) return DosError::NoMoreFiles;
  ++next_;
  record_made_ = false;
  return DosError::None;
}

const std::string& Search::name() const {
  static const std::string kNone;
  if (next_ == 0) return kNone;
  return directory_->view.name(matches_[next_ - 1].entry);
}

const SearchRecord& Search::record() {
  if (next_ == 0 || record_made_) return record_;
  Match& match = matches_[next_ - 1];
  if (!match.complete) {
    // Read now, after every gathered write, as any look at a file is.
    flush_all();
    const std::string& host_name = directory_->view.host_name(match.entry);
    // An entry gone since the listing keeps what the listing told.
    if (const auto found =
            host::entry(host::join(directory_->host_directory, host_name), host_name)) {
      match.attributes = found->attributes;
      match.size = found->size;
    }
    match.complete = true;
  }
  record_ = {name(), match.attributes, match.size};
  record_made_ = true;
  return record_;
}

}  // namespace platform::dosfs
