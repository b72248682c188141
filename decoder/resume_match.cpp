/*
 * Judges a resumption in two steps that share no state. find_waiting_resume compares the sizes of
 * the work files and yields an offset; match_resume takes an offset, counts the capture's data
 * through decoder.buffer, overwriting what it held, and leaves the verdict to resumption_of.
 */
#include "decoder/resume_match.h"

#include <array>
#include <optional>
#include <span>

#include "decoder/capture_scan.h"
#include "yapp/packet.h"
#include "yapp/work_files.h"

namespace decoder {

namespace {

namespace dosfs = platform::dosfs;
namespace packet = yapp::packet;
namespace work_files = yapp::work_files;

// The count YAPP.ERR asks to resume at, when it is one resume request.
std::optional<int64_t> requested_offset(std::string_view yapp_path) {
  dosfs::File request;
  if (failed(dosfs::try_open_text(work_files::under(yapp_path, work_files::kResumeRequest),
                                  request))) {
    return std::nullopt;
  }
  // One byte more than the longest request, so that a longer file is no
  // request.
  std::array<uint8_t, 20> bytes{};
  const size_t got = request.read_block(bytes);
  return packet::parse_resume_request(std::span(bytes).first(got));
}

// With a rest of 1000, 1001 bytes are Other whether or not the end was seen, 600 without an
// end-of-file packet are Undecided, 600 with one are Other, and 1000 with one are Resumes.
Resumption resumption_of(const capture_scan::DataCount& count, int64_t rest) {
  if (count.bytes > rest) return Resumption::Other;
  if (!count.end_of_file) return Resumption::Undecided;
  return count.bytes == rest ? Resumption::Resumes : Resumption::Other;
}

}  // namespace

WaitingResume find_waiting_resume(std::string_view yapp_path) {
  WaitingResume waiting;
  dosfs::Search search;
  if (failed(search.first_match(work_files::under(yapp_path, work_files::kPartialData),
                                dosfs::kAnyEntry))) {
    return waiting;
  }
  // Set before the directory test, so a directory of that name also counts as present, but never
  // gets an offset.
  waiting.partial_data = true;
  const dosfs::SearchRecord& partial = search.record();
  if ((partial.attributes & dosfs::kDirectory) != 0) return waiting;
  const std::optional<int64_t> offset = requested_offset(yapp_path);
  if (offset && static_cast<uint64_t>(*offset) == partial.size) waiting.offset = offset;
  return waiting;
}

Resumption match_resume(Decoder& decoder, dosfs::File& capture, const Header& header,
                        int64_t offset) {
  // A resumed transfer's header announces the whole file.
  const int64_t rest = static_cast<int64_t>(header.announced_length) - offset;
  // An offset beyond the announced length belongs to another file; a rest of 0 still goes on to
  // the count.
  if (rest < 0) return Resumption::Other;
  capture.seek(header.header_size);
  const capture_scan::DataCount count =
      capture_scan::count_yappc_data(capture, decoder.buffer, rest);
  capture.seek(header.header_size);
  return resumption_of(count, rest);
}

}  // namespace decoder
