// The names both programs give the layers below them. A program's own
// namespace takes them in with `using namespace frontend::program_names;`, so
// that its code says dosfs::File and fatal_stop as the layers' own code does.
#pragma once

#include "frontend/block_counter.h"
#include "frontend/command_line.h"
#include "frontend/config.h"
#include "frontend/file_prompt.h"
#include "frontend/help_screens.h"
#include "platform/console.h"
#include "platform/dos_names.h"
#include "platform/dosfs.h"
#include "platform/program_end.h"
#include "platform/routines.h"
#include "yapp/packet.h"
#include "yapp/work_files.h"

namespace frontend::program_names {

namespace block_counter = frontend::block_counter;
namespace command_line = frontend::command_line;
namespace config = frontend::config;
namespace console = platform::console;
namespace dos_names = platform::dos_names;
namespace dosfs = platform::dosfs;
namespace file_prompt = frontend::file_prompt;
namespace help_screens = frontend::help_screens;
namespace packet = yapp::packet;
namespace work_files = yapp::work_files;
using platform::DosError;
using platform::failed;
using platform::program_end::end_program;
using platform::program_end::Outcome;
using platform::program_end::runtime_error_stop;
using platform::routines::create_or_stop;
using platform::routines::delete_if_exists;
using platform::routines::fatal_stop;
using platform::routines::run_program;

}  // namespace frontend::program_names
