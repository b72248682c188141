// Fault injection for the fault tests. Preloaded into a program
// (LD_PRELOAD), it counts the host calls that read, write, flush (fsync),
// close, rename or remove a file, and makes one of them fail with a chosen
// errno, or raises a signal just before it. Calls on anything but a regular
// file (the terminal, a pipe) are not counted.
//
// VORN_FAIL_AT      the number of the call that fails (1 = the first); 0 or
//                   unset: none fails, the calls are only counted
// VORN_FAIL_STICKY  1: that call and every counted call after it fail, as on
//                   a disk that stays full
// VORN_FAIL_ERRNO   the errno it fails with (default EIO)
// VORN_FAIL_SIGNAL  a signal raised before the call instead; the call itself
//                   then goes on if the signal does not end the program
// VORN_FAIL_KINDS   the kinds counted, comma-separated from read, write,
//                   fsync, close, rename, unlink (default all)
// VORN_FAIL_NAME    only calls on files of this name (the last component of
//                   the host path, any case) are counted
// VORN_FAIL_OFFSET  a byte offset: instead of the Nth call, every write to the
//                   named file that would store that byte fails; with ENOSPC
//                   it stores the bytes before it and comes back short, as a
//                   disk that fills there does; with another errno it stores
//                   nothing. The same byte fails however the writes are cut.
// VORN_FAIL_READ_CAP  reads of the named file bring at most this many bytes, so
//                   that the Nth read comes at a known place in the file
// VORN_FAIL_COUNT   a file that receives the number of calls counted, at exit
// VORN_FAIL_OTHER_FS  a directory taken for another file system: a rename
//                   from it (or a directory below it) to any other directory,
//                   or back, fails with EXDEV, unless it is the call chosen
//                   above to fail otherwise
//
// No sanitizer runtime and nothing of the project: it is loaded into the
// programs of every build.
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct Settings {
  long fail_at = 0;
  bool sticky = false;
  int error = EIO;
  int signal_number = 0;
  const char* kinds = nullptr;
  const char* name = nullptr;
  const char* count_path = nullptr;
  long long offset = -1;
  long read_cap = 0;
  char other_fs[PATH_MAX] = "";  // resolved; empty when unset
};

const Settings& settings() {
  static const Settings loaded = [] {
    Settings s;
    if (const char* v = std::getenv("VORN_FAIL_AT")) s.fail_at = std::atol(v);
    if (const char* v = std::getenv("VORN_FAIL_ERRNO")) s.error = std::atoi(v);
    if (const char* v = std::getenv("VORN_FAIL_STICKY")) s.sticky = std::atoi(v) == 1;
    if (const char* v = std::getenv("VORN_FAIL_SIGNAL")) s.signal_number = std::atoi(v);
    s.kinds = std::getenv("VORN_FAIL_KINDS");
    s.name = std::getenv("VORN_FAIL_NAME");
    s.count_path = std::getenv("VORN_FAIL_COUNT");
    if (const char* v = std::getenv("VORN_FAIL_OFFSET")) s.offset = std::atoll(v);
    if (const char* v = std::getenv("VORN_FAIL_READ_CAP")) s.read_cap = std::atol(v);
    if (const char* v = std::getenv("VORN_FAIL_OTHER_FS")) {
      if (realpath(v, s.other_fs) == nullptr) s.other_fs[0] = '\0';
    }
    return s;
  }();
  return loaded;
}

std::atomic<long> g_calls{0};

bool kind_counted(const char* kind) {
  const char* kinds = settings().kinds;
  if (kinds == nullptr) return true;
  const size_t length = std::strlen(kind);
  for (const char* p = kinds; (p = std::strstr(p, kind)) != nullptr; p += length) {
    const bool starts = p == kinds || p[-1] == ',';
    const bool ends = p[length] == '\0' || p[length] == ',';
    if (starts && ends) return true;
  }
  return false;
}

bool name_counted(const char* path) {
  const char* wanted = settings().name;
  if (wanted == nullptr) return true;
  const char* slash = std::strrchr(path, '/');
  return strcasecmp(slash != nullptr ? slash + 1 : path, wanted) == 0;
}

bool fd_counted(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (settings().name == nullptr) return true;
  // The last file asked about, so that a run of writes reads its name once.
  static dev_t last_device = 0;
  static ino_t last_inode = 0;
  static bool last_counted = false;
  if (st.st_dev == last_device && st.st_ino == last_inode) return last_counted;
  last_device = st.st_dev;
  last_inode = st.st_ino;
  last_counted = false;
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char path[4096];
  const ssize_t n = readlink(link, path, sizeof path - 1);
  if (n <= 0) return false;
  path[n] = '\0';
  last_counted = name_counted(path);
  return last_counted;
}

// Whether the directory of `path` is the other file system or lies below it.
bool on_other_fs(const char* path) {
  const char* other = settings().other_fs;
  char directory[PATH_MAX];
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) {
    std::strcpy(directory, ".");
  } else {
    const size_t length = slash == path ? 1 : static_cast<size_t>(slash - path);
    if (length >= sizeof directory) return false;
    std::memcpy(directory, path, length);
    directory[length] = '\0';
  }
  char real[PATH_MAX];
  if (realpath(directory, real) == nullptr) return false;
  const size_t length = std::strlen(other);
  return std::strncmp(real, other, length) == 0 && (real[length] == '\0' || real[length] == '/');
}

// Counts the call; true when it is the one to fail. A signal is raised here.
bool strikes(const char* kind, bool counted) {
  if (!counted || !kind_counted(kind)) return false;
  const long number = ++g_calls;
  const Settings& s = settings();
  if (s.fail_at == 0 || number < s.fail_at || (number > s.fail_at && !s.sticky)) return false;
  if (s.signal_number != 0) {
    raise(s.signal_number);
    return false;
  }
  return true;
}

template <typename Function>
Function next(const char* symbol) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, symbol));
}

// The count is written with the calls below it, which are not counted.
__attribute__((destructor)) void write_count() {
  const char* path = settings().count_path;
  if (path == nullptr) return;
  static auto real_open = next<int (*)(const char*, int, ...)>("open");
  static auto real_write = next<ssize_t (*)(int, const void*, size_t)>("write");
  static auto real_close = next<int (*)(int)>("close");
  const int fd = real_open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  char text[32];
  const int length = std::snprintf(text, sizeof text, "%ld\n", g_calls.load());
  real_write(fd, text, static_cast<size_t>(length));
  real_close(fd);
}

}  // namespace

extern "C" {

ssize_t read(int fd, void* buffer, size_t count) {
  static auto real = next<ssize_t (*)(int, void*, size_t)>("read");
  const bool counted = fd_counted(fd);
  if (strikes("read", counted)) {
    errno = settings().error;
    return -1;
  }
  const size_t cap = static_cast<size_t>(settings().read_cap);
  if (counted && cap > 0 && count > cap) count = cap;
  return real(fd, buffer, count);
}

ssize_t write(int fd, const void* buffer, size_t count) {
  static auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
  const bool counted = fd_counted(fd);
  const long long bad = settings().offset;
  if (bad >= 0 && counted && kind_counted("write")) {
    const off_t at = lseek(fd, 0, SEEK_CUR);
    if (at >= 0 && at <= bad && bad < at + static_cast<long long>(count)) {
      if (settings().error == ENOSPC && bad > at)
        return real(fd, buffer, static_cast<size_t>(bad - at));
      errno = settings().error;
      return -1;
    }
    return real(fd, buffer, count);
  }
  if (strikes("write", counted)) {
    errno = settings().error;
    return -1;
  }
  return real(fd, buffer, count);
}

ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
  static auto real = next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  if (strikes("write", fd_counted(fd))) {
    errno = settings().error;
    return -1;
  }
  return real(fd, buffer, count, offset);
}

int fsync(int fd) {
  static auto real = next<int (*)(int)>("fsync");
  if (strikes("fsync", fd_counted(fd))) {
    errno = settings().error;
    return -1;
  }
  return real(fd);
}

// A failed close still closes the descriptor, as the kernel's does.
int close(int fd) {
  static auto real = next<int (*)(int)>("close");
  if (strikes("close", fd_counted(fd))) {
    real(fd);
    errno = settings().error;
    return -1;
  }
  return real(fd);
}

int rename(const char* from, const char* to) {
  static auto real = next<int (*)(const char*, const char*)>("rename");
  if (strikes("rename", name_counted(from) || name_counted(to))) {
    errno = settings().error;
    return -1;
  }
  if (settings().other_fs[0] != '\0' && on_other_fs(from) != on_other_fs(to)) {
    errno = EXDEV;
    return -1;
  }
  return real(from, to);
}

int unlink(const char* path) {
  static auto real = next<int (*)(const char*)>("unlink");
  if (strikes("unlink", name_counted(path))) {
    errno = settings().error;
    return -1;
  }
  return real(path);
}

}  // extern "C"
