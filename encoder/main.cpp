#include "console.h"
#include "encoder.h"
#include "terminal.h"

int main() {
  terminal::TerminalBackend backend(0, 1);
  console::Console console(backend);
  return encoder::run(console);
}
