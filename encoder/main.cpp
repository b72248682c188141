/*
 * Hands the command line to run_command_line together with a callback for the full-screen run. The
 * terminal backend and console are built inside that callback, so a batch run or usage error does
 * not construct them.
 */
#include "encoder/encoder.h"
#include "platform/terminal.h"

int main(int argc, char** argv) {
  frontend::command_line::Arguments arguments(argc, argv);
  return encoder::run_command_line(arguments.argc(), arguments.argv(),
                                   frontend::command_line::standard_streams(),
                                   [](std::string_view config_file) {
                                     platform::terminal::TerminalBackend backend(0, 1);
                                     platform::console::Console console(backend);
                                     return encoder::run(console, config_file);
                                   });
}
