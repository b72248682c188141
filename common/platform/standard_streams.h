// The process's standard output and standard error, written as bytes: no
// line-end translation on any host, so that a run from a script gives the
// same bytes everywhere. A write that fails is dropped.
#pragma once

#include <string_view>

namespace platform::standard_streams {

void write_output(std::string_view text);
void write_error(std::string_view text);

}  // namespace platform::standard_streams
