#include "encoder/encoder.h"

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

#include "encoder/send_files.h"
#include "encoder/telnet_port.h"
#include "frontend/file_prompt.h"
#include "platform/files/erased_at_signal.h"
#include "platform/files/routines.h"
#include "yapp/work_files.h"

namespace encoder {

namespace {

namespace config = frontend::config;
namespace console = platform::console;
namespace dosfs = platform::dosfs;
namespace file_prompt = frontend::file_prompt;
namespace run_end = frontend::run_end;
namespace work_files = yapp::work_files;
using run_end::create_or_stop;
using run_end::End;
using run_end::FatalStop;
using run_end::Finished;
using run_end::Outcome;
using run_end::RuntimeError;

constexpr char kWriteError[] = "Write error ! (disk may be full!)";
// A file whose size changes while it is read would be sent with a header that
// announces another length.
constexpr char kFileChanged[] = "File changed while reading: ";
constexpr int kFileChangedExitCode = 1;
constexpr char kCannotArrive[] = "File cannot arrive intact over a Telnet port!";

void ask_description(console::Console& console, Encoder& encoder) {
  if (!encoder.config.description || encoder.description_given) return;
  console.write("Description for file : ");
  encoder.description = console.read_line(kMaxDescription);
}

void write_send_request(console::Console& console, const Encoder& encoder) {
  const std::string& yapp_path = encoder.config.yapp_path;
  const std::string name = work_files::under(yapp_path, work_files::kSendRequest);
  console.end_line();
  console.write_line("Writing send req.    : " + name);
  dosfs::File request =
      create_or_stop(name, work_files::under(yapp_path, work_files::kSendRequestInMessages));
  // Sends the name of the entry found, not the typed name, which may carry a directory.
  request.write_text(encoder.config.send_command + " " + encoder.record.name);
  request.end_line();
  // An empty description still gets its line.
  if (encoder.config.description) {
    request.write_text(encoder.description);
    request.end_line();
  }
  request.close();
}

FatalStop file_changed(const Encoder& encoder) {
  return {kFileChanged + encoder.typed_name, Outcome::BadInput, encoder.typed_name,
          kFileChangedExitCode};
}

// The end of a write to the data file that failed, as one host write per
// packet would have shown it: the count as it stood at that write, then the
// stop.
End data_write_failed(console::Console& console, Encoder& encoder) {
  const std::string& yapp_path = encoder.config.yapp_path;
  const FatalStop full{kWriteError, Outcome::IoError,
                       work_files::under(yapp_path, work_files::kData)};
  if (!encoder.write_failure) return full;
  const WriteFailure& failure = *encoder.write_failure;
  if (failure.mark != kTailerMark) {
    encoder.counter.show_mark(console, failure.mark);
    encoder.counter.go_to(console);
  }
  if (failed(failure.error)) {
    return RuntimeError{failure.error,
                        "write " + work_files::under(yapp_path, work_files::kDataPart)};
  }
  return full;
}

// Removes old files of these names under the YAPP path.
void remove_old(const config::EncoderConfig& config,
                std::initializer_list<std::string_view> names) {
  for (const std::string_view name : names) {
    platform::routines::delete_if_exists(work_files::under(config.yapp_path, name));
  }
}

// Erases the files of the run that are not a complete set under their
// names, quietly: the end that comes here is the one to tell, and a part
// file left holds nothing the file to send does not.
void erase_unfinished(Encoder& encoder) {
  for (const std::string& name : encoder.unfinished) {
    try {
      platform::routines::delete_if_exists(name);
    } catch (const RuntimeError&) {
    }
    dosfs::keep_at_signal(name);
  }
  encoder.unfinished.clear();
}

// Gives the header and data files their names, replacing files of those
// names as creating them would have. A signal meets both named or neither;
// a stop between the two erases the header file it named.
void name_send_files(Encoder& encoder) {
  const SignalsHeld held;
  for (const auto& [part, name] : {std::pair{work_files::kHeaderPart, work_files::kHeader},
                                   std::pair{work_files::kDataPart, work_files::kData}}) {
    const std::string from = work_files::under(encoder.config.yapp_path, part);
    const std::string target = work_files::under(encoder.config.yapp_path, name);
    platform::routines::delete_if_exists(target);
    dosfs::rename(from, target);
    dosfs::erase_at_signal(target);
    dosfs::keep_at_signal(from);
    std::erase(encoder.unfinished, from);
    encoder.unfinished.push_back(target);
  }
  for (const std::string& name : encoder.unfinished) dosfs::keep_at_signal(name);
  encoder.unfinished.clear();
}

// The header and data files, under their part names until both are
// complete.
End write_header_and_data(console::Console& console, Encoder& encoder) {
  if (write_header_file(console, encoder) == SendEnd::WriteFailed) {
    return FatalStop{kWriteError, Outcome::IoError,
                     work_files::under(encoder.config.yapp_path, work_files::kHeader)};
  }
  switch (write_data_file(console, encoder)) {
    case SendEnd::Done:
      // Named before "OK !": a failure there is never shown as success.
      name_send_files(encoder);
      console.end_line();
      console.write_line("OK !");
      return Finished{};
    case SendEnd::WriteFailed:
      return data_write_failed(console, encoder);
    case SendEnd::FileChanged:
      break;
  }
  return file_changed(encoder);
}

// "0x0A": a byte as the Telnet lines show it.
std::string hex_of(uint8_t byte) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  return {'0', 'x', kDigits[byte >> 4], kDigits[byte & 0x0F]};
}

void show_change(console::Console& console, const telnet_port::Change& change,
                 std::string_view of) {
  console.write("Telnet port changes  : ");
  console.write(change.cr_nul ? "0x0D 0x00" : hex_of(change.byte));
  console.write_line(", byte " + std::to_string(change.offset + 1) + " of the " + std::string(of));
}

// For a Telnet port, before anything is written: what the port would change
// of the header and of the file, with what the BBS then does, and the stop
// unless forced.
std::optional<End> check_telnet_port(console::Console& console, Encoder& encoder) {
  const TelnetCheck check = check_for_telnet_port(encoder);
  if (!check.header && !check.file) return std::nullopt;
  if (check.header) {
    show_change(console, *check.header, "header");
    console.write_line("The BBS cannot take the header: it does not answer it.");
  }
  if (check.file) {
    show_change(console, *check.file, "file");
    console.write_line(encoder.config.yappc
                           ? "The BBS refuses the file by its checksums."
                           : "The BBS may report the file received and store nothing.");
  }
  if (encoder.config.telnet_forced) {
    console.write_line("Forced: the files are made all the same.");
    return std::nullopt;
  }
  return FatalStop{kCannotArrive, Outcome::BadInput, encoder.typed_name};
}

}  // namespace

bool is_work_file(const config::EncoderConfig& config, std::string_view name) {
  for (const std::string_view work_file :
       {work_files::kSendRequest, work_files::kHeader, work_files::kData, work_files::kHeaderPart,
        work_files::kDataPart}) {
    if (dosfs::same_file(name, work_files::under(config.yapp_path, work_file))) return true;
  }
  return false;
}

End work_file_refused(std::string_view typed_name) {
  return FatalStop{"File to send is a work file: " + std::string(typed_name), Outcome::CannotCreate,
                   std::string(typed_name)};
}

End not_a_file_refused(std::string_view typed_name) {
  return FatalStop{file_prompt::not_a_file_to_send(typed_name), Outcome::NoInput,
                   std::string(typed_name)};
}

End write_send_files(console::Console& console, Encoder& encoder) {
  if (encoder.record.size > kMaxFileSize) {
    return FatalStop{"File too big for YAPP (max 2147483647 bytes)", Outcome::BadInput,
                     encoder.typed_name};
  }
  const std::string source = name_to_open(encoder.typed_name, encoder.record.name);
  const bool checked = !encoder.not_a_work_file.empty() && source == encoder.not_a_work_file;
  if (!checked && is_work_file(encoder.config, source)) {
    return work_file_refused(encoder.typed_name);
  }
  // Told before anything is written, as the open of the file would only
  // fail once the send request and the header are made.
  if (dosfs::is_device(source)) {
    return not_a_file_refused(encoder.typed_name);
  }
  if (encoder.config.telnet) {
    if (auto refused = check_telnet_port(console, encoder)) return std::move(*refused);
  }
  ask_description(console, encoder);
  remove_old(encoder.config, {work_files::kHeader, work_files::kData});
  write_send_request(console, encoder);
  End end;
  try {
    end = write_header_and_data(console, encoder);
  } catch (...) {
    erase_unfinished(encoder);
    throw;
  }
  erase_unfinished(encoder);
  return end;
}

void remove_old_send_request(const config::EncoderConfig& config) {
  remove_old(config, {work_files::kSendRequest});
}

int run(console::Console& console, std::string_view config_file) {
  Encoder encoder;
  return run_end::run_program(console, [&] {
    file_prompt::ChosenFile chosen = file_prompt::choose_file_to_send(
        console, encoder.config, remove_old_send_request, config_file);
    encoder.typed_name = std::move(chosen.typed_name);
    encoder.record = std::move(chosen.record);
    return write_send_files(console, encoder);
  });
}

int run(console::Console& console) {
  return run(console, config::kFileName);
}

}  // namespace encoder
