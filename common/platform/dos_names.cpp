/*
 * Maps host file names to the 8.3 names a DOS program sees, and takes typed DOS paths apart.
 * short_names() gives every entry of a listing a distinct view: names that are valid 8.3 once in
 * upper case come first, then numbered aliases. find_entry() tries a typed component by exact
 * spelling, then case-blind, then by view, and last cut to 8.3. Wildcard matching and that cut
 * form share padded_form(), so both treat case and blanks alike. Nothing is remembered between
 * calls; a view depends on the whole list passed in.
 */
#include "platform/dos_names.h"

#include <algorithm>
#include <numeric>
#include <set>

#include "platform/cp437.h"
#include "platform/utf8.h"

namespace platform::dos_names {
namespace {

constexpr size_t kBaseLength = 8;
constexpr size_t kExtensionLength = 3;

bool is_drive_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// DEL (0x7F) is an ordinary character in a DOS name.
bool is_control(uint8_t byte) {
  return byte < 0x20;
}

// Characters that an 8.3 name may not hold (besides its one dot).
bool is_short_name_char(uint8_t byte) {
  if (is_control(byte) || byte == ' ') return false;
  // Lower case is refused, so plain_view() and alias_basis() convert to upper case before they
  // test characters.
  if (byte >= 'a' && byte <= 'z') return false;
  return std::string_view("\"*+,./:;<=>?[\\]|").find(static_cast<char>(byte)) ==
         std::string_view::npos;
}

// One part (name or extension) of the 11-character form DOS matches on:
// padded with blanks, `*` turned into `?` up to the end of the part.
void append_part(std::string& out, std::string_view part, size_t length) {
  // `out` may already hold the base, so the part's length is counted from here.
  const size_t start = out.size();
  for (char c : part) {
    if (out.size() - start == length) break;
    if (c == '*') {
      out.append(length - (out.size() - start), '?');
      break;
    }
    out += static_cast<char>(cp437::to_upper(static_cast<uint8_t>(c)));
  }
  out.append(length - (out.size() - start), ' ');
}

std::string padded_form(std::string_view name) {
  const size_t dot = name.find('.');
  std::string out;
  append_part(out, name.substr(0, dot), kBaseLength);
  append_part(out, dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1),
              kExtensionLength);
  return out;
}

// The host name in code page 437: a `_` for each character that has no
// translation, and one for each byte of a broken sequence.
std::string translate_lossy(std::string_view host_name) {
  std::string out;
  while (!host_name.empty()) {
    const utf8::Decoded one = utf8::decode(host_name);
    const auto byte = one.status == utf8::Decoded::Status::Ok ? cp437::from_unicode(one.code_point)
                                                              : std::nullopt;
    if (byte) {
      out += static_cast<char>(*byte);
    } else if (one.status == utf8::Decoded::Status::Ok ||
               one.status == utf8::Decoded::Status::Invalid) {
      out += '_';
    } else {
      out.append(one.length, '_');
    }
    // decode() reports at least one byte for text that is not empty, so the loop ends.
    host_name.remove_prefix(one.length);
  }
  return out;
}

// The basis of a VFAT alias: upper case, blanks and leading dots dropped, the
// extension taken after the last dot, other dots dropped, every character an
// 8.3 name cannot hold turned into `_`.
struct AliasBasis {
  std::string base;
  std::string extension;
};

// Expects upper-case text; a lower-case letter would come out as `_`.
std::string short_name_chars(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == ' ' || c == '.') continue;
    out += is_short_name_char(static_cast<uint8_t>(c)) ? c : '_';
  }
  return out;
}

// ".my notes.tar.gz" ends as base "MYNOTESTAR" and extension "GZ", which alias() numbers as
// "MYNOTE~1.GZ". The base is left uncut here because its room depends on the number.
AliasBasis alias_basis(std::string_view host_name) {
  std::string text = to_upper(translate_lossy(host_name));
  // Blanks go before the leading dots, so that a dot behind a blank counts as leading too.
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  text.erase(0, std::min(text.find_first_not_of('.'), text.size()));
  const size_t dot = text.rfind('.');
  AliasBasis basis;
  basis.base = short_name_chars(std::string_view(text).substr(0, dot));
  if (dot != std::string::npos) {
    basis.extension = short_name_chars(std::string_view(text).substr(dot + 1));
  }
  // Reached with an empty base when the name held nothing but blanks and dots; an alias needs at
  // least one character before its `~`.
  if (basis.base.empty()) basis.base = "_";
  if (basis.extension.size() > kExtensionLength) basis.extension.resize(kExtensionLength);
  return basis;
}

std::string alias(const AliasBasis& basis, unsigned number) {
  const std::string tail = "~" + std::to_string(number);
  // The tail takes its room from the base: "~1" leaves six characters, "~10" five. The inner min
  // keeps at least one.
  std::string name = basis.base.substr(0, kBaseLength - std::min(tail.size(), kBaseLength - 1));
  name += tail;
  if (!basis.extension.empty()) name += "." + basis.extension;
  return name;
}

// The upper-case code page 437 form of a host name when that is a valid 8.3
// name.
std::optional<std::string> plain_view(const std::string& host_name) {
  const auto dos = cp437::from_utf8(host_name);
  if (!dos) return std::nullopt;
  std::string upper = to_upper(*dos);
  if (!is_valid_short_name(upper)) return std::nullopt;
  return upper;
}

}  // namespace

bool is_separator(char c) {
  return c == '\\' || c == '/';
}

bool has_wildcards(std::string_view dos_name) {
  return dos_name.find_first_of("*?") != std::string_view::npos;
}

// "C:\GAMES\\X.DAT" gives drive C, rooted, directory "GAMES" and name "X.DAT". Doubled separators
// add no empty component, and a trailing one leaves the name empty.
SplitName split(std::string_view dos_name) {
  SplitName out;
  if (dos_name.size() >= 2 && is_drive_letter(dos_name[0]) && dos_name[1] == ':') {
    out.drive = dos_name[0];
    dos_name.remove_prefix(2);
  }
  out.rooted = !dos_name.empty() && is_separator(dos_name.front());
  std::string component;
  for (char c : dos_name) {
    if (!is_separator(c)) {
      component += c;
    } else if (!component.empty()) {
      out.directories.push_back(std::move(component));
      // A moved-from string has no specified content, so it is emptied before reuse.
      component.clear();
    }
  }
  out.name = std::move(component);
  return out;
}

// Keeps the final separator or colon, so a name can be appended directly: "A\B" gives "A\", "C:B"
// gives "C:".
std::string directory_part(std::string_view typed_name) {
  const size_t last = typed_name.find_last_of("\\/");
  if (last != std::string_view::npos) return std::string(typed_name.substr(0, last + 1));
  if (typed_name.size() >= 2 && is_drive_letter(typed_name[0]) && typed_name[1] == ':') {
    return std::string(typed_name.substr(0, 2));
  }
  return {};
}

// Works byte by byte on code page 437; UTF-8 text has to be translated first.
std::string to_upper(std::string_view dos_text) {
  std::string out(dos_text);
  for (char& c : out) c = static_cast<char>(cp437::to_upper(static_cast<uint8_t>(c)));
  return out;
}

bool wildcard_match(std::string_view pattern, std::string_view name) {
  const std::string want = padded_form(pattern);
  const std::string have = padded_form(name);
  for (size_t i = 0; i < want.size(); ++i) {
    // `?` also matches padding, so "A?" finds "A". A lone "*" leaves the extension blank and
    // matches only names without one.
    if (want[i] != '?' && want[i] != have[i]) return false;
  }
  return true;
}

bool is_valid_short_name(std::string_view dos_name) {
  // Splitting at the first dot puts a second one in the extension, where is_short_name_char()
  // refuses it: "A.B.C" fails.
  const size_t dot = dos_name.find('.');
  const std::string_view base = dos_name.substr(0, dot);
  const std::string_view extension =
      dot == std::string_view::npos ? std::string_view() : dos_name.substr(dot + 1);
  if (base.empty() || base.size() > kBaseLength) return false;
  if (dot != std::string_view::npos && (extension.empty() || extension.size() > kExtensionLength)) {
    return false;
  }
  const auto valid = [](char c) { return is_short_name_char(static_cast<uint8_t>(c)); };
  return std::all_of(base.begin(), base.end(), valid) &&
         std::all_of(extension.begin(), extension.end(), valid);
}

bool can_create(std::string_view dos_name) {
  if (dos_name.empty() || dos_name.front() == '.') return false;  // ".", ".." and hidden names
  // Looser than 8.3: length, lower case and inner blanks are not checked here.
  return std::none_of(dos_name.begin(), dos_name.end(), [](char c) {
    return is_control(static_cast<uint8_t>(c)) ||
           std::string_view("\"*/:<>?\\|").find(c) != std::string_view::npos;
  });
}

std::vector<std::string> short_names(const std::vector<std::string>& host_names) {
  std::vector<size_t> order(host_names.size());
  std::iota(order.begin(), order.end(), 0);
  // Sorting makes the views independent of the order in which the host lists its entries; results
  // still go back under the original indexes.
  std::sort(order.begin(), order.end(),
            [&](size_t a, size_t b) { return host_names[a] < host_names[b]; });

  std::vector<std::string> views(host_names.size());
  std::set<std::string> taken;
  for (size_t i : order) {
    auto view = plain_view(host_names[i]);
    // With "README" and "readme" present, the first in byte order keeps "README" and the other is
    // left empty for the alias pass.
    if (view && taken.insert(*view).second) views[i] = std::move(*view);
  }
  // Aliases wait until all plain names are claimed, so a file really called "README~1" keeps its
  // name and the alias moves on to "README~2".
  for (size_t i : order) {
    if (!views[i].empty()) continue;
    const AliasBasis basis = alias_basis(host_names[i]);
    unsigned number = 1;
    while (taken.count(alias(basis, number)) != 0) ++number;
    views[i] = alias(basis, number);
    taken.insert(views[i]);
  }
  return views;
}

std::optional<size_t> find_entry(const std::vector<std::string>& host_names,
                                 std::string_view dos_component, Lookup lookup) {
  if (dos_component.empty() || dos_component.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  const std::string exact = cp437::to_utf8(dos_component);
  const std::string wanted = to_upper(dos_component);
  std::optional<size_t> folded;
  size_t folded_count = 0;
  for (size_t i = 0; i < host_names.size(); ++i) {
    // An exact spelling wins at once, even after a case-blind match was seen.
    if (host_names[i] == exact) return i;
    const auto dos = cp437::from_utf8(host_names[i]);
    if (dos && to_upper(*dos) == wanted) {
      folded = i;
      ++folded_count;
    }
  }
  // Several case-blind matches decide nothing; the views then pick one, so "README" finds "Readme"
  // rather than "readme".
  if (folded_count == 1) return folded;
  const std::vector<std::string> views = short_names(host_names);
  for (size_t i = 0; i < views.size(); ++i) {
    if (views[i] == wanted) return i;
  }
  // Creating stops here: "LONGNAME1.TXT" cut to 8.3 would otherwise land on an existing
  // "LONGNAME.TXT". Wildcards stop too, as padded_form() rewrites `*`.
  if (lookup == Lookup::Create || has_wildcards(dos_component)) return std::nullopt;
  // As DOS reads a longer name: cut to 8.3, trailing blanks of each part dropped.
  const std::string cut = padded_form(dos_component);
  for (size_t i = 0; i < views.size(); ++i) {
    if (padded_form(views[i]) == cut) return i;
  }
  return std::nullopt;
}

}  // namespace platform::dos_names
