#include "platform/console.h"
#include "decoder/decoder.h"
#include "platform/terminal.h"

int main() {
  terminal::TerminalBackend backend(0, 1);
  console::Console console(backend);
  return decoder::run(console);
}
