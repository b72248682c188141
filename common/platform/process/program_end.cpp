/*
 * Turns a failed operation into a thrown RuntimeError, once the one registered hook has run;
 * nothing here ends the process itself. The decision whether a console window stays rests on the
 * facts passed in, and the wait takes its keys through a poll function, so neither touches the
 * console directly.
 */
#include "platform/process/program_end.h"

#include <cstdio>
#include <cstring>
#include <thread>

namespace platform::program_end {

namespace {
void (*g_before_end)() = nullptr;
}  // namespace

void set_before_end(void (*hook)()) {
  g_before_end = hook;
}

void before_end() {
  if (g_before_end != nullptr) g_before_end();
}

std::string runtime_error_text(DosError code, std::string_view where) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%03u", static_cast<unsigned>(code));
  std::string text = "Runtime error ";
  text += digits;
  text += " at ";
  text += where;
  text += '.';
  return text;
}

void runtime_error_stop(DosError code, std::string_view where, Operation operation) {
  // When the hook itself throws, its error goes to the caller and the throw below is never
  // reached.
  before_end();
  throw RuntimeError{code, std::string(where), operation};
}

bool window_stays(const ConsoleFacts& facts) {
  // Unset, empty and "0" count as no objection; "00" or "no" keeps the window from staying.
  const bool told_not_to =
      facts.no_wait != nullptr && *facts.no_wait != '\0' && std::strcmp(facts.no_wait, "0") != 0;
  return facts.console_processes == 1 && facts.input_is_console && facts.output_is_console &&
         !told_not_to;
}

Waited wait_for_key(const std::function<KeyPoll()>& poll, std::chrono::milliseconds limit) {
  // A console has no blocking read with a time limit that the console layer
  // offers; a look twenty times a second costs nothing and answers at once
  // to the eye.
  constexpr std::chrono::milliseconds kPollInterval{50};
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + limit;
  for (;;) {
    const KeyPoll typed_before = poll();
    if (typed_before == KeyPoll::Ended) return Waited::InputEnded;
    if (typed_before == KeyPoll::None) break;
  }
  for (;;) {
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) return Waited::TimedOut;
    // The last sleep is cut to the time left: with a limit of 120 ms and instant polls the sleeps
    // are about 50, 50 and 20 ms, and one more poll follows before the time is found to be up.
    std::this_thread::sleep_for(std::min<Clock::duration>(left, kPollInterval));
    switch (poll()) {
      case KeyPoll::Key:
        return Waited::Key;
      case KeyPoll::Ended:
        return Waited::InputEnded;
      case KeyPoll::None:
        break;
    }
  }
}

}  // namespace platform::program_end
