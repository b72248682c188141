// The signals that end a program: Ctrl-C caught for a program that ends its
// work by itself, noted and never ending the program while the other signals
// still end it; and the signals held back around a write-out, where a signal
// that comes meanwhile waits for the release and then ends the program by
// its own default action, after the hooks have run once.
#include "platform/process/fatal_signals.h"

#include <signal.h>
#include <unistd.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "support/child_status.h"

namespace {

namespace fatal_signals = platform::fatal_signals;

// A child's status as test::status_in_child gives it: its exit code, or 256 +
// the signal that ended it.
constexpr int ended_by(int signal_number) {
  return 256 + signal_number;
}

TEST(FatalSignals, CaughtInterruptIsNotedEachTime) {
  fatal_signals::catch_interrupt();
  EXPECT_FALSE(fatal_signals::interrupted());
  raise(SIGINT);
  EXPECT_TRUE(fatal_signals::interrupted());
  raise(SIGINT);  // the handler is in place again for a second one
  EXPECT_TRUE(fatal_signals::interrupted());
  fatal_signals::stop_catching_interrupt();
  struct sigaction now {};
  sigaction(SIGINT, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
  // Caught afresh, nothing is noted yet.
  fatal_signals::catch_interrupt();
  EXPECT_FALSE(fatal_signals::interrupted());
  fatal_signals::stop_catching_interrupt();
}

TEST(FatalSignals, OtherSignalsStillEndTheProgram) {
  EXPECT_EQ(test::status_in_child([] {
              fatal_signals::catch_interrupt();
              raise(SIGTERM);
              return 3;
            }),
            ended_by(SIGTERM));
  // Not caught, Ctrl-C ends the program.
  EXPECT_EQ(test::status_in_child([] {
              fatal_signals::catch_interrupt();
              fatal_signals::stop_catching_interrupt();
              raise(SIGINT);
              return 3;
            }),
            ended_by(SIGINT));
}

TEST(FatalSignals, AnIgnoredInterruptStaysIgnored) {
  EXPECT_EQ(test::status_in_child([] {
              signal(SIGINT, SIG_IGN);
              fatal_signals::catch_interrupt();
              raise(SIGINT);
              return fatal_signals::interrupted() ? 4 : 5;
            }),
            5);
}

int g_notes = -1;  // the pipe the child's steps are noted on

void note(char step) {
  (void)!write(g_notes, &step, 1);
}

void hook() {
  note('h');
}

// The steps a child noted, in order, and how it ended.
struct Noted {
  std::string steps;
  int status = -1;
};

Noted noted_in_child(const std::function<void()>& body) {
  int notes[2];
  if (pipe(notes) != 0) return {};
  Noted noted;
  noted.status = test::status_in_child([&] {
    close(notes[0]);
    g_notes = notes[1];
    body();
    return 0;
  });
  close(notes[1]);
  char step;
  while (read(notes[0], &step, 1) == 1) noted.steps += step;
  close(notes[0]);
  return noted;
}

TEST(FatalSignals, ASignalWhileHeldEndsTheProgramAtTheLastRelease) {
  for (const int first : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(first);
    const Noted noted = noted_in_child([first] {
      fatal_signals::add_hook(hook);
      fatal_signals::hold();
      fatal_signals::hold();
      raise(first);
      raise(first == SIGINT ? SIGTERM : SIGINT);  // a second one only waits
      note('1');
      fatal_signals::release();
      note('2');
      fatal_signals::release();
      note('3');
    });
    EXPECT_EQ(noted.steps, "12h");
    EXPECT_EQ(noted.status, ended_by(first));
  }
}

TEST(FatalSignals, ASignalNotHeldRunsTheHooksAtOnce) {
  const Noted noted = noted_in_child([] {
    fatal_signals::add_hook(hook);
    fatal_signals::hold();
    fatal_signals::release();
    raise(SIGTERM);
    note('x');
  });
  EXPECT_EQ(noted.steps, "h");
  EXPECT_EQ(noted.status, ended_by(SIGTERM));
}

}  // namespace
