#include "decoder/recovery.h"

#include <span>
#include <vector>

#include "platform/files/dos_names.h"
#include "platform/files/routines.h"
#include "platform/process/program_end.h"
#include "yapp/packet.h"
#include "yapp/work_files.h"

namespace decoder {

namespace {

namespace console = platform::console;
namespace dosfs = platform::dosfs;
namespace packet = yapp::packet;
namespace work_files = yapp::work_files;
using platform::routines::delete_if_exists;

void show_break_lines(console::Console& console, int64_t counted_length, Mode mode) {
  console.write(static_cast<char>(console::kBell));
  if (can_resume(mode)) {
    console.write_line(kChecksumLine);
    console.write_line("Partial file        ->YAPP.BRK created");
    console.write("Length               : ");
    console.write_number(counted_length);
    console.end_line();
  } else {
    console.write_line(kLengthLine);
    console.write_line("Standard yapp does not");
    console.write_line("support RESUME !");
  }
}

// The resume request under its part name, whole, or nothing: false for a
// disk that took fewer bytes.
bool write_resume_request_part(const std::string& part, int64_t counted_length) {
  const std::vector<uint8_t> bytes = packet::make_resume_request(counted_length);
  bool whole = false;
  try {
    dosfs::File request = dosfs::create(part);
    whole = request.write_block(bytes) == bytes.size();
    request.close();
  } catch (const platform::program_end::RuntimeError&) {
    delete_if_exists(part);
    throw;
  }
  if (!whole) delete_if_exists(part);
  return whole;
}

}  // namespace

std::string backup_name(std::string_view capture_name) {
  const size_t dot =
      capture_name.find('.', platform::dos_names::directory_part(capture_name).size());
  const std::string_view kept =
      dot == std::string_view::npos ? capture_name : capture_name.substr(0, dot);
  return std::string(kept) + "." + std::string(work_files::kBackupExtension);
}

bool keeps_capture_name(const Decoder& decoder) {
  const std::string backup = backup_name(decoder.capture_name);
  // A capture chosen as "x.Bak" already bears its backup name, and a decoded
  // file called like the backup must not be erased for it. A followed
  // capture whose name the terminal gave to another file, or to none, has no
  // name left to change.
  return (decoder.follow && decoder.follow->capture_gone()) ||
         (decoder.capture && decoder.capture->is(backup)) ||
         dosfs::same_file(backup, decoder.decoded_name);
}

void backup_rename(const Decoder& decoder) {
  if (keeps_capture_name(decoder)) return;
  const std::string backup = backup_name(decoder.capture_name);
  delete_if_exists(backup);
  dosfs::rename(decoder.capture_name, backup);
}

std::optional<platform::program_end::RuntimeError> backup_rename_blocked(const Decoder& decoder) {
  const std::string backup = backup_name(decoder.capture_name);
  // As backup_rename: nothing is renamed onto the capture itself or the
  // decoded file (whose own creation says what stands in its way).
  if ((decoder.capture && decoder.capture->is(backup)) ||
      dosfs::same_file(backup, decoder.decoded_name)) {
    return std::nullopt;
  }
  const uint8_t kRefused = dosfs::kReadOnly | dosfs::kHidden | dosfs::kSystem | dosfs::kDirectory;
  dosfs::Search search;
  if (!failed(search.first_match(backup, dosfs::kAnyEntry))) {
    if ((search.record().attributes & kRefused) == 0) return std::nullopt;
    return platform::program_end::RuntimeError{platform::DosError::AccessDenied, "erase " + backup};
  }
  if (platform::dos_names::can_create(platform::dos_names::split(backup).name)) return std::nullopt;
  return platform::program_end::RuntimeError{platform::DosError::AccessDenied,
                                             "rename " + decoder.capture_name + " to " + backup};
}

namespace {

// The size of an existing file, or nothing.
std::optional<uint64_t> size_of(std::string_view name) {
  dosfs::Search search;
  if (failed(search.first_match(name, dosfs::kAnyEntry))) return std::nullopt;
  return search.record().size;
}

// After a failed step of the break report: YAPP.ERR made to agree with
// whatever YAPP.BRK now holds (a move can fail after the new data arrived):
// the new request when YAPP.BRK holds the new data, else the old one kept.
// A request that cannot be put in place is removed: a request that asks for
// the wrong place would join the rest of the file at the wrong offset.
void settle_request(const Decoder& decoder, const std::string& partial, const std::string& part,
                    const std::string& request) {
  try {
    if (size_of(partial) == static_cast<uint64_t>(decoder.counted_length)) {
      dosfs::replace(part, request);
    } else {
      delete_if_exists(part);
    }
  } catch (const platform::program_end::RuntimeError&) {
    delete_if_exists(request);
  }
}

}  // namespace

bool break_report(console::Console& console, const Decoder& decoder) {
  const std::string partial = work_files::under(decoder.yapp_path, work_files::kPartialData);
  const bool resumable = can_resume(decoder.mode);
  if (!resumable) {
    // Standard YAPP cannot be resumed: what arrived is dropped, and a
    // YAPP.BRK and YAPP.ERR an earlier YappC attempt left, which a later one
    // can still resume, stay as they were.
    delete_if_exists(decoder.decoded_name);
    console.end_line();
    show_break_lines(console, decoder.counted_length, decoder.mode);
    return true;
  }
  const std::string request = work_files::under(decoder.yapp_path, work_files::kResumeRequest);
  const std::string request_part =
      work_files::under(decoder.yapp_path, work_files::kResumeRequestPart);
  // Written before anything is replaced: a request that cannot be written
  // whole leaves the earlier attempt's files as they were.
  if (!write_resume_request_part(request_part, decoder.counted_length)) return false;
  // A decoded file that is itself "YAPP.BRK" is already where it belongs.
  try {
    if (!dosfs::same_file(decoder.decoded_name, partial)) {
      dosfs::replace(decoder.decoded_name, partial);
    }
    dosfs::replace(request_part, request);
  } catch (const platform::program_end::RuntimeError&) {
    settle_request(decoder, partial, request_part, request);
    throw;
  }
  console.end_line();
  show_break_lines(console, decoder.counted_length, decoder.mode);
  return true;
}

std::optional<std::string> find_partial_data(std::string_view yapp_path) {
  dosfs::Search search;
  if (failed(search.first_match(work_files::under(yapp_path, work_files::kPartialData),
                                dosfs::kAnyEntry))) {
    return std::nullopt;
  }
  // Plain joining is enough because the path prefix is empty or ends in a backslash.
  return std::string(yapp_path) + search.record().name;
}

std::optional<uint64_t> waiting_saved_part(std::string_view yapp_path) {
  dosfs::Search search;
  if (failed(search.first_match(work_files::under(yapp_path, work_files::kPartialData),
                                dosfs::kAnyEntry))) {
    return std::nullopt;
  }
  const dosfs::SearchRecord& partial = search.record();
  if ((partial.attributes & dosfs::kDirectory) != 0 || partial.size == 0) return std::nullopt;
  return partial.size;
}

int64_t join_step(Decoder& decoder, dosfs::File& source, dosfs::File& decoded) {
  decoded.set_mark(decoder.counter.mark());
  int64_t copied = 0;
  // Written from where the bytes lie in the read buffer, a buffer at a time.
  for (;;) {
    const std::span<const uint8_t> got = source.peek(dosfs::File::kMaxPeek);
    if (got.empty()) break;
    const size_t put = decoded.write_block(got);
    copied += static_cast<int64_t>(put);
    // A short copy would go on with a gap in the joined file.
    if (put < got.size()) break;
    source.skip(put);
  }
  source.close();
  return copied;
}

}  // namespace decoder
