#include <signal.h>

#include <array>
#include <atomic>
#include <iterator>

#include "platform/fatal_signals.h"

namespace platform::fatal_signals {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT};
constexpr size_t kMaxHooks = 4;

// Read by the handler: plain atomics, set before the handlers go in.
std::array<std::atomic<Hook>, kMaxHooks> g_hooks{};
struct sigaction g_previous[std::size(kSignals)];
bool g_installed = false;

void on_signal(int signal_number) {
  for (size_t i = kMaxHooks; i-- > 0;) {
    if (const Hook hook = g_hooks[i].load()) hook();
  }
  // SA_RESETHAND has put the default action back; the signal, blocked while
  // this handler runs, takes it on return.
  raise(signal_number);
}

void install() {
  for (size_t i = 0; i < std::size(kSignals); ++i) {
    sigaction(kSignals[i], nullptr, &g_previous[i]);
    if (g_previous[i].sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    sigaction(kSignals[i], &action, nullptr);
  }
  g_installed = true;
}

void uninstall() {
  for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &g_previous[i], nullptr);
  g_installed = false;
}

int g_held = 0;
sigset_t g_mask_before_hold;

}  // namespace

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

void add_hook(Hook hook) {
  for (auto& slot : g_hooks) {
    if (slot.load() == hook) return;
  }
  for (auto& slot : g_hooks) {
    Hook empty = nullptr;
    if (slot.compare_exchange_strong(empty, hook)) break;
  }
  if (!g_installed) install();
}

void remove_hook(Hook hook) {
  bool any = false;
  for (auto& slot : g_hooks) {
    Hook wanted = hook;
    slot.compare_exchange_strong(wanted, nullptr);
    any = any || slot.load() != nullptr;
  }
  if (!any && g_installed) uninstall();
}

}  // namespace platform::fatal_signals
