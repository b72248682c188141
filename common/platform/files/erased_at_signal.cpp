// The names a signal erases: resolved to host paths when they are given, so
// that the handler does no more than one host erase for each.
#include "platform/files/erased_at_signal.h"

#include <array>
#include <atomic>
#include <string>

#include "platform/files/dos_resolve.h"
#include "platform/files/dosfs_host.h"
#include "platform/process/fatal_signals.h"

namespace platform::dosfs {
namespace {

// A slot's strings are written only while it is not armed, and read by the
// handler only while it is.
struct Slot {
  std::atomic<bool> armed{false};
  std::string name;       // as given, for keep_at_signal; empty for a host path given
  std::string host_path;  // erased by the handler
};

// The program's part files and the file service's temporary copies, a few at
// a time.
std::array<Slot, 8> g_slots;

void erase_for_signal() {
  for (const Slot& slot : g_slots) {
    if (slot.armed.load()) (void)dosfs_host::current().erase(slot.host_path);
  }
}

bool any_armed() {
  for (const Slot& slot : g_slots) {
    if (slot.armed.load()) return true;
  }
  return false;
}

void arm(std::string_view name, const std::string& host_path) {
  for (Slot& slot : g_slots) {
    if (slot.armed.load()) continue;
    slot.name = name;
    slot.host_path = host_path;
    slot.armed.store(true);
    fatal_signals::add_hook(erase_for_signal);
    return;
  }
}

void disarm_where(bool (*matches)(const Slot&, std::string_view), std::string_view key) {
  for (Slot& slot : g_slots) {
    if (slot.armed.load() && matches(slot, key)) slot.armed.store(false);
  }
  if (!any_armed()) fatal_signals::remove_hook(erase_for_signal);
}

}  // namespace

void erase_at_signal(std::string_view name) {
  HostName host;
  if (failed(resolve(name, host)) || !host.exists) return;
  arm(name, host.path());
}

void keep_at_signal(std::string_view name) {
  disarm_where([](const Slot& slot, std::string_view key) { return slot.name == key; }, name);
}

void erase_host_path_at_signal(const std::string& host_path) {
  arm({}, host_path);
}

void keep_host_path_at_signal(const std::string& host_path) {
  disarm_where([](const Slot& slot,
                  std::string_view key) { return slot.name.empty() && slot.host_path == key; },
               host_path);
}

}  // namespace platform::dosfs
