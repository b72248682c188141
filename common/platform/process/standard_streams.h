// The process's standard output and standard error, written as bytes: no
// line-end translation on any host, so that a run from a script gives the
// same bytes everywhere. False when not all of the text could be written,
// also when the reader of a pipe has gone (never a signal).
#pragma once

#include <string_view>

namespace platform::standard_streams {

bool write_output(std::string_view text);
bool write_error(std::string_view text);

// True when standard output is a terminal (a console window on Windows), on
// which a line may be rewritten in place.
bool output_is_terminal();

}  // namespace platform::standard_streams
