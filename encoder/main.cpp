#include "platform/console.h"
#include "encoder/encoder.h"
#include "platform/terminal.h"

int main() {
  terminal::TerminalBackend backend(0, 1);
  console::Console console(backend);
  return encoder::run(console);
}
