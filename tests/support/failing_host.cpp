/*
 * Passes host calls to an inner host, first letting the kinds listed in HostCall fail on demand
 * and keeping account of how much room the disk has left. Calls of those kinds go through fails(),
 * which counts them and decides; path queries, seeks, directory changes and time stamps go
 * straight to the inner host. The byte budget, when set, is charged where a write extends a file
 * past its tracked size and credited when a file is truncated, erased or replaced. That account
 * rests on written_, which open fills, read, write and seek keep in step, and close drops.
 */
#include "support/failing_host.h"

#include <algorithm>
#include <bit>

#include "platform/files/dos_attributes.h"

namespace test {

namespace {

// Each enumerator is a single bit, so its trailing zeros give its slot in calls_: kClose (8) gives
// 3, kList (128) gives 7, the last slot. A new kind needs a larger array.
size_t index_of(HostCall kind) {
  return static_cast<size_t>(std::countr_zero(static_cast<unsigned>(kind)));
}

}  // namespace

// calls_ and written_ survive, so a file already open keeps its tracked size and only growth
// beyond it is charged to the new budget.
void FailingHost::set_faults(const Faults& faults) {
  faults_ = faults;
  counted_ = 0;
  free_bytes_ = faults.free_bytes;
}

uint64_t FailingHost::calls_of(HostCall kind) const {
  return calls_[index_of(kind)];
}

// Call it exactly once per host call, since asking also counts. With kinds kRead | kWrite and
// fail_at 2, the sequence open, read, write fails at the write: the open is not counted.
bool FailingHost::fails(HostCall kind) {
  ++calls_[index_of(kind)];
  if ((faults_.kinds & kind) == 0) return false;
  ++counted_;
  const uint64_t at = faults_.fail_at;
  return at != 0 && (counted_ == at || (faults_.sticky && counted_ > at));
}

// Must run before the call that removes the bytes, while the entry still shows its old size. It
// asks the inner host directly, so the lookup is not counted.
uint64_t FailingHost::size_to_free(const std::string& path) {
  if (!free_bytes_) return 0;
  const auto found = inner_.entry(path, {});
  return found && (found->attributes & platform::dos_attributes::kDirectory) == 0 ? found->size : 0;
}

platform::DosError FailingHost::start_directory(char drive, bool rooted, std::string& directory) {
  return inner_.start_directory(drive, rooted, directory);
}

std::string FailingHost::join(std::string_view directory, std::string_view name) {
  return inner_.join(directory, name);
}

platform::DosError FailingHost::list_directory(const std::string& directory, Listing& listing) {
  if (fails(kList)) {
    listing = {};
    return faults_.error;
  }
  return inner_.list_directory(directory, listing);
}

std::optional<FailingHost::Entry> FailingHost::entry(const std::string& path,
                                                     std::string_view host_name) {
  return inner_.entry(path, host_name);
}

bool FailingHost::reaches_entry(const std::string& path) {
  return inner_.reaches_entry(path);
}

bool FailingHost::same_entry(const std::string& a, const std::string& b) {
  return inner_.same_entry(a, b);
}

bool FailingHost::names_open_file(const std::string& path, Handle handle) {
  return inner_.names_open_file(path, handle);
}

platform::DosError FailingHost::open(const std::string& path, Open mode, Handle& handle,
                                     uint8_t& attributes) {
  if (fails(kOpen)) return faults_.error;
  const uint64_t truncated = mode == Open::Create ? size_to_free(path) : 0;
  const DosError opened = inner_.open(path, mode, handle, attributes);
  // Handles opened for reading get no entry in written_, and write passes their calls on without
  // regard to the budget.
  if (failed(opened) || mode == Open::Read) return opened;
  if (free_bytes_) *free_bytes_ += truncated;
  written_[handle] = {};
  return opened;
}

FailingHost::Transfer FailingHost::read(Handle handle, std::span<uint8_t> buffer) {
  if (fails(kRead)) return {0, faults_.error, false};
  const Transfer got = inner_.read(handle, buffer);
  if (const auto file = written_.find(handle); file != written_.end()) {
    file->second.position += got.count;
  }
  return got;
}

FailingHost::Transfer FailingHost::write(Handle handle, std::span<const uint8_t> bytes) {
  if (fails(kWrite)) return {0, faults_.error, false};
  const auto file = written_.find(handle);
  if (file == written_.end()) return inner_.write(handle, bytes);
  Written& w = file->second;
  size_t count = bytes.size();
  // Only bytes past the tracked size need room. With size 100, position 80, 10 bytes free and 50
  // to write, room is 110 and count becomes 30: 20 bytes overwrite, 10 extend, and the budget
  // drops to 0.
  if (free_bytes_ && w.position + count > w.size) {
    const uint64_t room = w.size + *free_bytes_;
    count =
        room <= w.position ? 0 : static_cast<size_t>(std::min(room - w.position, uint64_t{count}));
  }
  Transfer put;
  if (count > 0 || bytes.empty()) put = inner_.write(handle, bytes.first(count));
  w.position += put.count;
  if (w.position > w.size) {
    // The growth includes any gap left by a seek past the end. The min keeps the unsigned budget
    // from wrapping below zero.
    if (free_bytes_) *free_bytes_ -= std::min(*free_bytes_, w.position - w.size);
    w.size = w.position;
  }
  // An error from the inner host is left to speak for itself; only an otherwise successful short
  // write is reported as a full disk.
  if (put.count < bytes.size() && !failed(put.error)) put.disk_full = true;
  return put;
}

platform::DosError FailingHost::seek(Handle handle, int64_t offset, bool from_start) {
  const DosError sought = inner_.seek(handle, offset, from_start);
  if (const auto file = written_.find(handle); file != written_.end() && !failed(sought)) {
    Written& w = file->second;
    w.position =
        static_cast<uint64_t>((from_start ? 0 : static_cast<int64_t>(w.position)) + offset);
  }
  return sought;
}

platform::DosError FailingHost::flush(Handle handle) {
  if (fails(kFlush)) return faults_.error;
  return inner_.flush(handle);
}

platform::DosError FailingHost::close(Handle handle) {
  const bool failing = fails(kClose);
  // Dropped even when the close is to fail, because the inner handle is closed regardless and its
  // value may be given to a later file.
  written_.erase(handle);
  const DosError closed = inner_.close(handle);
  return failing ? faults_.error : closed;
}

platform::DosError FailingHost::erase(const std::string& path) {
  if (fails(kErase)) return faults_.error;
  const uint64_t size = size_to_free(path);
  const DosError erased = inner_.erase(path);
  if (!failed(erased) && free_bytes_) *free_bytes_ += size;
  return erased;
}

platform::DosError FailingHost::moved(const std::string& from, const std::string& to,
                                      bool replacing) {
  if (fails(kRename)) return faults_.error;
  // Renaming an entry to itself frees nothing; otherwise the bytes of the file at the target are
  // credited once the move succeeds.
  const uint64_t size = inner_.same_entry(from, to) ? 0 : size_to_free(to);
  const DosError done = replacing ? inner_.replace(from, to) : inner_.rename(from, to);
  if (!failed(done) && free_bytes_) *free_bytes_ += size;
  return done;
}

platform::DosError FailingHost::rename(const std::string& from, const std::string& to) {
  return moved(from, to, false);
}

platform::DosError FailingHost::replace(const std::string& from, const std::string& to) {
  return moved(from, to, true);
}

platform::DosError FailingHost::current_directory(Location& location) {
  return inner_.current_directory(location);
}

platform::DosError FailingHost::change_directory(const std::string& directory) {
  return inner_.change_directory(directory);
}

std::optional<platform::dos_time::DosDateTime> FailingHost::modification_time(
    const std::string& path) {
  return inner_.modification_time(path);
}

platform::DosError FailingHost::set_modification_time(const std::string& path,
                                                      platform::dos_time::DosDateTime time) {
  return inner_.set_modification_time(path, time);
}

}  // namespace test
