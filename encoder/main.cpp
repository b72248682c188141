/*
 * Passes the command line to run_command_line with a callback that runs the encoder on a terminal
 * console and works out its exit code.
 */
#include "encoder/command_line.h"
#include "encoder/encoder.h"
#include "platform/console/terminal.h"

int main(int argc, char** argv) {
  frontend::command_line::Arguments arguments(argc, argv);
  const frontend::command_line::Streams streams = frontend::command_line::standard_streams();
  return encoder::run_command_line(arguments.argc(), arguments.argv(), streams,
                                   [&](std::string_view config_file) {
                                     // Built inside the callback, so main sets up no terminal
                                     // unless the callback is called.
                                     platform::terminal::TerminalBackend backend(0, 1);
                                     platform::console::Console console(backend);
                                     const int exit_code = encoder::run(console, config_file);
                                     // The backend is asked about failed output only after the
                                     // run, so the whole run counts.
                                     return frontend::command_line::interactive_exit_code(
                                         streams, "vornt", exit_code, backend.output_failed());
                                   });
}
