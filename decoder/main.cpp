/*
 * Runs the decoder on a console over the terminal and returns its exit code.
 */
#include "decoder/decoder.h"
#include "platform/console.h"
#include "platform/terminal.h"

namespace console = platform::console;
namespace terminal = platform::terminal;

int main() {
  terminal::TerminalBackend backend(0, 1);
  console::Console console(backend);
  return decoder::run(console);
}
