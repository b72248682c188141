#include "console.h"
#include "decoder.h"
#include "terminal.h"

int main() {
  terminal::TerminalBackend backend(0, 1);
  console::Console console(backend);
  return decoder::run(console);
}
