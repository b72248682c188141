// The program's arguments in the form host names take in this layer, UTF-8:
// on POSIX the bytes as the process was given them, on Windows the command
// line's own wide characters (the C runtime's argv holds the ANSI code page,
// which cannot hold every name).
#pragma once

#include <string>
#include <vector>

namespace platform::process_arguments {

std::vector<std::string> utf8(int argc, char** argv);

}  // namespace platform::process_arguments
