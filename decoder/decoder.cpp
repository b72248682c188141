#include "decoder/decoder.h"

#include <functional>
#include <optional>
#include <span>

#include "decoder/block_decoder.h"
#include "decoder/capture_scan.h"
#include "decoder/header_search.h"
#include "decoder/recovery.h"
#include "decoder/resume_match.h"
#include "platform/files/dos_names.h"
#include "platform/files/routines.h"
#include "yapp/work_files.h"

namespace decoder {

namespace {

namespace block_counter = frontend::block_counter;
using capture_scan::Form;
namespace config = frontend::config;
namespace console = platform::console;
namespace dosfs = platform::dosfs;
namespace run_end = frontend::run_end;
namespace work_files = yapp::work_files;
using platform::DosError;
using platform::routines::delete_if_exists;
using run_end::End;
using run_end::FatalStop;
using run_end::Finished;
using run_end::Outcome;
using run_end::RuntimeError;

constexpr char kShortRead[] = "All bytes requested not received (disc error??)";
constexpr char kNoStart[] =
    "Start of block expected, not found! (trying to decode YappC as standard??)";
constexpr char kDiskFull[] = "Trying to write, not able ! (disc full??)";
constexpr char kNotEnded[] = "End of file expected, not found! (damaged transfer??)";

// The auto choice's ends: these words, then the modes to try, as options
// in a run from a script and as answers on the screen (A at the question).
constexpr char kReadsNeither[] = "The capture reads neither as YappC nor as standard YAPP: ";
constexpr char kReadsAlike[] = "The capture reads alike as YappC and as standard YAPP: ";

// The start of the line of a break that leaves a waiting YAPP.BRK as it is.
constexpr char kCannotResume[] = "This transfer cannot be resumed while YAPP.BRK waits: ";

// How a line names the mode that fits: the answer to the mode question, or
// the option of a run from a script.
std::string answer(const Decoder& decoder, char key) {
  if (!decoder.from_script) return std::string("answer ") + key;
  return std::string("use -m ") + static_cast<char>(key - 'A' + 'a');
}

// "try -m c or -m s" from a script, "try answer C or S" on the screen.
std::string modes_to_try(const Decoder& decoder, std::string_view verb) {
  return std::string(verb) + (decoder.from_script ? " -m c or -m s" : " answer C or S");
}

std::string reads_as(const Decoder& decoder, Form form) {
  return form == Form::Standard
             ? "The capture reads as standard YAPP: " + answer(decoder, 'S') + "."
             : "The capture reads as YappC: " + answer(decoder, 'C') + ".";
}

void show_info_lines(console::Console& console, Decoder& decoder, const Header& header) {
  // The bytes before this transfer's data, from where its bytes begin.
  const uint64_t removed = header.header_size - decoder.start;
  console.write("Capture file type    : ");
  console.write_line(has_checksums(decoder.mode) ? "YappC" : "Yapp");
  console.end_line();
  console.write_line("Writing file         : " + decoder.decoded_name);
  console.write("Received length      : ");
  console.write_number(decoder.announced_length);
  console.end_line();
  console.end_line();
  console.write("Removing header      : ");
  console.write_number(static_cast<long long>(removed));
  console.end_line();
  console.end_line();
  console.write("256 byte blocks      : ");
  console.write_number(block_counter::block_total(decoder.announced_length));
  console.write('/');
  decoder.counter.place_at_cursor(console);
}

bool is_capture(const Decoder& decoder, std::string_view name) {
  return decoder.capture && decoder.capture->is(name);
}

std::string partial_data_name(const Decoder& decoder) {
  return work_files::under(decoder.yapp_path, work_files::kPartialData);
}

std::string resume_request_name(const Decoder& decoder) {
  return work_files::under(decoder.yapp_path, work_files::kResumeRequest);
}

// A capture under the name of a file that a break or a join erases or
// replaces would be lost with it: "YAPP.BRK" in every mode, "YAPP.ERR" in the
// modes that write a resume request.
bool is_work_file_capture(const Decoder& decoder) {
  return is_capture(decoder, partial_data_name(decoder)) ||
         (can_resume(decoder.mode) && is_capture(decoder, resume_request_name(decoder)));
}

// The decoded file must not be the capture it comes from, nor the repaired
// copy read in its place, nor the partial data of a broken transfer, nor,
// while those wait, the resume request that asks for the rest: creating it
// would destroy them.
bool destroys_input(const Decoder& decoder) {
  return is_capture(decoder, decoder.decoded_name) ||
         (!decoder.read_name.empty() &&
          dosfs::same_file(decoder.decoded_name, decoder.read_name)) ||
         dosfs::same_file(decoder.decoded_name, partial_data_name(decoder)) ||
         (find_partial_data(decoder.yapp_path) &&
          dosfs::same_file(decoder.decoded_name, resume_request_name(decoder)));
}

// A run never replaces a file it decoded itself: a later transfer of the
// capture whose name reaches one (the same name again, or another spelling
// of it) stops before it is made, naming the earlier one.
std::optional<End> decoded_earlier(const Decoder& decoder) {
  for (const DecodedFile& earlier : decoder.decoded_earlier) {
    if (!earlier.file.is(decoder.decoded_name)) continue;
    return FatalStop{"Unable to open file: " + decoder.decoded_name + " (" + earlier.name +
                         " was decoded earlier in this run)",
                     Outcome::CannotCreate, decoder.decoded_name};
  }
  return std::nullopt;
}

FatalStop unable_to_open(const Decoder& decoder) {
  return {"Unable to open file: " + decoder.decoded_name, Outcome::CannotCreate,
          decoder.decoded_name};
}

// The stop of a decoded file the file service refused, with the reason where
// the name does not tell it: on a line of its own below the stop on the
// screen; in a run from a script in the one line of the stop, as the
// stop of a file decoded earlier gives its reason.
FatalStop refused_decoded_file(const Decoder& decoder) {
  FatalStop stop = unable_to_open(decoder);
  const std::optional<dosfs::CreateRefusal> refusal =
      dosfs::why_not_creatable(decoder.decoded_name);
  if (!refusal) return stop;
  const std::string reason = refusal->reason == dosfs::CreateRefusal::Reason::Device
                                 ? decoder.decoded_name + " names a device, not a file"
                                 : "The file system takes " + decoder.decoded_name +
                                       " for the existing " + refusal->existing;
  if (decoder.from_script) {
    stop.message += " (" + reason + ")";
  } else {
    stop.next_line = reason;
  }
  return stop;
}

// The end of a write to the decoded file that failed, as one host write per
// packet would have shown it: the count as it stood at that write, then the
// stop.
End write_failed(console::Console& console, Decoder& decoder) {
  const WriteFailure& failure = *decoder.write_failure;
  decoder.counter.show_mark(console, failure.mark);
  // A run from a script: the blocks line ends in the count, none written yet.
  if (decoder.from_script && failure.mark == 0) console.write_number(0);
  if (failed(failure.error)) {
    return RuntimeError{failure.error, "write " + decoder.decoded_name};
  }
  return FatalStop{kDiskFull, Outcome::IoError, decoder.decoded_name};
}

// The recovery files of the earlier attempt, unless the joined file itself
// was given one of their names.
void remove_recovery_files(const Decoder& decoder) {
  for (const std::string& name : {resume_request_name(decoder), partial_data_name(decoder)}) {
    if (!dosfs::same_file(name, decoder.decoded_name)) delete_if_exists(name);
  }
}

// The saved part of a broken transfer is replaced only by its own
// resumption: a join. Any other YappC transfer that breaks while a non-empty
// YAPP.BRK waits leaves it and its YAPP.ERR as they are, its own data under
// the decoded file's name, and the capture under its name, to be decoded
// again; the line names the join when the header announces more than
// YAPP.BRK holds, so that the capture may be its resumption. Nothing when
// the break report can be made.
// A break report would also replace a file that an earlier transfer of the
// run decoded under the name "YAPP.BRK" or "YAPP.ERR": the first such file,
// or nothing.
std::optional<std::string> work_file_decoded_earlier(const Decoder& decoder) {
  for (const DecodedFile& earlier : decoder.decoded_earlier) {
    if (earlier.file.is(decoder.decoded_name)) continue;
    if (earlier.file.is(partial_data_name(decoder)) ||
        earlier.file.is(resume_request_name(decoder))) {
      return earlier.name;
    }
  }
  return std::nullopt;
}

std::optional<End> keep_saved_part(console::Console& console, const Decoder& decoder) {
  if (decoder.mode == Mode::Join || checksum_bytes(decoder.mode) == 0) return std::nullopt;
  std::optional<FatalStop> stop;
  if (const std::optional<std::string> earlier = work_file_decoded_earlier(decoder)) {
    stop = FatalStop{"This transfer cannot be resumed: its break report would replace " + *earlier +
                         ", decoded earlier in this run.",
                     Outcome::BadInput, decoder.capture_name};
  } else {
    // A decoded file called "YAPP.BRK" was made where none waited.
    if (dosfs::same_file(decoder.decoded_name, partial_data_name(decoder))) return std::nullopt;
    const std::optional<uint64_t> saved = waiting_saved_part(decoder.yapp_path);
    if (!saved) return std::nullopt;
    const bool may_resume =
        decoder.announced_length > 0 && static_cast<uint64_t>(decoder.announced_length) > *saved;
    stop =
        FatalStop{std::string(kCannotResume) + (may_resume ? answer(decoder, 'J') + " to join them."
                                                           : "move YAPP.BRK away."),
                  Outcome::BadInput, decoder.capture_name};
  }
  const std::string kept = "Partial file kept as " + decoder.decoded_name;
  if (decoder.from_script) {
    console.end_line();
    console.write_line(kept);
  } else {
    stop->next_line = kept;
  }
  return *stop;
}

// The break given up for the repair the operator takes instead: nothing
// when no repair is offered or the offer is declined.
std::optional<End> repair_instead(Decoder& decoder) {
  if (!decoder.offer_repair) return std::nullopt;
  const std::function<bool()> offer = std::move(decoder.offer_repair);
  decoder.offer_repair = nullptr;
  if (!offer()) return std::nullopt;
  decoder.repair_taken = true;
  // What arrived before the break, which the break report would have saved
  // as YAPP.BRK: the repaired decoding makes the whole file.
  delete_if_exists(decoder.decoded_name);
  return Finished{Outcome::Broken, decoder.capture_name, "repaired instead"};
}

End break_report_end(console::Console& console, Decoder& decoder) {
  if (auto kept = keep_saved_part(console, decoder)) return *kept;
  if (auto taken = repair_instead(decoder)) return *taken;
  if (!break_report(console, decoder)) {
    return FatalStop{kDiskFull, Outcome::IoError,
                     work_files::under(decoder.yapp_path, work_files::kResumeRequest)};
  }
  return Finished{Outcome::Broken, decoder.capture_name,
                  has_checksums(decoder.mode) ? kChecksumLine : kLengthLine};
}

// The backup name, now or, for a caller that decodes more transfers of the
// capture, once it is done with them.
void give_backup_name(Decoder& decoder) {
  if (!decoder.defer_backup) {
    backup_rename(decoder);
  } else if (keeps_capture_name(decoder)) {
    // Told now, while the decoded file still bears its name.
    decoder.backup_refused = true;
  } else {
    decoder.backup_due = true;
  }
}

// The header's date on the decoded file, now closed. A courtesy: a time the
// host does not take leaves the file with the time of its writing, and the
// bytes, which are what the verdict tells, are not touched.
void give_file_time(const Decoder& decoder) {
  if (!decoder.file_time) return;
  static_cast<void>(dosfs::try_set_modification_time(decoder.decoded_name, *decoder.file_time));
}

void show_counted_length(console::Console& console, const Decoder& decoder) {
  console.end_line();
  console.write("Counted length       : ");
  console.write_number(decoder.counted_length);
  console.end_line();
  console.end_line();
}

// The length verdict after a decoding that went through, and what follows it:
// the break report for a total short of the announced length; otherwise the
// recovery files of a join removed and the capture given its backup name.
End verdict(console::Console& console, Decoder& decoder) {
  show_counted_length(console, decoder);
  if (decoder.counted_length < decoder.announced_length) return break_report_end(console, decoder);
  give_file_time(decoder);
  const bool complete = decoder.counted_length == decoder.announced_length;
  if (complete) {
    // The repair's line, and any line after it.
    std::string_view repaired = decoder.repaired;
    for (std::string_view label = "Repaired             : "; !repaired.empty(); label = "") {
      const size_t end = repaired.find('\n');
      console.write_line(std::string(label) + std::string(repaired.substr(0, end)));
      repaired = end == std::string_view::npos ? "" : repaired.substr(end + 1);
    }
    // The auto choice joined: what of the file came from YAPP.BRK (an empty
    // one gave nothing, and its join is a decoding).
    if (decoder.joined_by_choice && decoder.joined_length > 0) {
      console.write("Joined YAPP.BRK      : ");
      console.write_number(decoder.joined_length);
      console.write_line(decoder.joined_length == 1 ? " byte" : " bytes");
    }
    console.write_line("OK !");
  } else {
    console.write("File size is too BIG");
    console.write(static_cast<char>(console::kBell));
    console.write_line("!");
  }
  if (decoder.mode == Mode::Join) remove_recovery_files(decoder);
  give_backup_name(decoder);
  if (complete) return Finished{};
  return Finished{Outcome::BadInput, decoder.capture_name, "File size is too BIG!"};
}

// The count met the header's size where the transfer does not end: a byte
// was lost or changed on the way, and the file is not the one sent. Told
// where "OK !" would stand; the decoded file stays as written, for the
// operator to look at, and nothing else is made, erased or renamed: no break
// files (a resume would start behind bytes that may be wrong), a join's
// saved part kept, the capture under its name for another try.
End not_ended(console::Console& console, const Decoder& decoder) {
  show_counted_length(console, decoder);
  console.write(static_cast<char>(console::kBell));
  console.write_line(kNotEnded);
  return Finished{Outcome::BadInput, decoder.capture_name, kNotEnded};
}

// The data decoded before the packet that failed or never came go to the
// break report.
End break_at_packet(console::Console& console, Decoder& decoder, dosfs::File& capture,
                    dosfs::File& decoded) {
  decoded.close();
  capture.close();
  if (auto kept = keep_saved_part(console, decoder)) return *kept;
  if (auto taken = repair_instead(decoder)) return *taken;
  give_backup_name(decoder);
  return break_report_end(console, decoder);
}

// What the end of the block decoding means, with both files still open.
End after_blocks(console::Console& console, Decoder& decoder, BlockEnd end, dosfs::File& capture,
                 dosfs::File& decoded) {
  // Every gathered write is on the disk before the end is told: one that
  // fails there is the end, as it would have been had each packet been
  // written at once.
  decoded.flush();
  if (decoder.write_failure) return write_failed(console, decoder);
  // A run from a script writes its lines at the end: the blocks line ends in
  // its count, written now, while the line stands where it was placed (the
  // lines that follow, and the next transfer's, may scroll it away).
  if (decoder.from_script) decoder.counter.show_as_it_stands(console);
  switch (end) {
    case BlockEnd::NoStart:
      return FatalStop{kNoStart, Outcome::BadInput, decoder.capture_name};
    case BlockEnd::CaptureEnded:
      // A YappC transfer that broke off between two packets keeps what
      // arrived, as one whose next packet arrived damaged.
      if (can_resume(decoder.mode) && decoder.counted_length < decoder.announced_length) {
        return break_at_packet(console, decoder, capture, decoded);
      }
      return FatalStop{kShortRead, Outcome::BadInput, decoder.capture_name};
    case BlockEnd::WriteFailed:
      return write_failed(console, decoder);
    case BlockEnd::ChecksumError:
      return break_at_packet(console, decoder, capture, decoded);
    case BlockEnd::Reached:
    case BlockEnd::NotEnded:
    case BlockEnd::DataEnded:
      break;
  }
  decoder.end_position = capture.position();
  decoded.close();
  capture.close();
  if (end == BlockEnd::NotEnded) return not_ended(console, decoder);
  return verdict(console, decoder);
}

// From the created decoded file to the end of the run: the join, the blocks
// and what follows them.
End decode_into(console::Console& console, Decoder& decoder, const Header& header,
                dosfs::File& partial, dosfs::File& capture, dosfs::File& decoded) {
  BlockEnd end = BlockEnd::Reached;
  if (decoder.mode == Mode::Join) {
    decoder.counted_length = join_step(decoder, partial, decoded);
    decoder.joined_length = decoder.counted_length;
    decoder.counter.count = (decoder.counted_length + 255) / 256;
    if (decoder.write_failure) end = BlockEnd::WriteFailed;
  }
  // An empty file's header is followed by the end-of-file packet: no packets.
  if (end == BlockEnd::Reached && !header.empty_file) {
    end = decode_blocks(console, decoder, capture, decoded);
  }
  return after_blocks(console, decoder, end, capture, decoded);
}

// Mode::Auto becomes the form the packets follow to the transfer's end; an
// empty file, which has none, is standard YAPP. A dated header is YappC's
// whatever its packets look like: senders date only YappC headers, and a
// YappC capture that lost a byte may still frame as standard YAPP up to its
// count. Nothing when the form is chosen, else the stop.
std::optional<End> choose_form(Decoder& decoder, const Header& header, Form form) {
  if (header.empty_file) {
    form = Form::Standard;
  } else if (header.date) {
    form = Form::YappC;
  }
  switch (form) {
    case Form::YappC:
      decoder.mode = Mode::YappC;
      return std::nullopt;
    case Form::Standard:
      decoder.mode = Mode::Standard;
      return std::nullopt;
    case Form::Neither:
      return FatalStop{kReadsNeither + modes_to_try(decoder, "try"), Outcome::BadInput,
                       decoder.capture_name};
    case Form::Alike:
      break;
  }
  return FatalStop{kReadsAlike + modes_to_try(decoder, "use"), Outcome::BadInput,
                   decoder.capture_name};
}

FatalStop refusal(const Decoder& decoder, std::string message) {
  return FatalStop{std::move(message), Outcome::BadInput, decoder.capture_name};
}

// Why an auto run does not join the waiting YAPP.BRK: each work file or
// capture that does not fit it, and -m j where only YAPP.ERR does not (a
// join then makes the file). The capture is read as the join would read it.
std::string not_joined_line(Decoder& decoder, dosfs::File& capture, const Header& header,
                            const WaitingResume& waiting) {
  const uint64_t saved = waiting_saved_part(decoder.yapp_path).value_or(0);
  const std::string bytes = std::to_string(saved) + (saved == 1 ? " byte" : " bytes");
  std::string why;
  if (!waiting.offset) why = "YAPP.ERR does not ask for the rest after its " + bytes;
  bool capture_fits = false;
  if (decoder.mode == Mode::Standard) {
    why += std::string(why.empty() ? "" : "; ") +
           "the capture is standard YAPP, which cannot resume it";
  } else {
    capture_fits =
        match_resume(decoder, capture, header, static_cast<int64_t>(saved)) == Resumption::Resumes;
    if (!capture_fits) {
      why += std::string(why.empty() ? "" : "; ") + "the capture does not resume its " + bytes;
    }
  }
  return "YAPP.BRK not joined: " + why +
         (!capture_fits         ? ""
          : decoder.from_script ? " (-m j joins it)"
                                : " (answer J joins it)");
}

// The partial data of a broken YappC transfer wait for its resumption. An
// auto run joins the capture that is that resumption and tells when it joins
// nothing; a run in mode C writes nothing where its break report could put
// other bytes in place of saved ones: for the resumption itself, for a
// capture that may be it, and for a standard capture, which breaks at once.
// Nothing when the run goes on.
std::optional<End> settle_waiting_resume(console::Console& console, Decoder& decoder,
                                         dosfs::File& capture, const Header& header, Form form,
                                         bool chosen) {
  if (decoder.mode == Mode::Join || (decoder.mode == Mode::Standard && !chosen)) {
    return std::nullopt;
  }
  const WaitingResume waiting = find_waiting_resume(decoder.yapp_path);
  if (!waiting.partial_data) return std::nullopt;
  if (waiting.offset && decoder.mode == Mode::YappC) {
    const bool saved = *waiting.offset > 0;  // an empty YAPP.BRK loses nothing
    if (!chosen && saved && form == Form::Standard) {
      return refusal(decoder, reads_as(decoder, Form::Standard));
    }
    if (chosen || saved) {
      const Resumption resumption = match_resume(decoder, capture, header, *waiting.offset);
      if (resumption == Resumption::Resumes && chosen) {
        decoder.mode = Mode::Join;
        decoder.joined_by_choice = true;
        return std::nullopt;
      }
      if (resumption == Resumption::Resumes && saved) {
        return refusal(decoder, "The capture resumes YAPP.BRK: " + answer(decoder, 'J') + ".");
      }
      if (resumption == Resumption::Undecided && saved) {
        return refusal(decoder, "The capture may resume YAPP.BRK: " + answer(decoder, 'J') +
                                    ", or move YAPP.BRK away.");
      }
    }
  }
  if (chosen) console.write_line(not_joined_line(decoder, capture, header, waiting));
  return std::nullopt;
}

// The line that names the answer a decoding that did not go through should
// have had, as the answer named is then taken: C for a YappC capture, S for a
// standard one, J for the resumption of a waiting YAPP.BRK (which C refuses),
// C for a YappC capture joined where it does not resume YAPP.BRK. Empty when
// the answer fits, or the capture cannot tell. Read before the decoding, whose
// break report may replace YAPP.BRK; not for a capture still being written,
// which would be waited for to its end before its first packet is decoded.
std::string answer_line(Decoder& decoder, dosfs::File& capture, const Header& header, Form form) {
  if (decoder.mode == Mode::YappC) return form == Form::Standard ? reads_as(decoder, form) : "";
  if (decoder.mode == Mode::Standard && form != Form::YappC) return "";
  if (decoder.mode == Mode::Join && form == Form::Standard) return reads_as(decoder, form);
  if (decoder.mode == Mode::Join && form != Form::YappC) return "";
  const WaitingResume waiting = find_waiting_resume(decoder.yapp_path);
  const bool saved = waiting.offset && *waiting.offset > 0;
  if (!saved || decoder.follow != nullptr) {
    return decoder.mode == Mode::Standard ? reads_as(decoder, form) : "";
  }
  const Resumption resumption = match_resume(decoder, capture, header, *waiting.offset);
  if (decoder.mode == Mode::Join) {
    return resumption == Resumption::Other
               ? "The capture does not resume YAPP.BRK: " + answer(decoder, 'C') + "."
               : "";
  }
  switch (resumption) {
    case Resumption::Resumes:
      return "The capture resumes YAPP.BRK: " + answer(decoder, 'J') + ".";
    case Resumption::Undecided:
      return "The capture may resume YAPP.BRK: " + answer(decoder, 'J') +
             ", or move YAPP.BRK away.";
    case Resumption::Other:
      break;
  }
  return reads_as(decoder, form);
}

// The line an answer that does not fit the capture adds to the end it leads
// to (answer_line): the break report or the stop of a decoding that did not
// go through. An interactive stop shows it below its message; a run from a
// script writes it as the last of its lines.
End with_answer_line(console::Console& console, const Decoder& decoder, End end,
                     const std::string& line) {
  if (line.empty() || decoder.repair_taken) return end;
  if (const auto* finished = std::get_if<Finished>(&end)) {
    if (finished->outcome == Outcome::Broken) console.write_line(line);
  } else if (auto* stop = std::get_if<FatalStop>(&end);
             stop && stop->outcome == Outcome::BadInput) {
    if (decoder.from_script) {
      console.end_line();
      console.write_line(line);
    } else if (stop->next_line.empty()) {
      stop->next_line = line;
    } else {
      stop->more_lines.insert(stop->more_lines.begin(), line);
    }
  }
  return end;
}

}  // namespace

bool is_decode_failure(const End& end) {
  if (const auto* finished = std::get_if<Finished>(&end)) {
    return finished->outcome == Outcome::Broken;
  }
  const auto* stop = std::get_if<FatalStop>(&end);
  return stop && stop->outcome == Outcome::BadInput &&
         (stop->message == kNoStart || stop->message == kShortRead ||
          stop->message.starts_with(kCannotResume) || stop->message.starts_with(kReadsNeither) ||
          stop->message.starts_with("Header is not complete"));
}

namespace {

End decode_as_chosen(console::Console& console, Decoder& decoder);

}  // namespace

Decoder make_decoder(const config::DecoderConfig& config, std::string capture_name) {
  Decoder decoder;
  decoder.yapp_path = config.yapp_path;
  decoder.decoded_path = config.decoded_path;
  decoder.capture_name = std::move(capture_name);
  return decoder;
}

End decode(console::Console& console, Decoder& decoder) {
  return decode_as_chosen(console, decoder);
}

namespace {

End decode_as_chosen(console::Console& console, Decoder& decoder) {
  // Found once: every later step that must tell the capture from another file
  // asks this.
  decoder.capture = dosfs::locate(decoder.capture_name);
  if (is_work_file_capture(decoder)) {
    return FatalStop{"Capture file is a work file: " + decoder.capture_name, Outcome::CannotCreate,
                     decoder.capture_name};
  }

  dosfs::File capture =
      dosfs::open_read(decoder.read_name.empty() ? decoder.capture_name : decoder.read_name);
  // A capture still being written: the header's bytes, and the first
  // packets that tell its form, are there or will never come.
  if (decoder.follow) decoder.follow->await_start(capture, decoder);
  const uint64_t window = decoder.header_window.value_or(decoder.start);
  capture.seek(window);
  const size_t count = capture.read_block(std::span(decoder.buffer).first(kHeaderSearchBytes));
  std::optional<Header> header = find_header(std::span(decoder.buffer).first(count));
  if (!header) {
    return FatalStop{"Header is not complete !   File : " + decoder.capture_name, Outcome::BadInput,
                     decoder.capture_name};
  }
  header->header_size += window;
  // Cut as DOS cuts a name: trailing blanks and dots of each part dropped,
  // so that the file made is the file shown and found again later.
  const std::string name = platform::dos_names::cut_name(header->name);
  decoder.decoded_name = decoder.decoded_path + name;
  decoder.announced_length = header->announced_length;
  decoder.counted_length = 0;
  decoder.file_time = header->date;

  // Both ways of reading the first packets, for the auto choice and for an
  // answer that contradicts them; a few packets, read again afterwards.
  const Form form = capture_scan::read_forms(capture, decoder.buffer, header->header_size,
                                             header->announced_length);
  // From here on a read at the end of a growing capture waits for more.
  if (decoder.follow) decoder.follow->await_packets(capture);
  const bool chosen = decoder.mode == Mode::Auto;
  if (chosen) {
    if (auto stop = choose_form(decoder, *header, form)) return *stop;
  }
  if (auto stop = settle_waiting_resume(console, decoder, capture, *header, form, chosen)) {
    return *stop;
  }
  const std::string answer_hint = chosen ? "" : answer_line(decoder, capture, *header, form);
  show_info_lines(console, decoder, *header);
  decoder.counter.count = 0;
  // The next byte read is the first one after the header, from the bytes
  // already read for the search.
  capture.seek(header->header_size);

  // Looked for before the decoded file is made, so that a decoded file called
  // "YAPP.BRK" is never taken for the partial data it was to follow, and a
  // join with nothing to join leaves a file of the decoded name as it was.
  const std::optional<std::string> partial =
      decoder.mode == Mode::Join ? find_partial_data(decoder.yapp_path) : std::nullopt;
  if (decoder.mode == Mode::Join && !partial) {
    return FatalStop{"To JOIN ??? Can`t find YAPP.BRK !", Outcome::NoInput,
                     partial_data_name(decoder)};
  }
  // Nothing left to make a file of: the name as the header gave it, in
  // quotes when blanks at its end would not show.
  if (name.empty()) {
    const std::string& carried = header->carried;
    const std::string shown =
        !carried.empty() && carried.back() == ' ' ? '"' + carried + '"' : carried;
    return FatalStop{"Unable to open file: " + decoder.decoded_path + shown, Outcome::CannotCreate,
                     decoder.decoded_name};
  }
  if (destroys_input(decoder)) return unable_to_open(decoder);
  if (auto earlier = decoded_earlier(decoder)) return *earlier;
  // The capture gets its backup name at the end: a name it cannot get is
  // told before a file is made, never after "OK !".
  if (auto blocked = backup_rename_blocked(decoder)) return *blocked;
  // The partial data are opened before the decoded file is made: one that
  // cannot be read (read-only, locked) stops the run with a file of the
  // decoded name as it was.
  dosfs::File partial_data;
  if (partial) partial_data = dosfs::open_read(*partial);
  dosfs::File decoded;
  if (failed(dosfs::try_create(decoder.decoded_name, decoded))) {
    return refused_decoded_file(decoder);
  }
  if (std::optional<dosfs::Located> made = dosfs::locate(decoder.decoded_name)) {
    decoder.decoded_earlier.push_back({std::move(*made), decoder.decoded_name});
  }
  // Its writes are gathered; the first that fails is kept for the end.
  decoded.gather([&decoder](uint64_t mark, DosError error) {
    if (!decoder.write_failure) decoder.write_failure = WriteFailure{mark, error};
  });
  try {
    End end = decode_into(console, decoder, *header, partial_data, capture, decoded);
    return with_answer_line(console, decoder, std::move(end), answer_hint);
  } catch (const RuntimeError&) {
    // A failed read of the capture comes after a gathered write that failed
    // (the stop wrote it out): the write's failure came first.
    if (decoder.write_failure) return write_failed(console, decoder);
    throw;
  }
}

}  // namespace

}  // namespace decoder
