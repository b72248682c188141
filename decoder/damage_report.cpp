#include "decoder/damage_report.h"

#include <string>
#include <vector>

#include "decoder/capture_scan.h"
#include "decoder/damage_analysis.h"
#include "decoder/header_search.h"
#include "decoder/recovery.h"
#include "decoder/resume_match.h"
#include "platform/files/dos_time.h"
#include "platform/files/dosfs.h"

namespace decoder::damage {

namespace {

namespace dosfs = platform::dosfs;
namespace console = platform::console;
namespace run_end = frontend::run_end;
using capture_scan::Form;
using run_end::End;
using run_end::FatalStop;
using run_end::Finished;
using run_end::Outcome;

constexpr char kDamage[] = "damage: ";
constexpr char kNotRepaired[] = "Not repaired: ";

std::vector<std::string> damage_lines(const Analysis& analysis, bool repair_offered) {
  std::vector<std::string> lines;
  for (const Finding& f : analysis.findings) {
    lines.push_back(kDamage + finding_text(f, repair_offered && analysis.repair.has_value()));
  }
  return lines;
}

// Lines below the end: kept for standard error in a run from a script, shown
// in an interactive one.
void add_lines(console::Console& console, Decoder& decoder, End& end,
               std::vector<std::string> lines) {
  if (decoder.from_script) {
    decoder.damage_lines.insert(decoder.damage_lines.end(), lines.begin(), lines.end());
    return;
  }
  if (auto* stop = std::get_if<FatalStop>(&end)) {
    stop->more_lines.insert(stop->more_lines.end(), lines.begin(), lines.end());
    return;
  }
  for (const std::string& line : lines) run_end::write_line_at_words(console, line);
}

// The capture as it stands after the run: a break after a bad checksum gave
// it its backup name.
std::string capture_now(const Decoder& decoder) {
  if (dosfs::locate(decoder.capture_name)) return decoder.capture_name;
  const std::string backup = backup_name(decoder.capture_name);
  return dosfs::locate(backup) ? backup : decoder.capture_name;
}

std::string form_text(const Analysis& analysis) {
  if (!analysis.form) return "unknown: the header is not where the decoder looks";
  switch (*analysis.form) {
    case Form::YappC:
      return "YappC";
    case Form::Standard:
      return "Yapp";
    case Form::Neither:
      return "neither YappC nor standard YAPP";
    case Form::Alike:
      break;
  }
  return "YappC and standard YAPP alike";
}

std::string two_digits(int n) {
  return std::string(1, static_cast<char>('0' + n / 10)) + static_cast<char>('0' + n % 10);
}

std::string date_text(const Header& header) {
  if (!header.date) return "none";
  const auto fields = platform::dos_time::to_fields(*header.date);
  if (!fields) return "none";
  return std::to_string(fields->year) + "-" + two_digits(fields->month) + "-" +
         two_digits(fields->day) + " " + two_digits(fields->hour) + ":" +
         two_digits(fields->minute) + ":" + two_digits(fields->second);
}

// The damage that explains a decode's failure `end`, told with it. `asked`
// is the mode the run was asked for.
End name_damage(console::Console& console, Decoder& decoder, Mode asked, End end,
                bool repair_offered) {
  const Analysis analysis = analyse(capture_now(decoder), asked);
  add_lines(console, decoder, end, damage_lines(analysis, repair_offered));
  return end;
}

// What a plain run of the capture does with a saved part that waits: an
// auto run joins the capture that resumes it, as -m j joins any; a run in
// mode C refuses a capture that resumes it or may, or reads as standard.
struct PlainJoin {
  bool joins = false;
  bool refuses = false;
  int64_t saved = 0;  // the bytes of YAPP.BRK a join goes on from
};

PlainJoin plain_join(const Decoder& decoder) {
  PlainJoin plain;
  if (decoder.mode == Mode::Join) {
    plain.joins = true;
    plain.saved = static_cast<int64_t>(waiting_saved_part(decoder.yapp_path).value_or(0));
    return plain;
  }
  if (decoder.mode != Mode::Auto && decoder.mode != Mode::YappC) return plain;
  const WaitingResume waiting = find_waiting_resume(decoder.yapp_path);
  if (!waiting.offset) return plain;
  // The capture as the plain run reads it: its header where it searches,
  // the form as it chooses (as choose_form and settle_waiting_resume).
  Decoder scratch;
  dosfs::File capture = dosfs::open_read(decoder.capture_name);
  const size_t count = capture.read_block(std::span(scratch.buffer).first(kHeaderSearchBytes));
  const std::optional<Header> header = find_header(std::span(scratch.buffer).first(count));
  if (!header || header->empty_file) return plain;
  const Form form = capture_scan::read_forms(capture, scratch.buffer, header->header_size,
                                             header->announced_length);
  const bool saved = *waiting.offset > 0;
  if (decoder.mode == Mode::YappC && saved && form == Form::Standard) {
    plain.refuses = true;
    return plain;
  }
  if (decoder.mode == Mode::Auto && !header->date && form != Form::YappC) return plain;
  if (decoder.mode == Mode::YappC && !saved) return plain;
  const Resumption resumption = match_resume(scratch, capture, *header, *waiting.offset);
  if (decoder.mode == Mode::Auto && resumption == Resumption::Resumes) {
    plain.joins = true;
    plain.saved = *waiting.offset;
  } else if (decoder.mode == Mode::YappC && resumption != Resumption::Other) {
    plain.refuses = true;
  }
  return plain;
}

// The damage a repair undoes, by token: "lf-after-cr, header-late".
std::string repaired_tokens(const Analysis& analysis) {
  std::string tokens;
  for (const Finding& f : analysis.findings) {
    if (!info(f.kind).repairable) continue;
    if (!tokens.empty()) tokens += ", ";
    tokens += info(f.kind).token;
  }
  return tokens;
}

}  // namespace

std::string repair_summary(const Analysis& analysis) {
  const std::string tokens = repaired_tokens(analysis);
  const uint64_t removed = analysis.repair_removes;
  return tokens + ", " + std::to_string(removed) + (removed == 1 ? " byte" : " bytes") + " removed";
}

std::string finding_text(const Finding& finding, bool repair_offered) {
  const KindInfo& kind = info(finding.kind);
  std::string text =
      std::string(kind.token) + ": " + finding.shows + ": " + std::string(kind.advice);
  if (repair_offered && kind.repairable) text += "; vornc --repair undoes it";
  return text;
}

End decode_naming_damage(console::Console& console, Decoder& decoder, bool repair_offered) {
  const Mode asked = decoder.mode;
  End end = decode(console, decoder);
  // The damage is read from a whole capture that has stopped growing: not
  // for a later transfer of one (it starts past the capture's start) nor for
  // a capture still being written; a followed capture that ended by the
  // idle time has stopped. Nor when the operator took the repair in the
  // break's place.
  const bool growing = decoder.follow != nullptr && !decoder.follow->ended_by_idle();
  if (asked == Mode::Join || decoder.mode == Mode::Join || !decoder.read_name.empty() ||
      decoder.start != 0 || growing || decoder.repair_taken || !is_decode_failure(end)) {
    return end;
  }
  return name_damage(console, decoder, asked, std::move(end), repair_offered);
}

End diagnose(console::Console& console, const Decoder& decoder) {
  // A capture that cannot be opened stops as every run's does.
  dosfs::open_read(decoder.capture_name).close();
  const PlainJoin plain = plain_join(decoder);
  Analysis analysis =
      analyse(decoder.capture_name, plain.joins ? Mode::Join : decoder.mode, plain.saved);
  if (plain.refuses) analysis.decodes_as_is = false;
  console.write_line("Capture file type    : " + form_text(analysis));
  if (analysis.header) {
    const Header& header = *analysis.header;
    console.write_line("File name            : " + header.carried);
    console.write("Received length      : ");
    console.write_number(header.announced_length);
    console.end_line();
    console.write_line("File date            : " + date_text(header));
    console.write("Data packets         : ");
    console.write_number(analysis.packets);
    console.end_line();
  } else {
    console.write_line("Header               : not found");
  }
  for (const Finding& f : analysis.findings) {
    console.write_line("Damage               : " + finding_text(f, analysis.repair.has_value()));
  }
  if (analysis.repair) {
    console.write_line("Repair               : " + repair_summary(analysis));
    console.write("Repaired packets     : ");
    console.write_number(analysis.repaired_packets);
    console.end_line();
  } else if (!analysis.repair_fails.empty()) {
    console.write_line("Repair               : none that is proved: " + analysis.repair_fails);
  }
  const std::string joined = plain.joins ? ", joined to YAPP.BRK" : "";
  console.write_line(std::string("Decodes as it is     : ") +
                     (analysis.decodes_as_is ? "yes" : "no") + joined);
  if (analysis.decodes_as_is) return Finished{};
  return Finished{Outcome::BadInput, decoder.capture_name, "does not decode as it is"};
}

std::optional<std::string> proven_repair(const Decoder& decoder) {
  // As decode_with_repair chooses: a join is decoded as it is.
  if (plain_join(decoder).joins) return std::nullopt;
  const Analysis analysis = analyse(decoder.capture_name, decoder.mode);
  if (!analysis.opened || analysis.decodes_as_is || !analysis.repair) return std::nullopt;
  return repaired_tokens(analysis);
}

End decode_with_repair(console::Console& console, Decoder& decoder) {
  // A join is decoded as it comes: its header announces more than its
  // packets carry, which no repair is about. So is the capture a plain run
  // joins to the saved part: a repaired copy, whose count is the header's,
  // is never its resumption.
  const PlainJoin plain = plain_join(decoder);
  if (plain.joins) {
    End end = decode_naming_damage(console, decoder, false);
    if (is_decode_failure(end)) {
      add_lines(console, decoder, end,
                {std::string(kNotRepaired) +
                 "the capture resumes YAPP.BRK, and a join is decoded as it is"});
    }
    return end;
  }
  const Analysis analysis = analyse(decoder.capture_name, decoder.mode);
  // A capture that cannot be read stops as the plain run does.
  if (!analysis.opened || analysis.decodes_as_is) {
    return decode_naming_damage(console, decoder, false);
  }
  if (!analysis.repair) {
    std::string why = analysis.repair_fails;
    if (why.empty()) {
      why = analysis.findings.empty() ? "no damage found that it undoes"
                                      : "the damage found cannot be undone";
    }
    // A run in mode C refuses a capture that may resume the saved part: its
    // line, which names YAPP.BRK and the mode to use, then why no repair.
    if (plain.refuses) {
      End end = decode_naming_damage(console, decoder, false);
      add_lines(console, decoder, end, {kNotRepaired + why});
      return end;
    }
    End end = FatalStop{kNotRepaired + why, Outcome::BadInput, decoder.capture_name};
    add_lines(console, decoder, end, damage_lines(analysis, false));
    return end;
  }
  // Under a name of its own, never a file of the user's; gone at the end of
  // the run, also at a signal that ends it.
  dosfs::Temporary copy;
  {
    dosfs::File out = copy.create(decoder.yapp_path);
    if (!write_view(decoder.capture_name, *analysis.repair, out)) {
      return FatalStop{"Trying to write, not able ! (disc full??)", Outcome::IoError, copy.name()};
    }
  }
  decoder.read_name = copy.name();
  decoder.repaired = repair_summary(analysis);
  // Standard YAPP carries no checksum: the framing and the count prove it.
  if (!has_checksums(analysis.read_in)) {
    decoder.repaired += "\nProved by            : the framing and the count; no checksum proves it";
  }
  // The form the repair was proved in.
  if (decoder.mode == Mode::Auto) decoder.mode = analysis.read_in;
  return decode(console, decoder);
}

}  // namespace decoder::damage
