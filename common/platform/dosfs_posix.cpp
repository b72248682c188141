// The DOS file services on a POSIX host. This is the one file that talks to
// the host's file system and reads errno.
#include "platform/dosfs.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/cp437.h"
#include "platform/dos_names.h"
#include "platform/program_end.h"

namespace platform::dosfs {
namespace {

constexpr size_t kReadBufferSize = 64 * 1024;

// The one place where host error numbers become DOS codes. ENOENT is taken as
// a missing last component; the name walk reports a missing directory on the
// way itself.
DosError to_dos_error(int err) {
  switch (err) {
    case 0:
      return DosError::None;
    case ENOENT:
      return DosError::FileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return DosError::PathNotFound;
    case EMFILE:
    case ENFILE:
      return DosError::TooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EEXIST:
    case ENOTEMPTY:
    case EBUSY:
    case ETXTBSY:
    case ENXIO:
      return DosError::AccessDenied;
    case EBADF:
      return DosError::InvalidHandle;
    case EXDEV:
      return DosError::NotSameDrive;
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
      return DosError::WriteFault;
    case EROFS:
      return DosError::WriteProtected;
    case EIO:
      return DosError::DriveNotReady;
    case ENODEV:
      return DosError::DriveNotReady;
    default:
      return DosError::GeneralFailure;
  }
}

bool is_disk_full(int err) {
  return err == ENOSPC || err == EFBIG || err == EDQUOT;
}

// A DOS name resolved to the host: the directory (empty for the current
// directory) and the host name of the last component, which is the existing
// entry's spelling, or the upper-case spelling of a new file.
struct HostName {
  std::string directory;
  std::string name;
  std::string dos_name;  // the last component as typed
  bool exists = false;

  std::string path() const {
    if (directory.empty()) return name;
    return directory.back() == '/' ? directory + name : directory + "/" + name;
  }
};

std::string join(const std::string& directory, const std::string& name) {
  return HostName{directory, name, {}, false}.path();
}

DosError list_directory(const std::string& directory, std::vector<std::string>& names) {
  names.clear();
  DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return to_dos_error(errno);
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(dir);
  return DosError::None;
}

bool entry_exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

bool is_directory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The host name of a DOS name component in a host directory, or nothing.
std::optional<std::string> find_host_entry(const std::string& directory, std::string_view component,
                                           dos_names::Lookup lookup = dos_names::Lookup::Existing) {
  if (component.empty() || component.find('\0') != std::string_view::npos) return std::nullopt;
  if (component == "." || component == "..") return std::string(component);
  std::string exact = cp437::to_utf8(component);
  if (entry_exists(join(directory, exact))) return exact;
  std::vector<std::string> names;
  if (failed(list_directory(directory, names))) return std::nullopt;
  const auto index = dos_names::find_entry(names, component, lookup);
  if (!index) return std::nullopt;
  return names[*index];
}

// The host directory of the drive and directories of a split name. A drive
// other than C or a missing directory is PathNotFound. Directories on the way
// are names, never patterns: a host directory called "dir?x*" is found.
DosError walk_directories(const dos_names::SplitName& split,
                          const std::vector<std::string>& components, std::string& directory) {
  if (split.drive != 0 && split.drive != 'C' && split.drive != 'c') return DosError::PathNotFound;
  // "/" or empty, assigned so because GCC 12 at -O3 warns falsely on = "/" : "".
  directory.assign(split.rooted ? 1 : 0, '/');
  for (const std::string& component : components) {
    const auto host = find_host_entry(directory, component);
    if (!host) return DosError::PathNotFound;
    directory = join(directory, *host);
    if (!is_directory(directory)) return DosError::PathNotFound;
  }
  return DosError::None;
}

// The one way from a DOS name to a host name, for the search, the open and
// every other operation. A name whose last component holds a wildcard never
// exists: DOS opens no pattern.
DosError resolve(std::string_view dos_name, HostName& out,
                 dos_names::Lookup lookup = dos_names::Lookup::Existing) {
  const dos_names::SplitName split = dos_names::split(dos_name);
  const DosError walked = walk_directories(split, split.directories, out.directory);
  if (failed(walked)) return walked;
  out.dos_name = split.name;
  std::optional<std::string> host;
  if (!dos_names::has_wildcards(split.name)) {
    host = find_host_entry(out.directory, split.name, lookup);
  }
  out.exists = host.has_value();
  out.name = host ? *host : cp437::to_utf8(dos_names::to_upper(split.name));
  return DosError::None;
}

uint8_t attributes_of(const struct stat& st, std::string_view host_name) {
  uint8_t attributes = S_ISDIR(st.st_mode) ? kDirectory : S_ISREG(st.st_mode) ? kArchive : kSystem;
  if ((st.st_mode & S_IWUSR) == 0 && attributes != kSystem) attributes |= kReadOnly;
  if (!host_name.empty() && host_name.front() == '.') attributes |= kHidden;
  return attributes;
}

// Attributes and size of a host entry, following symbolic links; a broken
// link is a system entry of size 0.
SearchRecord record_of(const std::string& path, std::string_view host_name, std::string view) {
  SearchRecord record{std::move(view), kSystem, 0};
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    record.attributes = attributes_of(st, host_name);
    if (S_ISREG(st.st_mode)) record.size = static_cast<uint64_t>(st.st_size);
  } else if (!host_name.empty() && host_name.front() == '.') {
    record.attributes |= kHidden;
  }
  return record;
}

// AccessDenied for what DOS may not replace or erase: a directory, a read-only
// file, a hidden one (whatever name reached it: exact, case-blind or alias)
// and anything that is not a plain file (a device, a FIFO, a socket, a broken
// link), which shows with the system attribute.
DosError check_replaceable(const std::string& path, std::string_view host_name) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    return ::lstat(path.c_str(), &st) == 0 ? DosError::AccessDenied : DosError::None;
  }
  constexpr uint8_t kRefused = kReadOnly | kHidden | kSystem | kDirectory;
  if ((attributes_of(st, host_name) & kRefused) != 0) return DosError::AccessDenied;
  return DosError::None;
}

// A write that meets the file-size limit must come back short, as a full disk
// does, instead of ending the process. This layer is the one owner of SIGXFSZ:
// ignored from the first file created on, given back as it was at exit.
class FileSizeSignal {
 public:
  FileSizeSignal() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, &previous_);
  }
  ~FileSizeSignal() { ::sigaction(SIGXFSZ, &previous_, nullptr); }
  FileSizeSignal(const FileSizeSignal&) = delete;
  FileSizeSignal& operator=(const FileSizeSignal&) = delete;

 private:
  struct sigaction previous_ {};
};

void ignore_file_size_signal() {
  static FileSizeSignal owner;
}

std::string where(const char* operation, std::string_view name) {
  std::string text = operation;
  text += ' ';
  text += name;
  return text;
}

}  // namespace

struct File::State {
  int fd = -1;
  std::string name;
  size_t position = 0;  // next unread byte in buffer
  size_t length = 0;    // bytes held in buffer
  std::array<uint8_t, kReadBufferSize> buffer;

  ~State() {
    if (fd >= 0) ::close(fd);
  }
};

struct FileAccess {
  // Opens the host file and checks what DOS forbids; the file is File's from
  // then on. Non-blocking while opening, so that a FIFO cannot hang the open.
  static DosError open(const std::string& path, int flags, bool need_write_right,
                       std::string_view dos_name, File& file) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) return to_dos_error(errno);
    std::unique_ptr<File::State> state(new File::State);
    state->fd = fd;
    state->name = dos_name;
    struct stat st;
    if (::fstat(fd, &st) != 0) return to_dos_error(errno);
    // Only plain files open as files: a directory, a device, a FIFO or a
    // socket (or a link to one) would hang or never end.
    if (!S_ISREG(st.st_mode)) return DosError::AccessDenied;
    if (need_write_right && (st.st_mode & S_IWUSR) == 0) return DosError::AccessDenied;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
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
  ssize_t got;
  do {
    got = ::read(s.fd, s.buffer.data(), s.buffer.size());
  } while (got < 0 && errno == EINTR);
  if (got < 0) program_end::runtime_error_stop(to_dos_error(errno), where("read", s.name));
  s.length = static_cast<size_t>(got);
  return got > 0;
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
    ::lseek(s.fd, -static_cast<off_t>(s.length - s.position), SEEK_CUR);
  }
  s.position = s.length = 0;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(s.fd, bytes.data() + done, bytes.size() - done);
    if (put > 0) {
      done += static_cast<size_t>(put);
    } else if (put == 0 || is_disk_full(errno)) {
      break;
    } else if (errno != EINTR) {
      program_end::runtime_error_stop(to_dos_error(errno), where(operation, s.name));
    }
  }
  return done;
}

void File::rewind() {
  State& s = open_state("seek");
  if (::lseek(s.fd, 0, SEEK_SET) < 0)
    program_end::runtime_error_stop(to_dos_error(errno), where("seek", s.name));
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
  const int fd = state_->fd;
  const std::string name = state_->name;
  state_->fd = -1;
  state_.reset();
  if (::close(fd) != 0 && errno != EINTR) {
    program_end::runtime_error_stop(to_dos_error(errno), where("close", name));
  }
}

// ---- Opening and creating ----

namespace {

DosError open_existing(std::string_view name, bool need_write_right, File& file) {
  HostName host;
  const DosError resolved = resolve(name, host);
  if (failed(resolved)) return resolved;
  if (!host.exists) return DosError::FileNotFound;
  return FileAccess::open(host.path(), O_RDONLY, need_write_right, name, file);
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
  HostName host;
  const DosError resolved = resolve(name, host, dos_names::Lookup::Create);
  if (failed(resolved)) return resolved;
  if (!dos_names::can_create(host.dos_name)) return DosError::AccessDenied;
  if (host.exists) {
    const DosError refused = check_replaceable(host.path(), host.name);
    if (failed(refused)) return refused;
  }
  ignore_file_size_signal();
  return FileAccess::open(host.path(), O_RDWR | O_CREAT | O_TRUNC, false, name, file);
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
  HostName host;
  const DosError resolved = resolve(name, host);
  if (failed(resolved)) return resolved;
  if (!host.exists) return DosError::FileNotFound;
  const DosError refused = check_replaceable(host.path(), host.name);
  if (failed(refused)) return refused;
  if (::unlink(host.path().c_str()) != 0) return to_dos_error(errno);
  return DosError::None;
}

DosError rename_status(std::string_view from, std::string_view to) {
  HostName source;
  DosError error = resolve(from, source);
  if (failed(error)) return error;
  if (!source.exists) return DosError::FileNotFound;
  HostName target;
  error = resolve(to, target);
  if (failed(error)) return error;
  if (target.exists || !dos_names::can_create(target.dos_name)) return DosError::AccessDenied;
  if (::rename(source.path().c_str(), target.path().c_str()) != 0) return to_dos_error(errno);
  return DosError::None;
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
  if (!failed(list_directory(parent, names))) {
    const auto it = std::find(names.begin(), names.end(), host_name);
    if (it != names.end()) return dos_names::short_names(names)[size_t(it - names.begin())];
  }
  return "_";
}

}  // namespace

std::string current_directory() {
  std::vector<char> buffer(256);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE)
      program_end::runtime_error_stop(to_dos_error(errno), "get current directory");
    buffer.resize(buffer.size() * 2);
  }
  const std::string host = buffer.data();
  std::string dos = "C:";
  std::string parent = "/";
  size_t start = 1;
  while (start < host.size()) {
    const size_t end = std::min(host.find('/', start), host.size());
    const std::string component = host.substr(start, end - start);
    dos += '\\';
    dos += dos_component(parent, component);
    parent = join(parent, component);
    start = end + 1;
  }
  if (dos.size() == 2) dos += '\\';
  return dos;
}

DosError try_change_directory(std::string_view path) {
  const dos_names::SplitName split = dos_names::split(path);
  std::vector<std::string> components = split.directories;
  if (!split.name.empty()) components.push_back(split.name);
  std::string directory;
  const DosError walked = walk_directories(split, components, directory);
  if (failed(walked)) return walked;
  if (directory.empty()) return DosError::None;  // "" or "C:" alone: nothing to change
  if (::chdir(directory.c_str()) != 0) {
    return errno == ENOENT ? DosError::PathNotFound : to_dos_error(errno);
  }
  return DosError::None;
}

void change_directory(std::string_view path) {
  const DosError error = try_change_directory(path);
  if (failed(error)) program_end::runtime_error_stop(error, where("chdir", path));
}

bool same_file(std::string_view a, std::string_view b) {
  HostName first;
  HostName second;
  if (failed(resolve(a, first)) || failed(resolve(b, second))) return false;
  if (!first.exists || !second.exists) return false;
  struct stat st_a;
  struct stat st_b;
  if (::stat(first.path().c_str(), &st_a) != 0 || ::stat(second.path().c_str(), &st_b) != 0) {
    return false;
  }
  return st_a.st_dev == st_b.st_dev && st_a.st_ino == st_b.st_ino;
}

// ---- Search ----

DosError Search::first_match(std::string_view pattern, uint8_t mask) {
  entries_.clear();
  next_ = 0;
  record_ = {};
  const dos_names::SplitName split = dos_names::split(pattern);
  std::string directory;
  const DosError walked = walk_directories(split, split.directories, directory);
  if (failed(walked)) return walked;
  if (split.name.empty()) return DosError::FileNotFound;

  std::vector<std::string> names;
  const DosError listed = list_directory(directory, names);
  if (failed(listed)) return listed == DosError::FileNotFound ? DosError::PathNotFound : listed;
  const std::vector<std::string> views = dos_names::short_names(names);

  // A plain name finds the entry that opening it would open, long host names
  // included; a pattern (or a plain name that finds nothing, as a longer name
  // cut to 8.3 does) is matched against the 8.3 views.
  std::vector<size_t> matches;
  if (!dos_names::has_wildcards(split.name)) {
    if (const auto index = dos_names::find_entry(names, split.name)) matches.push_back(*index);
  }
  if (matches.empty()) {
    for (size_t i = 0; i < views.size(); ++i) {
      if (dos_names::wildcard_match(split.name, views[i])) matches.push_back(i);
    }
  }
  for (size_t i : matches) {
    SearchRecord record = record_of(join(directory, names[i]), names[i], views[i]);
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
