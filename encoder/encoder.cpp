/*
 * Takes a chosen file through the steps that make the upload files. The full-screen run fills an
 * Encoder with the typed name and the directory entry found, then calls write_send_files, as a
 * batch run does with its own Encoder. The size and name checks come first there, before a file is
 * created; the description must be known before the send request is written, and the header and
 * data follow last.
 */
#include "encoder/encoder.h"

#include "encoder/send_files.h"
#include "frontend/file_prompt.h"
#include "platform/program_end.h"
#include "platform/routines.h"

namespace encoder {

namespace {

void refuse_unannounceable_size(const Encoder& encoder) {
  // A size of exactly 2147483647 passes. The header step narrows the size to 32 bits, so this
  // check has to come before it.
  if (encoder.record.size > kMaxFileSize) {
    fatal_stop("File too big for YAPP (max 2147483647 bytes)", Outcome::BadInput,
               encoder.typed_name);
  }
}

// Sending one of the files this run writes would destroy it while it is read.
void refuse_work_file(const Encoder& encoder) {
  // Compares the name the data step will open, so a typed name with a "?" is judged by the entry
  // it found.
  const std::string source = name_to_open(encoder.typed_name, encoder.record.name);
  for (const std::string_view work_file :
       {work_files::kSendRequest, work_files::kHeader, work_files::kData}) {
    if (dosfs::same_file(source, work_files::under(encoder.config.yapp_path, work_file))) {
      fatal_stop("File to send is a work file: " + encoder.typed_name, Outcome::CannotCreate,
                 encoder.typed_name);
    }
  }
}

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

}  // namespace

void write_send_files(console::Console& console, Encoder& encoder) {
  refuse_unannounceable_size(encoder);
  refuse_work_file(encoder);
  ask_description(console, encoder);
  write_send_request(console, encoder);
  write_header_and_data(console, encoder);
}

void remove_old_send_request(const config::EncoderConfig& config) {
  delete_if_exists(work_files::under(config.yapp_path, work_files::kSendRequest));
}

int run(console::Console& console, std::string_view config_file) {
  Encoder encoder;
  return run_program(console, [&] {
    file_prompt::ChosenFile chosen = file_prompt::choose_file_to_send(
        console, encoder.config, remove_old_send_request, config_file);
    encoder.typed_name = std::move(chosen.typed_name);
    encoder.record = std::move(chosen.record);
    write_send_files(console, encoder);
    return 0;
  });
}

int run(console::Console& console) {
  return run(console, config::kFileName);
}

}  // namespace encoder
