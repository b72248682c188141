// The one owner of the console events that end a program on Windows: Ctrl-C,
// Ctrl-Break and the console window closing. Windows runs the control handler
// on a thread of its own while the program's thread goes on, so hold() is a
// lock: the handler waits for release(), runs the hooks and keeps the lock,
// so that the program's thread stops at its next hold() until the default
// handler that follows ends the process.
#include <windows.h>

#include <array>
#include <atomic>

#include "platform/fatal_signals.h"

namespace platform::fatal_signals {
namespace {

constexpr size_t kMaxHooks = 4;

std::array<std::atomic<Hook>, kMaxHooks> g_hooks{};
bool g_installed = false;

SRWLOCK g_lock = SRWLOCK_INIT;
std::atomic<DWORD> g_holder{0};  // the thread that holds the lock, 0 for none
int g_held = 0;                  // hold() calls not yet released, on the holder's thread

BOOL WINAPI on_event(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
    return FALSE;
  }
  ::AcquireSRWLockExclusive(&g_lock);
  g_holder = ::GetCurrentThreadId();
  for (size_t i = kMaxHooks; i-- > 0;) {
    if (const Hook hook = g_hooks[i].load()) hook();
  }
  // Not handled: the default handler ends the process.
  return FALSE;
}

}  // namespace

void hold() {
  if (g_holder.load() == ::GetCurrentThreadId()) {
    ++g_held;
    return;
  }
  ::AcquireSRWLockExclusive(&g_lock);
  g_holder = ::GetCurrentThreadId();
  g_held = 1;
}

void release() {
  if (g_holder.load() != ::GetCurrentThreadId() || g_held == 0 || --g_held > 0) return;
  g_holder = 0;
  ::ReleaseSRWLockExclusive(&g_lock);
}

void add_hook(Hook hook) {
  for (auto& slot : g_hooks) {
    if (slot.load() == hook) return;
  }
  for (auto& slot : g_hooks) {
    Hook empty = nullptr;
    if (slot.compare_exchange_strong(empty, hook)) break;
  }
  // Where the parent made the process ignore Ctrl-C, Windows does not call
  // the handler for it: it stays ignored.
  if (!g_installed) g_installed = ::SetConsoleCtrlHandler(on_event, TRUE) != 0;
}

void remove_hook(Hook hook) {
  bool any = false;
  for (auto& slot : g_hooks) {
    Hook wanted = hook;
    slot.compare_exchange_strong(wanted, nullptr);
    any = any || slot.load() != nullptr;
  }
  if (!any && g_installed) {
    ::SetConsoleCtrlHandler(on_event, FALSE);
    g_installed = false;
  }
}

}  // namespace platform::fatal_signals
