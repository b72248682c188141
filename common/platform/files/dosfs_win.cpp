// The host's side of the DOS file services on Win32: the one file that calls
// the Windows file system and reads GetLastError. Paths are UTF-8 here and
// UTF-16 for the host's wide-character calls.
#include <windows.h>

#include <algorithm>
#include <limits>

#include "platform/files/dos_attributes.h"
#include "platform/files/dosfs_host.h"

namespace platform::dosfs_host {
namespace {

namespace attributes = dos_attributes;

// The one place where host error codes become DOS codes. Wine gives some
// failures other codes than Windows (a rename onto an existing file 183, an
// erase of an open file 32); both land on the code DOS gives.
DosError to_dos_error(DWORD err) {
  switch (err) {
    case ERROR_SUCCESS:
      return DosError::None;
    case ERROR_FILE_NOT_FOUND:
      return DosError::FileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return DosError::PathNotFound;
    case ERROR_TOO_MANY_OPEN_FILES:
      return DosError::TooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
    case ERROR_DIR_NOT_EMPTY:
    case ERROR_CURRENT_DIRECTORY:
    case ERROR_DELETE_PENDING:
      return DosError::AccessDenied;
    case ERROR_INVALID_HANDLE:
      return DosError::InvalidHandle;
    case ERROR_NOT_SAME_DEVICE:
      return DosError::NotSameDrive;
    case ERROR_NO_MORE_FILES:
      return DosError::NoMoreFiles;
    case ERROR_READ_FAULT:
      return DosError::ReadFault;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_WRITE_FAULT:
      return DosError::WriteFault;
    case ERROR_WRITE_PROTECT:
      return DosError::WriteProtected;
    case ERROR_NOT_READY:
    case ERROR_CRC:
    case ERROR_IO_DEVICE:
    case ERROR_DEV_NOT_EXIST:
      return DosError::DriveNotReady;
    default:
      return DosError::GeneralFailure;
  }
}

DosError last_error() {
  return to_dos_error(::GetLastError());
}

bool is_disk_full(DWORD err) {
  return err == ERROR_DISK_FULL || err == ERROR_HANDLE_DISK_FULL;
}

// The long form of a path: "\\?\C:\dir\name", "\\?\UNC\server\share\name".
// The wide calls take a path in it beyond MAX_PATH (260 characters) also
// where the system's long-path policy is off.
constexpr std::wstring_view kLongPrefix = L"\\\\?\\";
constexpr std::wstring_view kLongNetworkPrefix = L"\\\\?\\UNC\\";

bool is_wide_separator(wchar_t c) {
  return c == L'\\' || c == L'/';
}

// "C:\..." or "C:/...", "\..." (the root of the current drive) or a network
// path; not "C:name", which lies in the current directory of drive C.
bool is_absolute(std::wstring_view path) {
  if (path.size() >= 3 && path[1] == L':' && is_wide_separator(path[2])) return true;
  return !path.empty() && is_wide_separator(path.front());
}

// An absolute path in the long form. The host takes that form as it stands,
// while it makes every other path whole before its calls (separators, "." and
// "..", trailing dots and blanks, device names), so the path is made whole
// first by the call the host uses for it, which takes and gives long paths.
// A device (\\.\NUL) stays as the host names it.
std::wstring long_form(const std::wstring& path) {
  const DWORD size = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  std::wstring full(size, L'\0');
  const DWORD length = size == 0 ? 0 : ::GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return path;
  full.resize(length);
  if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\') {
    return std::wstring(kLongPrefix) + full;
  }
  if (full.size() > 2 && full.starts_with(L"\\\\") && full[2] != L'?' && full[2] != L'.') {
    return std::wstring(kLongNetworkPrefix) + full.substr(2);
  }
  return full;
}

// A path in the long form with a drive letter as the host shows it
// otherwise: "\\?\C:\dir" as "C:\dir".
std::wstring_view without_long_prefix(std::wstring_view path) {
  const std::wstring_view rest = path.substr(std::min(path.size(), kLongPrefix.size()));
  return path.starts_with(kLongPrefix) && rest.size() >= 2 && rest[1] == L':' ? rest : path;
}

// UTF-8 as UTF-16; a malformed sequence becomes U+FFFD, which names nothing
// the DOS layer made. An absolute path comes in the long form.
std::wstring wide(std::string_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring out(static_cast<size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, out.data(), length);
  return is_absolute(out) ? long_form(out) : out;
}

// UTF-16 as UTF-8, a path in the long form as the host shows it otherwise.
// With `strict`, a lone surrogate gives nothing; otherwise it becomes U+FFFD.
std::optional<std::string> narrow(std::wstring_view text, bool strict) {
  if (text.starts_with(kLongNetworkPrefix)) {
    // "\\?\UNC\server\share" as "\\server\share"
    auto shown = narrow(text.substr(kLongNetworkPrefix.size()), strict);
    if (shown) shown->insert(0, "\\\\");
    return shown;
  }
  text = without_long_prefix(text);
  if (text.empty()) return std::string();
  const DWORD flags = strict ? WC_ERR_INVALID_CHARS : 0;
  const int size = static_cast<int>(text.size());
  const int length =
      ::WideCharToMultiByte(CP_UTF8, flags, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return std::nullopt;
  std::string out(static_cast<size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, flags, text.data(), size, out.data(), length, nullptr, nullptr);
  return out;
}

char upper_letter(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool is_path_separator(char c) {
  return c == '\\' || c == '/';
}

// The last component of a path: after its last separator or drive colon.
std::string_view last_component(std::string_view path) {
  const size_t cut = path.find_last_of("\\/:");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

// Names compared as the host compares them, without regard to case.
bool same_name(std::wstring_view a, std::wstring_view b) {
  return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

bool is_hidden(std::string_view host_name) {
  return !host_name.empty() && host_name.front() == '.';
}

uint8_t attributes_of(DWORD host, std::string_view host_name) {
  uint8_t bits = (host & FILE_ATTRIBUTE_DIRECTORY) ? attributes::kDirectory
                 : (host & FILE_ATTRIBUTE_DEVICE)  ? attributes::kSystem
                                                   : attributes::kArchive;
  if ((host & FILE_ATTRIBUTE_READONLY) && bits != attributes::kSystem) {
    bits |= attributes::kReadOnly;
  }
  if ((host & FILE_ATTRIBUTE_HIDDEN) || is_hidden(host_name)) bits |= attributes::kHidden;
  if (host & FILE_ATTRIBUTE_SYSTEM) bits |= attributes::kSystem;
  return bits;
}

uint64_t size_of(DWORD high, DWORD low) {
  return (static_cast<uint64_t>(high) << 32) | low;
}

// A handle for asking about an entry (a directory too), links followed.
HANDLE open_for_query(const std::wstring& path) {
  return ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool query(const std::wstring& path, BY_HANDLE_FILE_INFORMATION& info) {
  const HANDLE handle = open_for_query(path);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool ok = ::GetFileInformationByHandle(handle, &info) != 0;
  ::CloseHandle(handle);
  return ok;
}

// The entry that the last component of `path` names exactly, in its own
// spelling as the directory lists it. The host also takes another case, a
// file system short name (REPORT~1.TXT), wildcards, and trailing dots and
// blanks; none of those counts here, so that DOS names are matched by the
// layer above alone, as on every host, and the names it goes on with are the
// host's own spellings.
std::optional<WIN32_FIND_DATAW> find_exact(const std::wstring& path, std::string_view component) {
  WIN32_FIND_DATAW found;
  const HANDLE search =
      ::FindFirstFileExW(path.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return std::nullopt;
  ::FindClose(search);
  if (std::wstring_view(found.cFileName) != wide(component)) return std::nullopt;
  return found;
}

// A string the host writes into a buffer: `get(size, buffer)` gives the
// length written, or the size needed when the buffer is too small, or 0 on a
// failure.
template <typename Get>
std::optional<std::wstring> host_string(Get get) {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = get(static_cast<DWORD>(buffer.size()), buffer.data());
    if (length == 0) return std::nullopt;
    const bool fits = length < buffer.size();
    buffer.resize(length);
    if (fits) return buffer;
  }
}

// The drive letter of a path made absolute, or 0 for a network path.
char drive_of(const std::wstring& path) {
  const auto full = host_string([&](DWORD size, wchar_t* buffer) {
    return ::GetFullPathNameW(path.c_str(), size, buffer, nullptr);
  });
  if (!full) return 0;
  const std::wstring_view shown = without_long_prefix(*full);
  if (shown.size() < 2 || shown[1] != L':' || shown[0] > 0x7F) return 0;
  return upper_letter(static_cast<char>(shown[0]));
}

HANDLE handle_of(Handle handle) {
  return reinterpret_cast<HANDLE>(handle);
}

wchar_t upper_ascii(wchar_t c) {
  return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}

// Whether the last component of `path` is a name Windows keeps for a device
// in every directory: CON, PRN, AUX, NUL, CONIN$, CONOUT$, and COM and LPT
// with a digit or a superscript one, two or three, in any case, with any
// extension, blanks before it ignored ("nul .txt", "COM².TXT").
bool is_device_name(std::string_view path) {
  const std::wstring component = wide(last_component(path));
  std::wstring_view base = std::wstring_view(component).substr(0, component.find(L'.'));
  while (!base.empty() && base.back() == L' ') base.remove_suffix(1);
  std::wstring upper(base);
  for (wchar_t& c : upper) c = upper_ascii(c);
  for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"}) {
    if (upper == device) return true;
  }
  if (upper.size() != 4 || (upper.substr(0, 3) != L"COM" && upper.substr(0, 3) != L"LPT")) {
    return false;
  }
  return std::wstring_view(L"0123456789\u00B9\u00B2\u00B3").find(upper[3]) !=
         std::wstring_view::npos;
}

// The Win32 host.
class WinHost final : public Host {
 public:
  [[nodiscard]] DosError start_directory(char drive, bool rooted, std::string& directory) override;
  std::string join(std::string_view directory, std::string_view name) override;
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
  static WinHost host;
  return host;
}

DosError WinHost::start_directory(char drive, bool rooted, std::string& directory) {
  if (drive == 0) {
    // The root of the current drive, or the current directory.
    directory.assign(rooted ? 1 : 0, '\\');
    return DosError::None;
  }
  const char letter = upper_letter(drive);
  if (letter < 'A' || letter > 'Z') return DosError::PathNotFound;
  if ((::GetLogicalDrives() & (1u << (letter - 'A'))) == 0) return DosError::PathNotFound;
  // "D:" alone is the current directory of drive D.
  directory = {letter, ':'};
  if (rooted) directory += '\\';
  return DosError::None;
}

std::string WinHost::join(std::string_view directory, std::string_view name) {
  std::string path(directory);
  if (!path.empty() && !is_path_separator(path.back()) && path.back() != ':') path += '\\';
  path += name;
  return path;
}

DosError WinHost::list_directory(const std::string& directory, Listing& listing) {
  listing = {};
  const std::wstring pattern = wide(join(directory, "*"));
  WIN32_FIND_DATAW found;
  const HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                           FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) {
    // A root holds no "." and "..", so an empty one finds nothing at all.
    const DWORD err = ::GetLastError();
    return err == ERROR_FILE_NOT_FOUND ? DosError::None : to_dos_error(err);
  }
  do {
    const std::wstring_view name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    // A name holding half a surrogate pair has no UTF-8 spelling; DOS cannot
    // name it, so it is left out.
    auto utf8 = narrow(name, true);
    if (!utf8) continue;
    // The search data are the entry's own, as entry() reads them, unless the
    // entry is a link, which entry() follows.
    const DWORD host_attributes = found.dwFileAttributes;
    listing.kinds.push_back(
        (host_attributes & FILE_ATTRIBUTE_REPARSE_POINT)
            ? std::nullopt
            : std::optional<uint8_t>(static_cast<uint8_t>(attributes_of(host_attributes, *utf8) &
                                                          ~attributes::kReadOnly)));
    listing.names.push_back(std::move(*utf8));
  } while (::FindNextFileW(search, &found));
  const DWORD err = ::GetLastError();
  ::FindClose(search);
  return err == ERROR_NO_MORE_FILES ? DosError::None : to_dos_error(err);
}

std::optional<Entry> WinHost::entry(const std::string& path, std::string_view host_name) {
  const std::wstring wide_path = wide(path.empty() ? "." : path);
  const std::string_view component = last_component(path);
  DWORD host_attributes = 0;
  uint64_t size = 0;
  if (component.empty() || component == "." || component == "..") {
    // A root, a drive's current directory, or a step up: no search finds them.
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExW(wide_path.c_str(), GetFileExInfoStandard, &data)) {
      return std::nullopt;
    }
    host_attributes = data.dwFileAttributes;
  } else {
    const auto found = find_exact(wide_path, component);
    if (!found) return std::nullopt;
    host_attributes = found->dwFileAttributes;
    size = size_of(found->nFileSizeHigh, found->nFileSizeLow);
  }
  const bool link = (host_attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  if (link) {
    // A link: what it leads to counts; a broken one is a system entry.
    BY_HANDLE_FILE_INFORMATION target;
    if (!query(wide_path, target)) {
      return Entry{static_cast<uint8_t>(attributes::kSystem |
                                        (is_hidden(host_name) ? attributes::kHidden : 0)),
                   0, true};
    }
    host_attributes = target.dwFileAttributes;
    size = size_of(target.nFileSizeHigh, target.nFileSizeLow);
  }
  const uint8_t bits = attributes_of(host_attributes, host_name);
  return Entry{bits, (bits & attributes::kArchive) != 0 ? size : 0, link};
}

bool WinHost::reaches_entry(const std::string& path) {
  return ::GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool WinHost::same_entry(const std::string& a, const std::string& b) {
  BY_HANDLE_FILE_INFORMATION info_a;
  BY_HANDLE_FILE_INFORMATION info_b;
  if (!query(wide(a), info_a) || !query(wide(b), info_b)) return false;
  return info_a.dwVolumeSerialNumber == info_b.dwVolumeSerialNumber &&
         info_a.nFileIndexHigh == info_b.nFileIndexHigh &&
         info_a.nFileIndexLow == info_b.nFileIndexLow;
}

bool WinHost::names_open_file(const std::string& path, Handle handle) {
  // A file erased while open stays under its name until its last handle
  // closes (delete pending), but opens no more: gone, as on POSIX.
  FILE_STANDARD_INFO standard;
  if (!::GetFileInformationByHandleEx(handle_of(handle), FileStandardInfo, &standard,
                                      sizeof standard) ||
      standard.DeletePending) {
    return false;
  }
  BY_HANDLE_FILE_INFORMATION named;
  BY_HANDLE_FILE_INFORMATION opened;
  if (!query(wide(path), named) || !::GetFileInformationByHandle(handle_of(handle), &opened)) {
    return false;
  }
  // Wine tells no volume (0) for a handle whose file has been renamed since
  // it was opened; the file index still tells the file.
  const bool same_volume =
      opened.dwVolumeSerialNumber == 0 || named.dwVolumeSerialNumber == opened.dwVolumeSerialNumber;
  return same_volume && named.nFileIndexHigh == opened.nFileIndexHigh &&
         named.nFileIndexLow == opened.nFileIndexLow;
}

DosError WinHost::open(const std::string& path, Open mode, Handle& handle, uint8_t& attributes) {
  const std::wstring wide_path = wide(path);
  if (mode != Open::Read) {
    if (is_device_name(path)) return DosError::AccessDenied;
    // A name that the host takes for another entry's short name would replace
    // that entry: refused, as replacing a file under a name DOS does not show.
    WIN32_FIND_DATAW found;
    const HANDLE search = ::FindFirstFileExW(wide_path.c_str(), FindExInfoBasic, &found,
                                             FindExSearchNameMatch, nullptr, 0);
    if (search != INVALID_HANDLE_VALUE) {
      ::FindClose(search);
      if (!same_name(found.cFileName, wide(last_component(path)))) return DosError::AccessDenied;
    }
  }
  // Shared as POSIX files are: others may read, write, rename or erase.
  constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  // A file to write is opened as the entry itself, a reparse point too, and
  // truncated only once it is known to be a plain file: nothing is ever
  // written through a link.
  const HANDLE file =
      mode == Open::Read
          ? ::CreateFileW(wide_path.c_str(), GENERIC_READ, kShare, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr)
          : ::CreateFileW(wide_path.c_str(), GENERIC_READ | GENERIC_WRITE, kShare, nullptr,
                          mode == Open::Create ? OPEN_ALWAYS : CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return last_error();
  // Only plain files open as files: a device (CON, NUL, COM1) or a pipe
  // would wait or never end. A directory does not open without backup
  // semantics at all.
  BY_HANDLE_FILE_INFORMATION info;
  DosError refused = DosError::None;
  if (::GetFileType(file) != FILE_TYPE_DISK) {
    refused = DosError::AccessDenied;
  } else if (!::GetFileInformationByHandle(file, &info)) {
    refused = last_error();
  } else if (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) {
    refused = DosError::AccessDenied;
  } else if (mode == Open::Create && !::SetEndOfFile(file)) {
    refused = last_error();
  }
  if (failed(refused)) {
    ::CloseHandle(file);
    return refused;
  }
  handle = reinterpret_cast<Handle>(file);
  attributes = attributes_of(info.dwFileAttributes, {});
  return DosError::None;
}

Transfer WinHost::read(Handle handle, std::span<uint8_t> buffer) {
  const DWORD wanted =
      static_cast<DWORD>(std::min<size_t>(buffer.size(), std::numeric_limits<DWORD>::max()));
  DWORD got = 0;
  if (!::ReadFile(handle_of(handle), buffer.data(), wanted, &got, nullptr)) {
    const DWORD err = ::GetLastError();
    if (err == ERROR_HANDLE_EOF || err == ERROR_BROKEN_PIPE) return {0, DosError::None, false};
    return {0, to_dos_error(err), false};
  }
  return {got, DosError::None, false};
}

Transfer WinHost::write(Handle handle, std::span<const uint8_t> bytes) {
  constexpr size_t kLargestWrite = size_t{1} << 30;
  Transfer done;
  while (done.count < bytes.size()) {
    const DWORD wanted = static_cast<DWORD>(std::min(bytes.size() - done.count, kLargestWrite));
    DWORD put = 0;
    if (::WriteFile(handle_of(handle), bytes.data() + done.count, wanted, &put, nullptr)) {
      done.count += put;
      if (put == 0) {
        done.disk_full = true;
        break;
      }
      continue;
    }
    const DWORD err = ::GetLastError();
    // A full disk leaves the bytes written so far; a short count, no failure.
    if (is_disk_full(err)) {
      done.disk_full = true;
    } else {
      done.error = to_dos_error(err);
    }
    break;
  }
  return done;
}

DosError WinHost::seek(Handle handle, int64_t offset, bool from_start) {
  LARGE_INTEGER distance;
  distance.QuadPart = offset;
  if (!::SetFilePointerEx(handle_of(handle), distance, nullptr,
                          from_start ? FILE_BEGIN : FILE_CURRENT)) {
    return last_error();
  }
  return DosError::None;
}

DosError WinHost::flush(Handle handle) {
  return ::FlushFileBuffers(handle_of(handle)) ? DosError::None : last_error();
}

DosError WinHost::close(Handle handle) {
  return ::CloseHandle(handle_of(handle)) ? DosError::None : last_error();
}

DosError WinHost::erase(const std::string& path) {
  return ::DeleteFileW(wide(path).c_str()) ? DosError::None : last_error();
}

namespace {

// MoveFileExW within one drive: Windows refuses another volume itself, and
// two drive letters on one volume (Wine's C: and Z:) are refused here, so
// that a move between drives is always the DOS layer's own. Never copying.
DosError move_file(const std::string& from, const std::string& to, DWORD flags) {
  if (is_device_name(to)) return DosError::AccessDenied;
  const std::wstring wide_from = wide(from);
  const std::wstring wide_to = wide(to);
  if (drive_of(wide_from) != drive_of(wide_to)) return DosError::NotSameDrive;
  return ::MoveFileExW(wide_from.c_str(), wide_to.c_str(), flags) ? DosError::None : last_error();
}

}  // namespace

DosError WinHost::rename(const std::string& from, const std::string& to) {
  // An existing new name fails.
  return move_file(from, to, 0);
}

DosError WinHost::replace(const std::string& from, const std::string& to) {
  return move_file(from, to, MOVEFILE_REPLACE_EXISTING);
}

DosError WinHost::current_directory(Location& location) {
  const auto current =
      host_string([](DWORD size, wchar_t* buffer) { return ::GetCurrentDirectoryW(size, buffer); });
  if (!current) return last_error();
  // Untranslatable halves of surrogate pairs show as U+FFFD: the name is
  // shown, not opened.
  const std::string path = narrow(*current, false).value_or(std::string());
  // DOS knows drive letters only; a network path (\\server\share) has none.
  if (path.size() < 2 || path[1] != ':') return DosError::PathNotFound;
  location = {upper_letter(path[0]), {}};
  size_t start = 2;
  while (start < path.size()) {
    if (is_path_separator(path[start])) {
      ++start;
      continue;
    }
    const size_t end = std::min(path.find_first_of("\\/", start), path.size());
    location.components.push_back(path.substr(start, end - start));
    start = end;
  }
  return DosError::None;
}

DosError WinHost::change_directory(const std::string& directory) {
  if (::SetCurrentDirectoryW(wide(directory).c_str())) return DosError::None;
  const DWORD err = ::GetLastError();
  return err == ERROR_FILE_NOT_FOUND ? DosError::PathNotFound : to_dos_error(err);
}

bool WinHost::is_device(const std::string& path) {
  if (is_device_name(path)) return true;
  const DWORD host_attributes = ::GetFileAttributesW(wide(path).c_str());
  return host_attributes != INVALID_FILE_ATTRIBUTES && (host_attributes & FILE_ATTRIBUTE_DEVICE);
}

std::optional<dos_time::DosDateTime> WinHost::modification_time(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!::GetFileAttributesExW(wide(path).c_str(), GetFileExInfoStandard, &data)) {
    return std::nullopt;
  }
  // The offset in force at the file's date, as setting a time applies it:
  // FileTimeToLocalFileTime would apply today's, an hour off for a file
  // dated in the other season.
  SYSTEMTIME universal;
  SYSTEMTIME fields;
  if (!::FileTimeToSystemTime(&data.ftLastWriteTime, &universal) ||
      !::SystemTimeToTzSpecificLocalTime(nullptr, &universal, &fields)) {
    return std::nullopt;
  }
  return dos_time::from_fields(
      {fields.wYear, fields.wMonth, fields.wDay, fields.wHour, fields.wMinute, fields.wSecond});
}

DosError WinHost::set_modification_time(const std::string& path, dos_time::DosDateTime time) {
  const auto fields = dos_time::to_fields(time);
  if (!fields) return DosError::GeneralFailure;
  SYSTEMTIME local{};
  local.wYear = static_cast<WORD>(fields->year);
  local.wMonth = static_cast<WORD>(fields->month);
  local.wDay = static_cast<WORD>(fields->day);
  local.wHour = static_cast<WORD>(fields->hour);
  local.wMinute = static_cast<WORD>(fields->minute);
  local.wSecond = static_cast<WORD>(fields->second);
  SYSTEMTIME universal;
  FILETIME when;
  if (!::TzSpecificLocalTimeToSystemTime(nullptr, &local, &universal) ||
      !::SystemTimeToFileTime(&universal, &when)) {
    return last_error();
  }
  // Attributes may be written to a read-only file; its contents stay shut.
  const HANDLE file = ::CreateFileW(wide(path).c_str(), FILE_WRITE_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return last_error();
  const bool set = ::SetFileTime(file, nullptr, nullptr, &when);
  const DosError error = set ? DosError::None : last_error();
  ::CloseHandle(file);
  return error;
}

}  // namespace platform::dosfs_host
