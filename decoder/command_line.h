// vornc's command line, above the hub: the program's main calls it, and
// nothing below it includes this header.
#pragma once

#include <functional>
#include <string_view>

#include "frontend/command_line.h"

namespace decoder {

// vornc's command line: --help, --version and usage errors; with a capture
// or an option other than --config a batch run; with neither, `interactive`
// runs the full-screen program with the configuration file to read. Gives
// the exit code.
int run_command_line(int argc, char** argv, const frontend::command_line::Streams& streams,
                     const std::function<int(std::string_view config_file)>& interactive);

}  // namespace decoder
