// The DOS name rules: a name taken apart, DOS upper case, wildcard matching,
// the 8.3 form and the names DOS cannot create. The directory view
// (directory_view.cpp) builds on these; nothing here knows of a directory.
#include "platform/files/dos_names.h"

#include <algorithm>
#include <array>

#include "platform/console/cp437.h"
#include "platform/files/short_name_form.h"

namespace platform::dos_names {
namespace {

bool is_drive_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// DEL (0x7F) is an ordinary character in a DOS name.
bool is_control(uint8_t byte) {
  return byte < 0x20;
}

// One part (name or extension) of the 11-character form DOS matches on:
// padded with blanks, `*` turned into `?` up to the end of the part.
void append_part(std::string& out, std::string_view part, size_t length) {
  const size_t start = out.size();
  for (char c : part) {
    // A part longer than its field is cut, so TESTFILE1 is compared as TESTFILE; the fill counts
    // below therefore never drop under zero.
    if (out.size() - start == length) break;
    if (c == '*') {
      // What follows the star in this part is ignored: with a length of 8, A*B becomes A and seven
      // question marks, and the blank fill below then adds nothing.
      out.append(length - (out.size() - start), '?');
      break;
    }
    out += static_cast<char>(upper_table()[static_cast<uint8_t>(c)]);
  }
  out.append(length - (out.size() - start), ' ');
}

}  // namespace

const std::array<uint8_t, 256>& upper_table() {
  // Built on the first call and shared by later ones, so folding a byte is one array look-up.
  static const std::array<uint8_t, 256> table = [] {
    std::array<uint8_t, 256> bytes{};
    for (size_t byte = 0; byte < bytes.size(); ++byte) {
      bytes[byte] = cp437::to_upper(static_cast<uint8_t>(byte));
    }
    return bytes;
  }();
  return table;
}

bool is_short_name_char(uint8_t byte) {
  if (is_control(byte) || byte == ' ') return false;
  // Only ASCII lower case is refused; bytes from 0x80 up pass, accented lower-case letters among
  // them.
  if (byte >= 'a' && byte <= 'z') return false;
  return std::string_view("\"*+,./:;<=>?[\\]|").find(static_cast<char>(byte)) ==
         std::string_view::npos;
}

std::string padded_form(std::string_view name) {
  const size_t dot = name.find('.');
  std::string out;
  append_part(out, name.substr(0, dot), kBaseLength);
  // Without a dot the extension must be passed as empty: npos + 1 wraps to 0, and substr would
  // return the whole name again.
  append_part(out, dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1),
              kExtensionLength);
  return out;
}

bool is_separator(char c) {
  return c == '\\' || c == '/';
}

bool has_wildcards(std::string_view dos_name) {
  return dos_name.find_first_of("*?") != std::string_view::npos;
}

SplitName split(std::string_view dos_name) {
  SplitName out;
  if (dos_name.size() >= 2 && is_drive_letter(dos_name[0]) && dos_name[1] == ':') {
    out.drive = dos_name[0];
    dos_name.remove_prefix(2);
  }
  // Tested after the drive is taken off, so C:\A.TXT is rooted while C:A.TXT has a drive but is
  // not.
  out.rooted = !dos_name.empty() && is_separator(dos_name.front());
  std::string component;
  for (char c : dos_name) {
    if (!is_separator(c)) {
      component += c;
    } else if (!component.empty()) {
      out.directories.push_back(std::move(component));
      // A moved-from string has an unspecified value, so it is emptied before the next component
      // is collected.
      component.clear();
    }
  }
  out.name = std::move(component);
  return out;
}

std::string directory_part(std::string_view typed_name) {
  const size_t last = typed_name.find_last_of("\\/");
  if (last != std::string_view::npos) return std::string(typed_name.substr(0, last + 1));
  if (typed_name.size() >= 2 && is_drive_letter(typed_name[0]) && typed_name[1] == ':') {
    return std::string(typed_name.substr(0, 2));
  }
  return {};
}

std::string to_upper(std::string_view dos_text) {
  std::string out(dos_text);
  const auto& upper_of = upper_table();
  // The cast to uint8_t matters where char is signed: a byte such as 0x81 would otherwise become a
  // negative index.
  for (char& c : out) c = static_cast<char>(upper_of[static_cast<uint8_t>(c)]);
  return out;
}

bool wildcard_match(std::string_view pattern, std::string_view name) {
  const std::string want = padded_form(pattern);
  const std::string have = padded_form(name);
  // Both forms have the same length, so one index serves both. The pattern * leaves blanks in the
  // extension places, which is why it misses A.TXT.
  for (size_t i = 0; i < want.size(); ++i) {
    if (want[i] != '?' && want[i] != have[i]) return false;
  }
  return true;
}

bool is_valid_short_name(std::string_view dos_name) {
  const size_t dot = dos_name.find('.');
  const std::string_view base = dos_name.substr(0, dot);
  const std::string_view extension =
      dot == std::string_view::npos ? std::string_view() : dos_name.substr(dot + 1);
  if (base.empty() || base.size() > kBaseLength) return false;
  // A dot with nothing after it is refused here; a second dot, as in A.B.C, falls into the
  // extension and fails the character test below.
  if (dot != std::string_view::npos && (extension.empty() || extension.size() > kExtensionLength)) {
    return false;
  }
  const auto valid = [](char c) { return is_short_name_char(static_cast<uint8_t>(c)); };
  return std::all_of(base.begin(), base.end(), valid) &&
         std::all_of(extension.begin(), extension.end(), valid);
}

bool can_create(std::string_view dos_name) {
  if (dos_name.empty() || dos_name.front() == '.') return false;  // ".", ".." and hidden names
  if (dos_name.back() == ' ' || dos_name.back() == '.') return false;
  // Length and letter case are not tested, so a long or lower-case name passes.
  return std::none_of(dos_name.begin(), dos_name.end(), [](char c) {
    return is_control(static_cast<uint8_t>(c)) ||
           std::string_view("\"*/:<>?\\|").find(c) != std::string_view::npos;
  });
}

std::string cut_name(std::string_view dos_name) {
  const auto cut = [](std::string_view part) {
    // Blanks and dots are trimmed as one mixed run, and a part made only of them becomes empty.
    const size_t last = part.find_last_not_of(" .");
    return last == std::string_view::npos ? std::string_view() : part.substr(0, last + 1);
  };
  const size_t dot = dos_name.find('.');
  std::string out(cut(dos_name.substr(0, dot)));
  if (dot == std::string_view::npos) return out;
  const std::string_view extension = cut(dos_name.substr(dot + 1));
  if (!extension.empty()) {
    out += '.';
    out += extension;
  }
  return out;
}

}  // namespace platform::dos_names
