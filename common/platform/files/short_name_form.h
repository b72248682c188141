// The 8.3 form that the DOS name rules (dos_names.cpp) and the directory view
// (directory_view.cpp) share: private to those two. No I/O.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform::dos_names {

inline constexpr size_t kBaseLength = 8;
inline constexpr size_t kExtensionLength = 3;

// Code page 437 upper case as a table: the view folds every byte of every
// name in a directory.
const std::array<uint8_t, 256>& upper_table();

// Whether an 8.3 name may hold this character (besides its one dot): no
// control character, no blank, no lower-case ASCII letter and none of
// "*+,./:;<=>?[\]|.
bool is_short_name_char(uint8_t byte);

// The 11-character form DOS matches names on: name and extension upper-cased
// and padded with blanks to 8 and 3, `*` turned into `?` up to the end of its
// part, characters beyond a part's length dropped.
std::string padded_form(std::string_view name);

}  // namespace platform::dos_names
