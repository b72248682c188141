// UTF-8, the encoding of host names and of what a Unicode terminal sends and
// shows. The one decoder of the code: a character is accepted only in its
// shortest form, and never as a surrogate or past U+10FFFF, so that an
// overlong form cannot smuggle in ASCII (a "/" in a host name).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::utf8 {

struct Decoded {
  enum class Status : unsigned char {
    Ok,          // `code_point` is the character, `length` its bytes
    Incomplete,  // the text ends inside a sequence; `length` is what is left
    Broken,      // no character starts here: a byte that is no lead, or a lead
                 // whose sequence is cut by another byte; `length` bytes up to
                 // that other byte belong to nothing
    Invalid,     // a whole sequence whose value is no character (overlong, a
                 // surrogate, past U+10FFFF); `length` is the sequence
  };
  Status status = Status::Broken;
  char32_t code_point = 0;
  size_t length = 0;
};

// The character at the front of `text`, which must not be empty.
Decoded decode(std::string_view text);

void append(std::string& out, char32_t code_point);

}  // namespace platform::utf8
