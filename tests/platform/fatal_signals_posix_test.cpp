// Ctrl-C caught for a program that ends its work by itself: noted, never
// ending the program, while the other signals still end it.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/fatal_signals.h"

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

}  // namespace
