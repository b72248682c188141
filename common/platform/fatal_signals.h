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
// write and the bookkeeping of what it wrote. Pairs may nest.
void hold();
void release();

}  // namespace platform::fatal_signals
