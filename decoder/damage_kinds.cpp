#include "decoder/damage_kinds.h"

namespace decoder::damage {

static_assert(
    [] {
      for (size_t i = 0; i < kKinds.size(); ++i) {
        if (static_cast<size_t>(kKinds[i].kind) != i) return false;
      }
      return true;
    }(),
    "the table holds each kind at its own place");

std::string repairable_tokens() {
  std::string tokens;
  for (const KindInfo& k : kKinds) {
    if (!k.repairable) continue;
    if (!tokens.empty()) tokens += ", ";
    tokens += k.token;
  }
  return tokens;
}

}  // namespace decoder::damage
