// A host of the file service that wraps another (the real host or the memory
// host) and makes its calls fail as a test asks: a chosen call, or every call
// from there on, fails with a chosen error; the disk takes only so many bytes
// more; and every call is counted by its kind. Nothing is faulty until
// set_faults says so: it passes every call on as it came.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>

#include "platform/files/dosfs_host.h"

namespace test {

// The kinds of host calls, for counting them and making one fail.
enum HostCall : unsigned {
  kRead = 1,
  kWrite = 2,
  kFlush = 4,
  kClose = 8,
  kRename = 16,  // rename and replace
  kErase = 32,
  kOpen = 64,
  kList = 128,  // listing a directory
};
// What the fault tests' preloaded library counts on a real host.
inline constexpr unsigned kFileCalls = kRead | kWrite | kFlush | kClose | kRename | kErase;

struct Faults {
  // The counted call (among `kinds`, 1 the first after set_faults) that
  // fails with `error`; 0 for none. With `sticky` every counted call after
  // it fails too. A call that fails is not passed on (but a close, which
  // closes all the same, as POSIX has it): a read or write moves no byte.
  uint64_t fail_at = 0;
  platform::DosError error = platform::DosError::DriveNotReady;
  unsigned kinds = kFileCalls;
  bool sticky = false;
  // The bytes the disk takes from set_faults on, over all files written
  // through this host; a write beyond them stores what fits and comes back
  // short, as on a full disk. Bytes freed by truncating, erasing or
  // replacing a file are taken again. Nothing: no limit.
  std::optional<uint64_t> free_bytes;
};

class FailingHost final : public platform::dosfs_host::Host {
 public:
  using Handle = platform::dosfs_host::Handle;
  using Listing = platform::dosfs_host::Listing;
  using Entry = platform::dosfs_host::Entry;
  using Open = platform::dosfs_host::Open;
  using Transfer = platform::dosfs_host::Transfer;
  using Location = platform::dosfs_host::Location;
  using DosError = platform::DosError;

  explicit FailingHost(Host& inner) : inner_(inner) {}

  // From now on; the count of calls starts again.
  void set_faults(const Faults& faults);
  // The calls among the kinds set_faults was given, since then (or since
  // the host was made, of kFileCalls).
  uint64_t counted_calls() const { return counted_; }
  // The calls of each kind since the host was made, whether counted or not.
  uint64_t calls_of(HostCall kind) const;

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
  bool is_device(const std::string& path) override { return inner_.is_device(path); }
  std::optional<platform::dos_time::DosDateTime> modification_time(
      const std::string& path) override;
  [[nodiscard]] DosError set_modification_time(const std::string& path,
                                               platform::dos_time::DosDateTime time) override;

 private:
  // Counts a call; true when it is to fail.
  bool fails(HostCall kind);
  // The size of the plain file at `path` when the disk is limited, to give
  // its bytes back when it goes.
  uint64_t size_to_free(const std::string& path);
  DosError moved(const std::string& from, const std::string& to, bool replacing);

  // Where a file opened for writing through this host stands, and its size.
  struct Written {
    uint64_t position = 0;
    uint64_t size = 0;
  };

  Host& inner_;
  Faults faults_;
  uint64_t counted_ = 0;
  std::optional<uint64_t> free_bytes_;
  std::array<uint64_t, 8> calls_{};
  std::map<Handle, Written> written_;
};

}  // namespace test
