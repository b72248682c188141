#include "platform/process/program_end.h"

#include <cstdio>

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
  before_end();
  throw RuntimeError{code, std::string(where), operation};
}

}  // namespace platform::program_end
