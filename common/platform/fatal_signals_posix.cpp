// The program-ending signals on POSIX: INT, TERM, HUP, QUIT and ABRT.
#include <signal.h>

#include <iterator>

#include "platform/fatal_signals_host.h"

namespace platform::fatal_signals_host {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT};

struct sigaction g_previous[std::size(kSignals)];
int g_held = 0;
sigset_t g_mask_before_hold;

void on_signal(int signal_number);

// The handler for one signal, ended by its first delivery.
void set_handler(int signal_number) {
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  sigaction(signal_number, &action, nullptr);
}

void on_signal(int signal_number) {
  if (signal_number == SIGINT && fatal_signals::note_interrupt()) {
    // Noted only: the handler goes back in for the next one.
    set_handler(SIGINT);
    return;
  }
  fatal_signals::run_hooks();
  // SA_RESETHAND has put the default action back; the signal, blocked while
  // this handler runs, takes it on return.
  raise(signal_number);
}

}  // namespace

bool install() {
  for (size_t i = 0; i < std::size(kSignals); ++i) {
    sigaction(kSignals[i], nullptr, &g_previous[i]);
    // A signal the parent told us to ignore (nohup, a background job) stays ignored.
    if (g_previous[i].sa_handler == SIG_IGN) continue;
    set_handler(kSignals[i]);
  }
  return true;
}

void uninstall() {
  for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &g_previous[i], nullptr);
}

void hold() {
  if (g_held++ > 0) return;
  sigset_t fatal;
  sigemptyset(&fatal);
  for (int signal_number : kSignals) sigaddset(&fatal, signal_number);
  sigprocmask(SIG_BLOCK, &fatal, &g_mask_before_hold);
}

void release() {
  if (g_held == 0 || --g_held > 0) return;
  sigprocmask(SIG_SETMASK, &g_mask_before_hold, nullptr);
}

}  // namespace platform::fatal_signals_host
