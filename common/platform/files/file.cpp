// Open files: buffered reading, binary and text writes, and opening and
// creating a file by its DOS name with the DOS rights.
#include "platform/files/dosfs.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/files/dos_resolve.h"
#include "platform/files/dosfs_host.h"
#include "platform/files/file_state.h"
#include "platform/files/gathered_writes.h"
#include "platform/files/memory_poison.h"
#include "platform/process/fatal_signals.h"
#include "platform/process/program_end.h"

namespace platform::dosfs {

namespace host = dosfs_host;

static_assert(File::kMaxPeek <= kReadBufferSize && File::kMaxReserve <= Gathered::kBytes);

namespace {

// The read buffers given back, for the next files opened. While one waits
// here it is poisoned, so that a sanitizer still sees a byte read through a
// file that has ended.
std::vector<std::unique_ptr<File::State::ReadBuffer>> g_spare_buffers;
constexpr size_t kSpareBuffers = 4;

}  // namespace

std::unique_ptr<File::State::ReadBuffer> new_read_buffer() {
  if (g_spare_buffers.empty())
    return std::unique_ptr<File::State::ReadBuffer>(new File::State::ReadBuffer);
  std::unique_ptr<File::State::ReadBuffer> buffer = std::move(g_spare_buffers.back());
  g_spare_buffers.pop_back();
  ASAN_UNPOISON_MEMORY_REGION(buffer->data(), buffer->size());
  return buffer;
}

void give_back(std::unique_ptr<File::State::ReadBuffer> buffer) {
  if (!buffer || g_spare_buffers.size() == kSpareBuffers) return;
  ASAN_POISON_MEMORY_REGION(buffer->data(), buffer->size());
  g_spare_buffers.push_back(std::move(buffer));
}

File::State::State() : buffer(new_read_buffer()) {}

File::State::~State() {
  if (gathered) {
    // A file dropped without close() keeps every write taken.
    (void)write_out(*this);
    unregister_gathering(this);
    give_back(std::move(gathered));
  }
  if (handle != host::kNoHandle) (void)host::current().close(handle);
  give_back(std::move(buffer));
}

struct FileAccess {
  // Opens the host file and checks what DOS forbids; the file is File's from
  // then on.
  static DosError open(const std::string& path, host::Open mode, bool need_write_right,
                       std::string_view dos_name, File& file) {
    host::Handle handle = host::kNoHandle;
    uint8_t attributes = 0;
    const DosError opened = host::current().open(path, mode, handle, attributes);
    if (failed(opened)) return opened;
    std::unique_ptr<File::State> state(new File::State);
    state->handle = handle;
    state->name = dos_name;
    if (need_write_right && (attributes & kReadOnly) != 0) return DosError::AccessDenied;
    file.state_ = std::move(state);
    return DosError::None;
  }

  // A host file opened elsewhere, the file's from now on.
  static void adopt(host::Handle handle, std::string_view dos_name, File& file) {
    std::unique_ptr<File::State> state(new File::State);
    state->handle = handle;
    state->name = dos_name;
    file.state_ = std::move(state);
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

bool File::is_reached_by(std::string_view name) const {
  if (!state_) return false;
  HostName found;
  if (failed(resolve(name, found)) || !found.exists) return false;
  return host::current().names_open_file(found.path(), state_->handle);
}

File::State& File::open_state(const char* operation) {
  if (!state_) program_end::runtime_error_stop(DosError::InvalidHandle, operation);
  return *state_;
}

bool File::fill_buffer() {
  State& s = *state_;
  flush_gathered(s);
  const size_t kept = s.length - s.position;
  if (kept > 0 && s.position > 0) {
    std::memmove(s.buffer->data(), s.buffer->data() + s.position, kept);
  }
  s.position = 0;
  s.length = kept;
  const host::Transfer got =
      host::current().read(s.handle, std::span(*s.buffer).subspan(kept, kReadBufferSize));
  if (failed(got.error)) program_end::runtime_error_stop(got.error, where("read", s.name));
  s.length += got.count;
  s.file_position += got.count;
  return got.count > 0;
}

size_t File::read_block(std::span<uint8_t> buffer) {
  State& s = open_state("read");
  if (s.length - s.position >= buffer.size()) {
    // Not memcpy: an empty span's data may be null.
    std::copy_n(s.buffer->data() + s.position, buffer.size(), buffer.data());
    s.position += buffer.size();
    return buffer.size();
  }
  size_t done = 0;
  while (done < buffer.size()) {
    if (s.position == s.length && !fill_buffer()) {
      if (s.at_end && s.at_end(s.file_position)) continue;
      break;
    }
    const size_t n = std::min(s.length - s.position, buffer.size() - done);
    std::memcpy(buffer.data() + done, s.buffer->data() + s.position, n);
    s.position += n;
    done += n;
  }
  return done;
}

std::span<const uint8_t> File::peek(size_t count) {
  State& s = open_state("read");
  count = std::min(count, kMaxPeek);
  if (s.length - s.position >= count) return std::span(*s.buffer).subspan(s.position, count);
  return peek_more(count);
}

[[gnu::noinline]] std::span<const uint8_t> File::peek_more(size_t count) {
  State& s = *state_;
  // At the end, a file still being written is asked for more as read_block
  // asks it.
  while (s.length - s.position < count) {
    if (fill_buffer()) continue;
    if (s.at_end && s.at_end(s.file_position)) continue;
    break;
  }
  return std::span<const uint8_t>(*s.buffer).subspan(s.position,
                                                     std::min(count, s.length - s.position));
}

size_t File::skip(size_t count) {
  State& s = open_state("read");
  if (s.length - s.position >= count) {
    s.position += count;
    return count;
  }
  return skip_more(count);
}

[[gnu::noinline]] size_t File::skip_more(size_t count) {
  State& s = *state_;
  size_t done = 0;
  while (done < count) {
    if (s.position == s.length && !fill_buffer()) {
      if (s.at_end && s.at_end(s.file_position)) continue;
      break;
    }
    const size_t n = std::min(s.length - s.position, count - done);
    s.position += n;
    done += n;
  }
  return done;
}

namespace {

// Whether the gathered bytes take `count` more as one write more.
bool has_room(const Gathered& g, size_t count) {
  return count <= Gathered::kBytes - g.length && g.writes < Gathered::kWrites;
}

// Room in the gathered bytes for `count` more and one write more, written
// out first when they lack it; false once a write has failed.
bool make_room(File::State& s, size_t count) {
  if (!has_room(*s.gathered, count)) flush_gathered(s);
  return !s.write_failed;
}

// Takes the `count` bytes behind those gathered as one write, with the
// file's mark.
void take_gathered(File::State& s, size_t count) {
  Gathered& g = *s.gathered;
  g.length += count;
  g.ends[g.writes] = static_cast<uint32_t>(g.length);
  g.marks[g.writes] = s.mark;
  ++g.writes;
  // What a signal's write-out reads, after the bytes: it runs on this thread
  // (on Windows behind the lock that write_out takes), so no fence is needed.
  g.committed.store(g.length, std::memory_order_release);
}

// Gathers `bytes`, for which the gathered bytes have room, as one write.
size_t gather_write(File::State& s, std::span<const uint8_t> bytes) {
  Gathered& g = *s.gathered;
  std::copy(bytes.begin(), bytes.end(), g.bytes.begin() + static_cast<ptrdiff_t>(g.length));
  take_gathered(s, bytes.size());
  return bytes.size();
}

}  // namespace

size_t File::write_block(std::span<const uint8_t> bytes) {
  State& s = open_state("write");
  s.reserved = State::Reserved::None;
  // The write of nearly every call: behind the bytes gathered, which have
  // room for it.
  if (s.gathered && !s.write_failed && has_room(*s.gathered, bytes.size())) {
    return gather_write(s, bytes);
  }
  return write_block_more(bytes);
}

[[gnu::noinline]] size_t File::write_block_more(std::span<const uint8_t> bytes) {
  State& s = *state_;
  if (s.write_failed) return 0;
  if (!s.gathered) {
    const size_t count = write_all(bytes, "write");
    // A failure write_all has told already is not told again as a full disk.
    if (count < bytes.size() && s.on_failure && !s.write_failed) {
      s.write_failed = true;
      s.on_failure(s.mark, DosError::None);
    }
    return count;
  }
  if (!make_room(s, std::min(bytes.size(), Gathered::kBytes))) return 0;
  if (bytes.size() > Gathered::kBytes) {
    // Larger than all that is gathered at once: one host write of its own.
    const host::Transfer put = host::current().write(s.handle, bytes);
    s.file_position += put.count;
    if (put.count < bytes.size() || failed(put.error)) {
      s.write_failed = true;
      s.on_failure(s.mark, put.error);
    }
    return bytes.size();
  }
  return gather_write(s, bytes);
}

std::span<uint8_t> File::reserve(size_t count) {
  State& s = open_state("write");
  count = std::min(count, kMaxReserve);
  s.reserved_count = count;
  // In the gathered bytes when they have room without a write-out: a
  // write-out, and a failure it meets, come at the commit, as at a
  // write_block of the bytes. Else in the file's own buffer, whose commit is
  // that write_block.
  if (s.gathered && !s.write_failed && has_room(*s.gathered, count)) {
    s.reserved = State::Reserved::Gathered;
    s.reserved_at = s.gathered->length;
    return std::span(s.gathered->bytes).subspan(s.reserved_at, count);
  }
  if (!s.staging) s.staging.reset(new std::array<uint8_t, kMaxReserve>);
  s.reserved = State::Reserved::Staging;
  return std::span(*s.staging).first(count);
}

size_t File::commit(size_t count) {
  State& s = open_state("write");
  const State::Reserved reserved = s.reserved;
  s.reserved = State::Reserved::None;
  count = std::min(count, s.reserved_count);
  if (reserved == State::Reserved::None) return 0;
  if (reserved == State::Reserved::Staging) return write_block(std::span(*s.staging).first(count));
  if (s.write_failed) return 0;
  Gathered& g = *s.gathered;
  if (s.reserved_at != g.length) {
    // Written out since the reservation (before an operation on a name): the
    // bytes go to the start of the emptied buffer.
    std::memmove(g.bytes.data() + g.length, g.bytes.data() + s.reserved_at, count);
  }
  take_gathered(s, count);
  return count;
}

void File::gather(FailureHandler on_failure) {
  State& s = open_state("write");
  s.on_failure = std::move(on_failure);
  if (writes_go_through() || s.gathered) return;
  s.gathered = new_gathered();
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
  s.reserved = State::Reserved::None;
  if (s.position < s.length) {
    // Bytes read ahead are given back, so the write lands after the last byte
    // the caller read.
    const auto ahead = static_cast<int64_t>(s.length - s.position);
    const DosError sought = host::current().seek(s.handle, -ahead, false);
    if (failed(sought)) program_end::runtime_error_stop(sought, where("seek", s.name));
    s.file_position -= static_cast<uint64_t>(ahead);
  }
  s.position = s.length = 0;
  const host::Transfer put = host::current().write(s.handle, bytes);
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
  const DosError sought = host::current().seek(s.handle, static_cast<int64_t>(offset), true);
  if (failed(sought)) program_end::runtime_error_stop(sought, where("seek", s.name));
  s.position = s.length = 0;
  s.file_position = offset;
}

uint64_t File::position() const {
  if (!state_) return 0;
  return state_->file_position - state_->length + state_->position;
}

void File::on_end(EndHandler more) {
  open_state("read").at_end = std::move(more);
}

std::string File::read_line(size_t max_length) {
  State& s = open_state("read");
  std::string line;
  for (;;) {
    if (s.position == s.length && !fill_buffer()) break;
    const uint8_t* start = s.buffer->data() + s.position;
    const uint8_t* end = s.buffer->data() + s.length;
    const uint8_t* stop =
        std::find_if(start, end, [](uint8_t c) { return c == '\r' || c == '\n'; });
    const size_t room = max_length - std::min(max_length, line.size());
    line.append(reinterpret_cast<const char*>(start), std::min(room, size_t(stop - start)));
    s.position = static_cast<size_t>(stop - s.buffer->data());
    if (stop == end) continue;
    ++s.position;
    if (*stop == '\r' && (s.position < s.length || fill_buffer()) &&
        (*s.buffer)[s.position] == '\n') {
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
    give_back(std::move(state_->gathered));
  }
  const host::Handle handle = state_->handle;
  const std::string name = state_->name;
  state_->handle = host::kNoHandle;
  state_.reset();
  const DosError closed = host::current().close(handle);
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
  DirectoryViews views;
  HostName found;
  const DosError resolved = resolve(views, name, found, dos_names::Lookup::Create);
  if (failed(resolved)) return resolved;
  const DosError taken = check_target(views, found);
  if (failed(taken)) return taken;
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

// ---- Temporary files ----

File Temporary::create(std::string_view prefix) {
  std::string tried = std::string(prefix) + "VORN0000.$$$";
  DirectoryViews views;
  HostName found;
  DosError error = resolve(views, tried, found, dos_names::Lookup::Create);
  host::Handle handle = host::kNoHandle;
  if (!failed(error)) {
    error = create_temporary(found.directory, host_path_, handle);
    // The number the host path ends in is the DOS name's.
    tried.replace(tried.size() - 12, 12, host_path_.substr(host_path_.size() - 12));
  }
  if (failed(error)) {
    host_path_.clear();
    program_end::runtime_error_stop(error, where("create", tried), program_end::Operation::Create);
  }
  name_ = tried;
  File file;
  FileAccess::adopt(handle, name_, file);
  return file;
}

Temporary::~Temporary() {
  if (host_path_.empty()) return;
  fatal_signals::hold();
  (void)host::current().erase(host_path_);
  forget_temporary(host_path_);
  fatal_signals::release();
}

}  // namespace platform::dosfs
