// The one owner of the console events that end a program on Windows: Ctrl-C,
// Ctrl-Break and the console window closing. Windows runs the control handler
// on a thread of its own while the program's thread goes on, so hold() is a
// lock: the handler waits for release(), runs the hooks and keeps the lock,
// so that the program's thread stops at its next hold() until the default
// handler that follows ends the process.
#include <windows.h>

#include <atomic>

#include "platform/process/fatal_signals_host.h"

namespace platform::fatal_signals_host {
namespace {

SRWLOCK g_lock = SRWLOCK_INIT;
std::atomic<DWORD> g_holder{0};  // the thread that holds the lock, 0 for none
int g_held = 0;                  // hold() calls not yet released, on the holder's thread

BOOL WINAPI on_event(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
    return FALSE;
  }
  // Noted only, and handled: the process goes on.
  if (event != CTRL_CLOSE_EVENT && fatal_signals::note_interrupt()) return TRUE;
  ::AcquireSRWLockExclusive(&g_lock);
  g_holder = ::GetCurrentThreadId();
  fatal_signals::run_hooks();
  // Not handled: the default handler ends the process.
  return FALSE;
}

}  // namespace

bool install() {
  // Where the parent made the process ignore Ctrl-C, Windows does not call
  // the handler for it: it stays ignored.
  return ::SetConsoleCtrlHandler(on_event, TRUE) != 0;
}

void uninstall() {
  ::SetConsoleCtrlHandler(on_event, FALSE);
}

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

}  // namespace platform::fatal_signals_host
