// The host's side of the owner of the program-ending signals: installing and
// removing its handler, and holding the signals back. fatal_signals.cpp keeps
// the hooks; each twin's handler runs them with run_hooks().
#pragma once

namespace platform::fatal_signals_host {

// True when the handler is in place.
bool install();
void uninstall();
void hold();
void release();

}  // namespace platform::fatal_signals_host

namespace platform::fatal_signals {

// Every hook, the latest added first; async-signal-safe.
void run_hooks();

// For the handlers: true when Ctrl-C is to be noted rather than end the
// program, and then noted. Async-signal-safe.
bool note_interrupt();

}  // namespace platform::fatal_signals
