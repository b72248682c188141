// The work files of a YAPP transfer, by their roles. All lie under the YAPP
// path (a path prefix: empty or ending in a backslash); only the decoded file
// lies elsewhere. Some failure messages spell a name in mixed case, as the
// operators know them from the terminal's help.
#pragma once

#include <string>
#include <string_view>

namespace yapp::work_files {

// The decoder's default capture.
inline constexpr std::string_view kCapture = "YAPP.IN";
// The data of a broken transfer, joined in front of its resumed transfer.
inline constexpr std::string_view kPartialData = "YAPP.BRK";
// The resume request the operator sends to the BBS.
inline constexpr std::string_view kResumeRequest = "YAPP.ERR";
// The resume request is written under this name and replaces YAPP.ERR only
// once it is whole, so that no request stands half written.
inline constexpr std::string_view kResumeRequestPart = "YAPPERR.$$$";
// The extension of a capture's name once it is decoded ("YAPP.BAK").
inline constexpr std::string_view kBackupExtension = "BAK";

// The encoder's three files, in the order the terminal sends them.
inline constexpr std::string_view kSendRequest = "YAPP.SND";
inline constexpr std::string_view kHeader = "YAPP.HEA";
inline constexpr std::string_view kData = "YAPP.OUT";
// The header and data files are made under these names and given their own
// only once both are complete, so that the three files under their names are
// a complete set for one file or not all there, whenever a run is stopped.
inline constexpr std::string_view kHeaderPart = "YAPPHEA.$$$";
inline constexpr std::string_view kDataPart = "YAPPOUT.$$$";
inline constexpr std::string_view kSendRequestInMessages = "Yapp.snd";
inline constexpr std::string_view kHeaderInMessages = "Yapp.hea";
inline constexpr std::string_view kDataInMessages = "Yapp.out";

// A work file under a path prefix.
inline std::string under(std::string_view path_prefix, std::string_view name) {
  std::string path(path_prefix);
  path += name;
  return path;
}

}  // namespace yapp::work_files
