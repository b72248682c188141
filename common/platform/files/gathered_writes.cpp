// The signal-safe gathering of writes: the files that gather, their
// write-out, and the retry of one host write per write call after a failure.
#include "platform/files/gathered_writes.h"

#include <algorithm>
#include <cstdlib>
#include <span>
#include <string_view>

#include "platform/files/dosfs_host.h"
#include "platform/files/file_state.h"
#include "platform/process/fatal_signals.h"
#include "platform/process/program_end.h"

namespace platform::dosfs {
namespace {

namespace host = dosfs_host;

// The files that gather, for writing them out before any other file operation
// and from a signal handler. A few at a time at most.
std::array<std::atomic<File::State*>, 4> g_gathering{};

void write_out_for_signal() {
  for (auto& slot : g_gathering) {
    File::State* s = slot.load();
    if (s == nullptr || !s->gathered) continue;
    const size_t whole = s->gathered->committed.load(std::memory_order_acquire);
    (void)host::current().write(s->handle, std::span(s->gathered->bytes).first(whole));
  }
}

struct HeldSignals {
  HeldSignals() { fatal_signals::hold(); }
  ~HeldSignals() { fatal_signals::release(); }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;
};

std::unique_ptr<Gathered> g_spare;  // given back, for the next file that gathers

}  // namespace

bool writes_go_through() {
  static const bool through = [] {
    const char* value = std::getenv("VORN_WRITE_THROUGH");
    return value != nullptr && std::string_view(value) == "1";
  }();
  return through;
}

std::unique_ptr<Gathered> new_gathered() {
  if (!g_spare) return std::unique_ptr<Gathered>(new Gathered);
  g_spare->clear();
  return std::move(g_spare);
}

void give_back(std::unique_ptr<Gathered> gathered) {
  g_spare = std::move(gathered);
}

void register_gathering(File::State* s) {
  for (auto& slot : g_gathering) {
    File::State* empty = nullptr;
    if (slot.compare_exchange_strong(empty, s)) break;
  }
  fatal_signals::add_hook(write_out_for_signal);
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

std::optional<WriteOutFailure> write_out(File::State& s) {
  Gathered& g = *s.gathered;
  if (g.length == 0) return std::nullopt;
  std::optional<WriteOutFailure> failure;
  HeldSignals held;
  const host::Transfer put = host::current().write(s.handle, std::span(g.bytes).first(g.length));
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
      const host::Transfer again = host::current().write(s.handle, rest);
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

void write_out_gathered() {
  flush_all();
}

void flush_all() {
  for (auto& slot : g_gathering) {
    if (File::State* s = slot.load()) flush_gathered(*s);
  }
}

}  // namespace platform::dosfs
