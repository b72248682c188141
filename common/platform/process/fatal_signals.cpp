// The hooks of the signals that end a program; the handlers are the host's.
#include "platform/process/fatal_signals.h"

#include <array>
#include <atomic>

#include "platform/process/fatal_signals_host.h"

namespace platform::fatal_signals {
namespace {

constexpr size_t kMaxHooks = 8;

// Read by the handler: plain atomics, set before the handlers go in.
std::array<std::atomic<Hook>, kMaxHooks> g_hooks{};
bool g_installed = false;

std::atomic<bool> g_catching{false};
std::atomic<bool> g_interrupted{false};

// The hook that keeps the handlers in place while Ctrl-C is caught.
void no_hook() {}

}  // namespace

bool note_interrupt() {
  if (!g_catching.load()) return false;
  g_interrupted.store(true);
  return true;
}

void catch_interrupt() {
  g_interrupted.store(false);
  g_catching.store(true);
  add_hook(no_hook);
}

void stop_catching_interrupt() {
  g_catching.store(false);
  remove_hook(no_hook);
}

bool interrupted() {
  return g_interrupted.load();
}

void run_hooks() {
  for (size_t i = kMaxHooks; i-- > 0;) {
    if (const Hook hook = g_hooks[i].load()) hook();
  }
}

void add_hook(Hook hook) {
  for (auto& slot : g_hooks) {
    if (slot.load() == hook) return;
  }
  for (auto& slot : g_hooks) {
    Hook empty = nullptr;
    if (slot.compare_exchange_strong(empty, hook)) break;
  }
  if (!g_installed) g_installed = fatal_signals_host::install();
}

void remove_hook(Hook hook) {
  bool any = false;
  for (auto& slot : g_hooks) {
    Hook wanted = hook;
    slot.compare_exchange_strong(wanted, nullptr);
    any = any || slot.load() != nullptr;
  }
  if (!any && g_installed) {
    fatal_signals_host::uninstall();
    g_installed = false;
  }
}

void hold() {
  fatal_signals_host::hold();
}

void release() {
  fatal_signals_host::release();
}

}  // namespace platform::fatal_signals
