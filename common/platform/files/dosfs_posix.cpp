// The host's side of the DOS file services on POSIX: the one file that calls
// the file system and reads errno.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/files/dos_attributes.h"
#include "platform/files/dosfs_host.h"

namespace platform::dosfs_host {
namespace {

namespace attributes = dos_attributes;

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
    case ENODEV:
      return DosError::DriveNotReady;
    default:
      return DosError::GeneralFailure;
  }
}

bool is_disk_full(int err) {
  return err == ENOSPC || err == EFBIG || err == EDQUOT;
}

bool is_hidden(std::string_view host_name) {
  return !host_name.empty() && host_name.front() == '.';
}

uint8_t attributes_of(const struct stat& st, std::string_view host_name) {
  uint8_t bits = S_ISDIR(st.st_mode)   ? attributes::kDirectory
                 : S_ISREG(st.st_mode) ? attributes::kArchive
                                       : attributes::kSystem;
  if ((st.st_mode & S_IWUSR) == 0 && bits != attributes::kSystem) bits |= attributes::kReadOnly;
  if (is_hidden(host_name)) bits |= attributes::kHidden;
  return bits;
}

// What attributes_of would give but read-only, from the type a listing
// reports; nothing for a link or a type the file system does not report.
std::optional<uint8_t> listed_kind(unsigned char type, std::string_view host_name) {
  uint8_t bits = 0;
  switch (type) {
    case DT_REG:
      bits = attributes::kArchive;
      break;
    case DT_DIR:
      bits = attributes::kDirectory;
      break;
    case DT_FIFO:
    case DT_CHR:
    case DT_BLK:
    case DT_SOCK:
      bits = attributes::kSystem;
      break;
    default:  // DT_LNK, DT_UNKNOWN
      return std::nullopt;
  }
  if (is_hidden(host_name)) bits |= attributes::kHidden;
  return bits;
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

int fd_of(Handle handle) {
  return static_cast<int>(handle);
}

// The POSIX host: the one file that calls the file system and reads errno.
class PosixHost final : public SlashPathHost {
 public:
  [[nodiscard]] DosError list_directory(const std::string& directory, Listing& listing) override;
  std::optional<Entry> entry(const std::string& path, std::string_view host_name) override;
  bool reaches_entry(const std::string& path) override;
  bool same_entry(const std::string& a, const std::string& b) override;
  bool names_open_file(const std::string& path, Handle handle) override;
  [[nodiscard]] DosError open(const std::string& path, Open mode, Handle& handle,
                              uint8_t& attributes) override;
  Transfer read(Handle handle, std::span<uint8_t> buffer) override;
  Transfer write(Handle handle, std::span<const uint8_t> bytes) override;
  [[nodiscard]] DosError seek(Handle handle, int64_t offset, bool from_start) override;
  [[nodiscard]] DosError flush(Handle handle) override;
  [[nodiscard]] DosError close(Handle handle) override;
  [[nodiscard]] DosError erase(const std::string& path) override;
  [[nodiscard]] DosError rename(const std::string& from, const std::string& to) override;
  [[nodiscard]] DosError replace(const std::string& from, const std::string& to) override;
  [[nodiscard]] DosError current_directory(Location& location) override;
  [[nodiscard]] DosError change_directory(const std::string& directory) override;
  bool is_device(const std::string& path) override;
  std::optional<dos_time::DosDateTime> modification_time(const std::string& path) override;
  [[nodiscard]] DosError set_modification_time(const std::string& path,
                                               dos_time::DosDateTime time) override;
};

}  // namespace

Host& real_host() {
  static PosixHost host;
  return host;
}

DosError PosixHost::list_directory(const std::string& directory, Listing& listing) {
  listing = {};
  DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return to_dos_error(errno);
  while (const dirent* found = ::readdir(dir)) {
    const std::string_view name = found->d_name;
    if (name == "." || name == "..") continue;
    listing.names.emplace_back(name);
    listing.kinds.push_back(listed_kind(found->d_type, name));
  }
  ::closedir(dir);
  return DosError::None;
}

std::optional<Entry> PosixHost::entry(const std::string& path, std::string_view host_name) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  const bool link = S_ISLNK(st.st_mode);
  if (link && ::stat(path.c_str(), &st) != 0) {
    // A broken link.
    return Entry{static_cast<uint8_t>(attributes::kSystem |
                                      (is_hidden(host_name) ? attributes::kHidden : 0)),
                 0, true};
  }
  return Entry{attributes_of(st, host_name),
               S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0, link};
}

bool PosixHost::reaches_entry(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

bool PosixHost::same_entry(const std::string& a, const std::string& b) {
  struct stat st_a;
  struct stat st_b;
  if (::stat(a.c_str(), &st_a) != 0 || ::stat(b.c_str(), &st_b) != 0) return false;
  return st_a.st_dev == st_b.st_dev && st_a.st_ino == st_b.st_ino;
}

bool PosixHost::names_open_file(const std::string& path, Handle handle) {
  struct stat named;
  struct stat opened;
  if (::stat(path.c_str(), &named) != 0 || ::fstat(fd_of(handle), &opened) != 0) return false;
  return named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

DosError PosixHost::open(const std::string& path, Open mode, Handle& handle, uint8_t& attributes) {
  int flags = O_RDONLY;
  if (mode != Open::Read) {
    ignore_file_size_signal();
    // Never through a link: the link itself fails with ELOOP.
    flags = O_RDWR | O_CREAT | O_NOFOLLOW | (mode == Open::Create ? O_TRUNC : O_EXCL);
  }
  // Non-blocking while opening, so that a FIFO cannot hang the open.
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) {
    if (mode != Open::Read && errno == ELOOP) return DosError::AccessDenied;
    return to_dos_error(errno);
  }
  struct stat st;
  DosError refused = DosError::None;
  if (::fstat(fd, &st) != 0) {
    refused = to_dos_error(errno);
  } else if (!S_ISREG(st.st_mode)) {
    // Only plain files open as files: a directory, a device, a FIFO or a
    // socket (or a link to one) would hang or never end.
    refused = DosError::AccessDenied;
  }
  if (failed(refused)) {
    ::close(fd);
    return refused;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  handle = fd;
  attributes = attributes_of(st, {});
  return DosError::None;
}

Transfer PosixHost::read(Handle handle, std::span<uint8_t> buffer) {
  ssize_t got;
  do {
    got = ::read(fd_of(handle), buffer.data(), buffer.size());
  } while (got < 0 && errno == EINTR);
  if (got < 0) return {0, to_dos_error(errno), false};
  return {static_cast<size_t>(got), DosError::None, false};
}

Transfer PosixHost::write(Handle handle, std::span<const uint8_t> bytes) {
  Transfer done;
  while (done.count < bytes.size()) {
    const ssize_t put =
        ::write(fd_of(handle), bytes.data() + done.count, bytes.size() - done.count);
    if (put > 0) {
      done.count += static_cast<size_t>(put);
    } else if (put == 0 || is_disk_full(errno)) {
      done.disk_full = true;
      break;
    } else if (errno != EINTR) {
      done.error = to_dos_error(errno);
      break;
    }
  }
  return done;
}

DosError PosixHost::seek(Handle handle, int64_t offset, bool from_start) {
  if (::lseek(fd_of(handle), static_cast<off_t>(offset), from_start ? SEEK_SET : SEEK_CUR) < 0) {
    return to_dos_error(errno);
  }
  return DosError::None;
}

DosError PosixHost::flush(Handle handle) {
  int done;
  do {
    done = ::fsync(fd_of(handle));
  } while (done != 0 && errno == EINTR);
  return done == 0 ? DosError::None : to_dos_error(errno);
}

DosError PosixHost::close(Handle handle) {
  // After EINTR the descriptor is closed all the same on Linux.
  if (::close(fd_of(handle)) != 0 && errno != EINTR) return to_dos_error(errno);
  return DosError::None;
}

DosError PosixHost::erase(const std::string& path) {
  return ::unlink(path.c_str()) == 0 ? DosError::None : to_dos_error(errno);
}

DosError PosixHost::rename(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? DosError::None : to_dos_error(errno);
}

DosError PosixHost::replace(const std::string& from, const std::string& to) {
  // POSIX rename replaces `to` atomically.
  return rename(from, to);
}

DosError PosixHost::current_directory(Location& location) {
  std::vector<char> buffer(256);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return to_dos_error(errno);
    buffer.resize(buffer.size() * 2);
  }
  const std::string_view path = buffer.data();
  location = {'C', {}};
  size_t start = 1;
  while (start < path.size()) {
    const size_t end = std::min(path.find('/', start), path.size());
    location.components.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return DosError::None;
}

DosError PosixHost::change_directory(const std::string& directory) {
  if (::chdir(directory.c_str()) == 0) return DosError::None;
  return errno == ENOENT ? DosError::PathNotFound : to_dos_error(errno);
}

bool PosixHost::is_device(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

std::optional<dos_time::DosDateTime> PosixHost::modification_time(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  struct tm local {};
  if (::localtime_r(&st.st_mtime, &local) == nullptr) return std::nullopt;
  return dos_time::from_fields({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                local.tm_hour, local.tm_min, local.tm_sec});
}

DosError PosixHost::set_modification_time(const std::string& path, dos_time::DosDateTime time) {
  const auto fields = dos_time::to_fields(time);
  if (!fields) return DosError::GeneralFailure;
  struct tm local {};
  local.tm_year = fields->year - 1900;
  local.tm_mon = fields->month - 1;
  local.tm_mday = fields->day;
  local.tm_hour = fields->hour;
  local.tm_min = fields->minute;
  local.tm_sec = fields->second;
  local.tm_isdst = -1;  // as the local rules have it on that day
  const time_t when = ::mktime(&local);
  if (when == static_cast<time_t>(-1)) return DosError::GeneralFailure;
  // The access time stays as it is.
  const struct timespec times[2] = {{0, UTIME_OMIT}, {when, 0}};
  return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0 ? DosError::None : to_dos_error(errno);
}

}  // namespace platform::dosfs_host
