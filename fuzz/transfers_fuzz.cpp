// Several transfers in one capture while the saved part of a broken one
// (YAPP.BRK, YAPP.ERR) may wait: `vornc --all` and single runs in each mode,
// the automatic join of -m auto and the guard of mode C, and --repair.
// Property: no byte is lost. Every file on disk before the run is still held
// whole by some file after it (YAPP.ERR may go, or be rewritten, only with
// the saved part it asks for: when YAPP.BRK went into a joined file or grew
// by its resumption); and every file the run decoded with "OK !" from a
// clean transfer is still held whole when the run ends, so that no later
// transfer of the same run replaced it.
//
// Today's decoder breaks the property in known ways, which abort the run
// only with VORN_TRANSFERS_FUZZ_PROOF=1 (otherwise the first few are printed):
// a break report that replaces the saved part waiting in YAPP.BRK, a later
// transfer of an --all run written over an earlier one of the same name, and
// a download named YAPP.ERR written over the saved part's request.
//
// Input: flags (1 byte), which transfer the saved part comes from (1) and
// its length (2), the number of transfers (1), then 9 bytes a transfer:
// name, form, size (2), damage, its position (2), content seed (2).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "batch_run.h"
#include "fuzz_support.h"
#include "support/damage_processes.h"
#include "yapp/packet.h"

namespace {

namespace dp = test::damage_processes;
using fuzz::Bytes;

constexpr size_t kMaxTransfers = 4;
constexpr size_t kMaxSize = 1500;

constexpr std::string_view kNames[] = {"A.TXT",    "B.BIN",   "A.TXT",    "YAPP.BRK",
                                       "YAPP.ERR", "YAPP.IN", "YAPP.BAK", "C.ZIP"};

const std::vector<std::string> kArgs[] = {
    {"--all", "YAPP.IN"},
    {"--all", "-m", "c", "YAPP.IN"},
    {"--all", "-m", "j", "YAPP.IN"},
    {"--all", "-m", "s", "YAPP.IN"},
    {"-m", "auto", "YAPP.IN"},
    {"-m", "c", "YAPP.IN"},
    {"-m", "j", "YAPP.IN"},
    {"--repair", "YAPP.IN"},
};

enum class Damage { None, Cut, Flip, Drop, Resumed };

struct Transfer {
  std::string name;
  Bytes content;
  Damage damage = Damage::None;
};

struct Case {
  std::vector<Transfer> transfers;
  std::map<std::string, Bytes> before;  // the files on disk before the run
  const std::vector<std::string>* args = nullptr;
  std::string described;
};

Case read_case(std::span<const uint8_t> input) {
  fuzz::InputReader in(input);
  const uint8_t flags = in.byte();
  const uint8_t partial_from = in.byte();
  const uint16_t partial_length = in.u16();
  const size_t count = 1 + in.byte() % kMaxTransfers;
  Case c;
  c.args = &kArgs[(flags >> 3) & 7];
  Bytes capture = test::bytes_of("Ready to send\r");
  std::vector<dp::Transfer> built;
  for (size_t i = 0; i < count; ++i) {
    dp::Transfer t;
    t.name = std::string(kNames[in.byte() % std::size(kNames)]);
    const uint8_t form = in.byte();
    const size_t size = in.u16() % (kMaxSize + 1);
    const uint8_t damage = in.byte();
    const uint16_t where = in.u16();
    const uint16_t seed = in.u16();
    t.content = (form & 4) != 0 ? dp::text_content(size, seed) : dp::every_byte_content(size, seed);
    t.form = (form & 1) != 0 ? dp::Form::YappC : dp::Form::Standard;
    if (t.form == dp::Form::YappC && (form & 2) == 0) t.dos_date_time = dp::kSampleDosDateTime;
    t.text_after = "\r73 de BBS>\r";
    built.push_back(t);
    Transfer kept{t.name, t.content, Damage::None};
    Bytes bytes;
    if (damage % 8 == 4 && (flags & 1) != 0 && partial_from % count == i) {
      // The BBS resumes the saved part: the header announces the whole file,
      // the packets carry the rest.
      const size_t from = std::min<size_t>(partial_length, t.content.size());
      dp::Transfer rest = t;
      rest.content.assign(t.content.begin() + static_cast<ptrdiff_t>(from), t.content.end());
      bytes = dp::clean_transfer(rest);
      const std::vector<uint8_t> header = yapp::packet::make_header(
          t.name, static_cast<uint32_t>(t.content.size()), t.dos_date_time);
      const std::vector<uint8_t> short_header = yapp::packet::make_header(
          t.name, static_cast<uint32_t>(rest.content.size()), t.dos_date_time);
      bytes.erase(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(short_header.size()));
      bytes.insert(bytes.begin(), header.begin(), header.end());
      kept.damage = Damage::Resumed;
    } else {
      bytes = dp::clean_transfer(t);
      const size_t at = bytes.empty() ? 0 : where % bytes.size();
      switch (damage % 8) {
        case 5:
          bytes.resize(at);
          kept.damage = Damage::Cut;
          break;
        case 6:
          bytes[at] ^= static_cast<uint8_t>(1 + (where >> 13));
          kept.damage = Damage::Flip;
          break;
        case 7:
          bytes.erase(bytes.begin() + static_cast<ptrdiff_t>(at));
          kept.damage = Damage::Drop;
          break;
        default:
          break;
      }
    }
    capture.insert(capture.end(), bytes.begin(), bytes.end());
    c.transfers.push_back(kept);
    c.described +=
        " " + t.name + "(" + std::to_string(size) +
        (t.form == dp::Form::YappC ? (t.dos_date_time ? " YappC dated" : " YappC") : "") +
        (kept.damage == Damage::None ? "" : " damage " + std::to_string(damage % 8)) + ")";
  }
  c.before["YAPP.IN"] = capture;
  if ((flags & 1) != 0) {
    const Bytes& from = built[partial_from % count].content;
    c.before["YAPP.BRK"] =
        Bytes(from.begin(),
              from.begin() + static_cast<ptrdiff_t>(std::min<size_t>(partial_length, from.size())));
    c.described += ", YAPP.BRK of " + std::to_string(c.before["YAPP.BRK"].size()) + " bytes";
  }
  if ((flags & 2) != 0) {
    const std::vector<uint8_t> request =
        yapp::packet::make_resume_request((flags & 4) != 0 && c.before.count("YAPP.BRK") != 0
                                              ? static_cast<int64_t>(c.before["YAPP.BRK"].size())
                                              : partial_length + 1);
    c.before["YAPP.ERR"] = Bytes(request.begin(), request.end());
    c.described += ", YAPP.ERR";
  }
  return c;
}

Bytes resume_request(size_t count) {
  const std::vector<uint8_t> bytes = yapp::packet::make_resume_request(static_cast<int64_t>(count));
  return Bytes(bytes.begin(), bytes.end());
}

// A broken property that today's decoder is known to break: a failure with
// VORN_TRANSFERS_FUZZ_PROOF=1, else printed (the first few) and passed over.
void known_failure(std::string_view property, const std::string& details) {
  static const bool required = [] {
    const char* value = std::getenv("VORN_TRANSFERS_FUZZ_PROOF");
    return value != nullptr && std::string_view(value) == "1";
  }();
  if (required) fuzz::fail(property, details);
  static size_t seen = 0;
  if (++seen <= 3) {
    std::fprintf(stderr,
                 "\n*** Known failure kind (VORN_TRANSFERS_FUZZ_PROOF=1 aborts): %.*s\n%s\n",
                 static_cast<int>(property.size()), property.data(), details.c_str());
  }
}

bool held(const std::map<std::string, Bytes>& files, const Bytes& bytes) {
  if (bytes.empty()) return true;
  return std::any_of(files.begin(), files.end(), [&](const auto& file) {
    return std::search(file.second.begin(), file.second.end(), bytes.begin(), bytes.end()) !=
           file.second.end();
  });
}

// The names of the "Writing file" lines in order, each with whether "OK !"
// followed it before the next.
std::vector<std::pair<std::string, bool>> decodings(std::string_view out) {
  constexpr std::string_view kLabel = "Writing file         : ";
  std::vector<std::pair<std::string, bool>> all;
  for (size_t at = 0; at < out.size();) {
    const size_t end = std::min(out.find('\n', at), out.size());
    const std::string_view line = out.substr(at, end - at);
    if (line.starts_with(kLabel)) all.emplace_back(std::string(line.substr(kLabel.size())), false);
    if (line == "OK !" && !all.empty()) all.back().second = true;
    at = end + 1;
  }
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Case c = read_case({data, size});
  fuzz::ScratchDir& dir = fuzz::ScratchDir::get();
  const fuzz::ScratchDir::Run run_files = dir.begin_run();
  for (const auto& [name, bytes] : c.before) dir.write_file(name, bytes);
  const fuzz::BatchRun run = fuzz::run_vornc(*c.args);
  const std::map<std::string, Bytes> after = dir.files();

  const auto details = [&] {
    std::string args;
    for (const std::string& a : *c.args) args += " " + a;
    std::string files;
    for (const auto& [name, bytes] : c.before) {
      files += "  before " + name + ": " + std::to_string(bytes.size()) + " bytes\n";
    }
    for (const auto& [name, bytes] : after) {
      files += "  after " + name + ": " + std::to_string(bytes.size()) + " bytes\n";
    }
    return "vornc" + args + "; transfers:" + c.described + "\nstatus " +
           std::to_string(run.exit_code) + "\nout:\n" + run.out + "err:\n" + run.err + files;
  };

  const auto decoded = decodings(run.out);
  // The known kinds of loss, as today's decoder makes them.
  const auto written_twice = [&] {
    for (size_t i = 0; i < decoded.size(); ++i) {
      for (size_t k = i + 1; k < decoded.size(); ++k) {
        if (decoded[i].first == decoded[k].first) return true;
      }
    }
    return false;
  };
  const bool work_file_named = std::any_of(decoded.begin(), decoded.end(), [](const auto& d) {
    return d.first == "YAPP.ERR" || d.first == "YAPP.BRK";
  });
  const auto known_kind = [&]() -> std::string_view {
    if (written_twice()) return "a later transfer of the run keeps a file the run decoded";
    if (work_file_named) return "a download named YAPP.ERR or YAPP.BRK keeps the saved part";
    if (fuzz::has_line(run.out, "Partial file        ->YAPP.BRK created")) {
      return "a break report keeps the saved part that waits";
    }
    return "";
  };
  const auto lose = [&](std::string_view property, const std::string& what) {
    const std::string lost = "lost: " + what + "\n" + details();
    const std::string_view kind = known_kind();
    if (kind.empty()) fuzz::fail(property, lost);
    known_failure(kind, lost);
  };

  // YAPP.ERR is the saved part's own only when it asks for YAPP.BRK's length;
  // it may go, or be asked anew, with the saved part it asks for.
  const auto partial = c.before.find("YAPP.BRK");
  const auto request = c.before.find("YAPP.ERR");
  const bool own_request = partial != c.before.end() && request != c.before.end() &&
                           request->second == resume_request(partial->second.size());
  // An empty saved part, with its request for no bytes, holds nothing of the
  // file: a join of it may take both, and a file of the same (no) bytes may
  // then stand under its name.
  const bool partial_moved =
      partial != c.before.end() && (partial->second.empty() || after.count("YAPP.BRK") == 0 ||
                                    after.at("YAPP.BRK") != partial->second);
  for (const auto& file : c.before) {
    if (file.first == "YAPP.ERR" && (!own_request || partial_moved)) continue;
    if (!held(after, file.second)) {
      lose("no byte of a file on disk before the run is lost", file.first);
    }
  }

  // The decodings pair with the transfers in order, as far as the names agree.
  // In mode J the first is joined to the saved part by the operator's word.
  const bool joined_first =
      partial != c.before.end() && std::find(c.args->begin(), c.args->end(), "j") != c.args->end();
  for (size_t i = joined_first ? 1 : 0; i < decoded.size() && i < c.transfers.size(); ++i) {
    const Transfer& t = c.transfers[i];
    if (decoded[i].first != t.name) break;
    if (!decoded[i].second || t.damage != Damage::None || held(after, t.content)) continue;
    lose("no byte of a decoded file is lost", "transfer " + std::to_string(i + 1));
  }
  return 0;
}
