// The console the program runs in: how many processes share it (one when
// Explorer started the program for a double-click or a dropped file; two or
// more under cmd.exe, PowerShell, or a program that started this one in its
// own console), and whether standard input and output are that console.
#include <windows.h>

#include <cstdlib>

#include "platform/process/program_end.h"

namespace platform::program_end {
namespace {

bool is_console(DWORD which) {
  DWORD mode = 0;
  const HANDLE handle = GetStdHandle(which);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

}  // namespace

ConsoleFacts console_facts() {
  ConsoleFacts facts;
  // Room for two is enough to tell one from more; the count comes back whole
  // even when the list does not fit. No console at all gives 0.
  DWORD processes[2];
  facts.console_processes = GetConsoleProcessList(processes, 2);
  facts.input_is_console = is_console(STD_INPUT_HANDLE);
  facts.output_is_console = is_console(STD_OUTPUT_HANDLE);
  facts.no_wait = std::getenv(kNoWaitVariable);
  return facts;
}

}  // namespace platform::program_end
