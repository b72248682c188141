// The one owner of the signals that end a program: Ctrl-C, SIGTERM, SIGHUP,
// SIGQUIT and SIGABRT on POSIX (Ctrl-C, Ctrl-Break and a closed console
// window on Windows). When one comes, every hook runs, the latest added
// first, and then the signal's own default action ends the program. Hooks run
// in the signal handler: they may only do what is async-signal-safe, such as
// writing out gathered file bytes or giving the terminal back.
#pragma once

namespace platform::fatal_signals {

using Hook = void (*)();

// The handlers are installed with the first hook, and given back as they were
// found when the last one goes. A signal the parent told the program to
// ignore (nohup, a background job) stays ignored.
void add_hook(Hook hook);
void remove_hook(Hook hook);

// Holds the signals back until release(), so that one cannot come between a
// write and the bookkeeping of what it wrote; a signal that comes meanwhile
// ends the program at the release of the outermost pair. Pairs may nest.
void hold();
void release();

// While caught, Ctrl-C (SIGINT; on Windows Ctrl-C and Ctrl-Break) ends no
// program and runs no hook: it is only noted, for interrupted() to tell, so
// that the program can end its work as it chooses. The other signals end the
// program as before. Caught from catch_interrupt() to the matching
// stop_catching_interrupt(); pairs do not nest.
void catch_interrupt();
void stop_catching_interrupt();
// True once Ctrl-C came while caught (since catch_interrupt()).
bool interrupted();

}  // namespace platform::fatal_signals
