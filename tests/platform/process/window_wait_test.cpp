// The console window that stays to be read: when a program waits for a key
// before it ends, and how that wait ends.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>

#include "platform/process/program_end.h"

namespace {

namespace program_end = platform::program_end;
using program_end::ConsoleFacts;
using program_end::KeyPoll;
using program_end::Waited;
using std::chrono::milliseconds;

// One row for window_stays: the facts go in as process count, keys from the console, output to the
// console and the variable's text, and `stays` is the expected answer.
struct StaysCase {
  const char* name;
  ConsoleFacts facts;
  bool stays;
};

TEST(WindowStays, OnlyTheLoneProcessOfTheConsoleItReadsAndWritesWaits) {
  // The first row is the one that waits, and each refusal changes one fact of it, except the
  // detached process. The last two rows show that an empty variable or "0" counts as not set.
  const StaysCase cases[] = {
      {"started from Explorer, or by a dropped file", {1, true, true, nullptr}, true},
      {"a shell or cmd /c shares the console", {2, true, true, nullptr}, false},
      {"a shell and a pipe into the program", {3, true, true, nullptr}, false},
      {"no console at all (a detached process)", {0, false, false, nullptr}, false},
      {"alone, keys from a pipe or a file", {1, false, true, nullptr}, false},
      {"alone, output to a file or a pipe", {1, true, false, nullptr}, false},
      {"VORN_NO_WAIT=1", {1, true, true, "1"}, false},
      {"VORN_NO_WAIT=yes", {1, true, true, "yes"}, false},
      {"VORN_NO_WAIT set empty", {1, true, true, ""}, true},
      {"VORN_NO_WAIT=0", {1, true, true, "0"}, true},
  };
  for (const StaysCase& c : cases) {
    EXPECT_EQ(program_end::window_stays(c.facts), c.stays) << c.name;
  }
}

// Polls answered from a script; an empty script is no key, for ever.
struct ScriptedPolls {
  std::deque<KeyPoll> answers;
  int polls = 0;
  KeyPoll operator()() {
    ++polls;
    // Answering None once the script runs out lets a test reach the time limit without scripting a
    // poll for each look.
    if (answers.empty()) return KeyPoll::None;
    const KeyPoll answer = answers.front();
    answers.pop_front();
    return answer;
  }
};

TEST(WaitForKey, KeysTypedBeforeAreDroppedAndTheNextKeyEndsTheWait) {
  ScriptedPolls script{{KeyPoll::Key, KeyPoll::Key, KeyPoll::None, KeyPoll::None, KeyPoll::Key}};
  // std::ref makes the calls land on this object and not on a copy, so `polls` and `answers` can
  // be checked afterwards.
  EXPECT_EQ(program_end::wait_for_key(std::ref(script), milliseconds(5000)), Waited::Key);
  // Two keys dropped, the first look that found none, one more with none,
  // then the key.
  EXPECT_EQ(script.polls, 5);
  EXPECT_TRUE(script.answers.empty());
}

TEST(WaitForKey, EndsAfterTheLimitWhenNoKeyComes) {
  ScriptedPolls script;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(program_end::wait_for_key(std::ref(script), milliseconds(200)), Waited::TimedOut);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, milliseconds(200));
  // The upper bound is loose so that a slow machine passes, yet it still catches a wait that
  // ignores its limit.
  EXPECT_LT(took, milliseconds(2000));
  EXPECT_GT(script.polls, 1);
}

TEST(WaitForKey, AnInputThatEndsEndsTheWait) {
  // The input ends here while earlier keys are still being dropped; in `during` it ends after a
  // look has found no key.
  ScriptedPolls before{{KeyPoll::Key, KeyPoll::Ended}};
  EXPECT_EQ(program_end::wait_for_key(std::ref(before), milliseconds(5000)), Waited::InputEnded);
  ScriptedPolls during{{KeyPoll::None, KeyPoll::None, KeyPoll::Ended}};
  EXPECT_EQ(program_end::wait_for_key(std::ref(during), milliseconds(5000)), Waited::InputEnded);
}

TEST(WaitForKey, ALimitOfNothingLooksOnceAndEnds) {
  ScriptedPolls script;
  EXPECT_EQ(program_end::wait_for_key(std::ref(script), milliseconds(0)), Waited::TimedOut);
  EXPECT_EQ(script.polls, 1);
}

}  // namespace
