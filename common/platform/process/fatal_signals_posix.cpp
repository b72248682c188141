// The program-ending signals on POSIX: INT, TERM, HUP, QUIT and ABRT. The
// handler runs on the program's own thread, so holding the signals back needs
// no call to the host: a flag tells the handler to note the signal and
// return, and release() ends the program by it.
#include <signal.h>

#include <atomic>
#include <iterator>

#include "platform/process/fatal_signals_host.h"

namespace platform::fatal_signals_host {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT};

struct sigaction g_previous[std::size(kSignals)];
// Read and written by the handler too, which interrupts the program's thread
// and no other: lock-free atomics, ordered against it by signal fences.
std::atomic<int> g_held{0};         // hold() calls not yet released
std::atomic<int> g_pending{0};      // the first signal that came while held, or 0
std::atomic<bool> g_ending{false};  // the hooks have begun: the program is ending

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

// Runs the hooks and ends the program by `signal_number`'s default action.
void end_by(int signal_number) {
  g_ending.store(true, std::memory_order_relaxed);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  fatal_signals::run_hooks();
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal_number, &default_action, nullptr);
  // From the handler the signal, blocked while it runs, takes its default
  // action on return; from release() at once.
  raise(signal_number);
}

void on_signal(int signal_number) {
  std::atomic_signal_fence(std::memory_order_seq_cst);
  // A signal that comes while another one ends the program leaves that to it.
  if (g_ending.load(std::memory_order_relaxed)) return;
  // A Ctrl-C the program catches is noted only; the handler stays for the
  // next one.
  if (signal_number == SIGINT && fatal_signals::note_interrupt()) return;
  if (g_held.load(std::memory_order_relaxed) > 0) {
    if (g_pending.load(std::memory_order_relaxed) == 0) {
      g_pending.store(signal_number, std::memory_order_relaxed);
    }
    return;
  }
  end_by(signal_number);
}

}  // namespace

bool install() {
  for (size_t i = 0; i < std::size(kSignals); ++i) {
    sigaction(kSignals[i], nullptr, &g_previous[i]);
    // A signal the parent told us to ignore (nohup, a background job) stays ignored.
    if (g_previous[i].sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = on_signal;
    // The other fatal signals wait while the hooks run.
    sigemptyset(&action.sa_mask);
    for (int other : kSignals) sigaddset(&action.sa_mask, other);
    sigaction(kSignals[i], &action, nullptr);
  }
  return true;
}

void uninstall() {
  for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &g_previous[i], nullptr);
}

void hold() {
  g_held.store(g_held.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

void release() {
  const int held = g_held.load(std::memory_order_relaxed);
  if (held == 0) return;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_held.store(held - 1, std::memory_order_relaxed);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  // A signal from here on ends the program itself; one that came before is
  // noted.
  if (held > 1) return;
  if (const int pending = g_pending.load(std::memory_order_relaxed)) end_by(pending);
}

}  // namespace platform::fatal_signals_host
