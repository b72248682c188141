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

// A kind told by a view has the view that undoes it, and no other kind has
// one; --repair undoes a view's kind or takes a late header where it stands.
static_assert(
    [] {
      for (const KindInfo& k : kKinds) {
        if ((k.told == Told::View) != (k.undo != Undo::None)) return false;
        if (k.repairable && k.told != Told::View && k.told != Told::Header) return false;
      }
      return true;
    }(),
    "each kind's telling, undoing and repair agree");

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
