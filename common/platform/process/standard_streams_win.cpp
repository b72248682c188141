/*
 * Writes bytes straight to the process's standard handles, looked up anew at each call, so no C
 * runtime buffer or text mode comes between.
 */
#include <windows.h>

#include "platform/process/standard_streams.h"

namespace platform::standard_streams {
namespace {

bool write_all(DWORD which, std::string_view text) {
  const HANDLE handle = GetStdHandle(which);
  // Without a handle only an empty text counts as written.
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return text.empty();
  while (!text.empty()) {
    DWORD written = 0;
    // Keeps the length within a DWORD: 150000 bytes go out as 65536, 65536 and 18928 when each
    // write is complete.
    const DWORD chunk = text.size() > 65536 ? 65536 : static_cast<DWORD>(text.size());
    if (!WriteFile(handle, text.data(), chunk, &written, nullptr) || written == 0) return false;
    text.remove_prefix(written);
  }
  return true;
}

}  // namespace

bool write_output(std::string_view text) {
  return write_all(STD_OUTPUT_HANDLE, text);
}

bool write_error(std::string_view text) {
  return write_all(STD_ERROR_HANDLE, text);
}

bool output_is_terminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

}  // namespace platform::standard_streams
