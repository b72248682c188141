/*
 * Copies the argument bytes unchanged into strings the caller owns, without checking their
 * encoding.
 */
#include "platform/process/process_arguments.h"

namespace platform::process_arguments {

std::vector<std::string> utf8(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

}  // namespace platform::process_arguments
