// A console backend for tests: keys come from a script, the screen is read back
// from the model. When the script runs out, the input has ended, which the
// console reports as a run-time error stop, so a test can never hang.
#pragma once

#include <cstdint>
#include <deque>
#include <string_view>
#include <vector>

#include "platform/console/console.h"

namespace test {

class ScriptedBackend : public platform::console::Backend {
 public:
  using Screen = platform::console::Screen;

  // Each byte of `text` is one key; "\r" is Enter, "\x1b" is Esc.
  ScriptedBackend& type(std::string_view text);
  ScriptedBackend& press(uint8_t key);
  // An extended key: 0, then its scan code (F9 67, Del 83, Up 72).
  ScriptedBackend& extended(uint8_t scan_code);

  size_t keys_left() const { return keys_.size(); }
  // The screen as it stood each time the program waited for a key.
  const std::vector<Screen>& screens_at_waits() const { return screens_at_waits_; }
  bool finished() const { return finished_; }

  bool wait_for_input() override { return !keys_.empty(); }
  bool key_waiting() override { return true; }
  uint8_t take_key() override;
  void show(const Screen& screen, bool urgent) override;
  void finish(const Screen&) override { finished_ = true; }

 private:
  std::deque<uint8_t> keys_;
  std::vector<Screen> screens_at_waits_;
  bool finished_ = false;
};

}  // namespace test
