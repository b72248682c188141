// Prints vornc's table of damage kinds for the documentation test, one kind
// a line: its token, what the capture shows, the setting to change, and
// whether --repair undoes it, separated by tabs.
#include <cstdio>
#include <string>

#include "decoder/damage_kinds.h"

int main() {
  for (const decoder::damage::KindInfo& kind : decoder::damage::kKinds) {
    const std::string line = std::string(kind.token) + '\t' + std::string(kind.shows) + '\t' +
                             std::string(kind.advice) + '\t' + (kind.repairable ? "yes" : "no");
    std::printf("%s\n", line.c_str());
  }
  return 0;
}
