/*
 * Queues scripted keys for the console and keeps a copy of the screen from each urgent show, the
 * ones made before waiting for a key.
 */
#include "support/scripted_backend.h"

namespace test {

ScriptedBackend& ScriptedBackend::type(std::string_view text) {
  for (char c : text) keys_.push_back(static_cast<uint8_t>(c));
  return *this;
}

ScriptedBackend& ScriptedBackend::press(uint8_t key) {
  keys_.push_back(key);
  return *this;
}

ScriptedBackend& ScriptedBackend::extended(uint8_t scan_code) {
  keys_.push_back(platform::keys::kExtended);
  keys_.push_back(scan_code);
  return *this;
}

void ScriptedBackend::show(const Screen& screen, bool urgent) {
  if (urgent) screens_at_waits_.push_back(screen);
}

uint8_t ScriptedBackend::take_key() {
  // The queue must not be empty here; wait_for_input returns false once it is.
  const uint8_t key = keys_.front();
  keys_.pop_front();
  return key;
}

}  // namespace test
