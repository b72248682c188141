// The signals that end a program: Ctrl-C caught for a program that ends its
// work by itself, noted and never ending the program while the other signals
// still end it; and the signals held back around a write-out, where a signal
// that comes meanwhile waits for the release and then ends the program by
// its own default action, after the hooks have run once.
#include "platform/fatal_signals.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

namespace {

namespace fatal_signals = platform::fatal_signals;

// Runs `body` in a child process; gives its wait status.
template <typename Body>
int in_child(Body body) {
  const pid_t child = fork();
  if (child == 0) {
    body();
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return status;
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
  const int status = in_child([] {
    fatal_signals::catch_interrupt();
    raise(SIGTERM);
    _exit(3);
  });
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  // Not caught, Ctrl-C ends the program.
  const int interrupted = in_child([] {
    fatal_signals::catch_interrupt();
    fatal_signals::stop_catching_interrupt();
    raise(SIGINT);
    _exit(3);
  });
  ASSERT_TRUE(WIFSIGNALED(interrupted));
  EXPECT_EQ(WTERMSIG(interrupted), SIGINT);
}

TEST(FatalSignals, AnIgnoredInterruptStaysIgnored) {
  const int status = in_child([] {
    signal(SIGINT, SIG_IGN);
    fatal_signals::catch_interrupt();
    raise(SIGINT);
    _exit(fatal_signals::interrupted() ? 4 : 5);
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 5);
}

int g_notes = -1;  // the pipe the child's steps are noted on

void note(char step) {
  (void)!write(g_notes, &step, 1);
}

void hook() {
  note('h');
}

TEST(FatalSignals, ASignalWhileHeldEndsTheProgramAtTheLastRelease) {
  for (const int first : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(first);
    int notes[2];
    ASSERT_EQ(pipe(notes), 0);
    const pid_t child = fork();
    if (child == 0) {
      close(notes[0]);
      g_notes = notes[1];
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
      _exit(0);
    }
    close(notes[1]);
    std::string steps;
    char step;
    while (read(notes[0], &step, 1) == 1) steps += step;
    close(notes[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(steps, "12h");
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), first);
  }
}

TEST(FatalSignals, ASignalNotHeldRunsTheHooksAtOnce) {
  int notes[2];
  ASSERT_EQ(pipe(notes), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(notes[0]);
    g_notes = notes[1];
    fatal_signals::add_hook(hook);
    fatal_signals::hold();
    fatal_signals::release();
    raise(SIGTERM);
    note('x');
    _exit(0);
  }
  close(notes[1]);
  std::string steps;
  char step;
  while (read(notes[0], &step, 1) == 1) steps += step;
  close(notes[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(steps, "h");
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

}  // namespace
