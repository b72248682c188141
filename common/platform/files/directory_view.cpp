// The DOS view of a directory: every entry's 8.3 name or short alias, and
// the look-ups of a DOS name among the entries, built once in O(n log n) and
// asked in O(log n). Built on the name rules (dos_names.cpp), which never
// call back here.
#include "platform/files/dos_names.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <iterator>
#include <span>
#include <unordered_map>
#include <unordered_set>

#include "platform/console/cp437.h"
#include "platform/console/utf8.h"
#include "platform/files/short_name_form.h"

namespace platform::dos_names {
namespace {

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
    host_name.remove_prefix(one.length);
  }
  return out;
}

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<uint8_t>(c) < 0x80; });
}

// A host name in code page 437 as translate_lossy gives it, and whether every
// character translated. Code page 437 holds ASCII as it is, and most host
// names are ASCII: those are their own text, and `storage` holds the others.
struct DosText {
  std::string_view text;
  bool translates = true;
};

DosText dos_text(std::string_view host_name, std::string& storage) {
  if (is_ascii(host_name)) return {host_name, true};
  auto dos = cp437::from_utf8(host_name);
  storage = dos ? std::move(*dos) : translate_lossy(host_name);
  return {storage, dos.has_value()};
}

// The view of an entry that needs no alias: its upper-case form, when that is
// a valid 8.3 name.
std::optional<std::string> plain_view(std::string_view host_name) {
  // Every character of code page 437 takes at most three bytes in UTF-8.
  constexpr size_t kLongest = kBaseLength + 1 + kExtensionLength;
  if (host_name.size() > 3 * kLongest) return std::nullopt;
  std::string storage;
  const DosText dos = dos_text(host_name, storage);
  if (!dos.translates || dos.text.size() > kLongest) return std::nullopt;
  std::string upper = to_upper(dos.text);
  if (!is_valid_short_name(upper)) return std::nullopt;
  return upper;
}

constexpr size_t kAliasBaseLength = 6;

// The basis of a VFAT alias: upper case, blanks and leading dots dropped, the
// extension taken after the last dot, other dots dropped, every character an
// 8.3 name cannot hold turned into `_`. Only the first six characters of the
// base ever show in an alias ("REPORT~1"), so no more are kept, in a few
// bytes, as a directory has one basis for each long name.
struct AliasBasis {
  std::array<char, kAliasBaseLength> base_chars{};
  std::array<char, kExtensionLength> extension_chars{};
  uint8_t base_length = 0;
  uint8_t extension_length = 0;

  std::string_view base() const { return {base_chars.data(), base_length}; }
  std::string_view extension() const { return {extension_chars.data(), extension_length}; }
};

// Writes the characters of `text` that an alias keeps, upper-cased, as far as
// `out` holds them; gives their count.
uint8_t alias_chars(std::string_view text, std::span<char> out) {
  const auto& upper_of = upper_table();
  size_t length = 0;
  for (char c : text) {
    if (length == out.size()) break;
    if (c == ' ' || c == '.') continue;
    const uint8_t upper = upper_of[static_cast<uint8_t>(c)];
    out[length++] = is_short_name_char(upper) ? static_cast<char>(upper) : '_';
  }
  return static_cast<uint8_t>(length);
}

AliasBasis alias_basis(std::string_view dos_text) {
  const size_t start = std::min(dos_text.find_first_not_of(" ."), dos_text.size());
  const std::string_view text = dos_text.substr(start);
  const size_t dot = text.rfind('.');
  AliasBasis basis;
  basis.base_length = alias_chars(text.substr(0, dot), basis.base_chars);
  if (dot != std::string_view::npos) {
    basis.extension_length = alias_chars(text.substr(dot + 1), basis.extension_chars);
  }
  if (basis.base_length == 0) {
    basis.base_chars[0] = '_';
    basis.base_length = 1;
  }
  return basis;
}

// How much of the base an alias keeps before a tail ("~7", "~10") of this
// length: at least its first character.
size_t kept_base_length(size_t tail_length) {
  return kBaseLength - std::min(tail_length, kBaseLength - 1);
}

std::string alias(const AliasBasis& basis, uint64_t number) {
  char digits[24];
  const char* end = std::to_chars(digits, std::end(digits), number).ptr;
  const auto length = static_cast<size_t>(end - digits);
  std::string name(basis.base().substr(0, kept_base_length(length + 1)));
  name += '~';
  name.append(digits, length);
  if (basis.extension_length > 0) {
    name += '.';
    name += basis.extension();
  }
  return name;
}

// Hands out aliases as VFAT numbers them: each entry, in turn, takes the
// lowest number whose alias no other entry holds. Aliases whose numbers have
// the same count of digits keep the same length of the base, so bases that
// agree on that length and share the extension compete for one row of names,
// and a name of that form belongs to one row alone. Each row has a counter:
// every number below it is held, by an alias handed out before or by an entry
// whose own 8.3 name has that form (REPORT~1.TXT); above it, only such plain
// names can hold a number. No number is tried twice in a row, and a row once
// full stays full.
class AliasNumbers {
 public:
  // `plain_views`: the views of the entries that need no alias.
  explicit AliasNumbers(const std::unordered_set<std::string_view>& plain_views) {
    for (std::string_view view : plain_views) {
      if (view.find('~') != std::string_view::npos) alias_like_.insert(view);
    }
  }

  std::string next(const AliasBasis& basis) {
    Group& group = group_of(basis);
    for (;; ++group.digits, group.number = nullptr) {
      const uint64_t first = power_of_ten(group.digits - 1);
      if (group.number == nullptr) {
        group.number = &next_untried_[row(basis, group.digits)];
        *group.number = std::max(*group.number, first);
      }
      uint64_t& number = *group.number;
      while (number < first * 10) {
        std::string name = alias(basis, number++);
        if (alias_like_.empty() || !alias_like_.contains(name)) return name;
      }
    }
  }

 private:
  // The bases that agree on all the characters an alias can keep, and share
  // the extension: each of their rows is full below `digits` digits, and
  // `number` is the counter of that row once looked up.
  struct Group {
    size_t digits = 1;
    uint64_t* number = nullptr;
  };

  // Entries come in the sorted order of their host names, so one group
  // mostly follows another of the same bases.
  Group& group_of(const AliasBasis& basis) {
    std::string key = row(basis, 0);
    if (last_ == nullptr || key != last_key_) {
      last_ = &groups_[key];
      last_key_ = std::move(key);
    }
    return *last_;
  }

  static uint64_t power_of_ten(size_t exponent) {
    uint64_t power = 1;
    while (exponent-- > 0) power *= 10;
    return power;
  }

  // The row of aliases with numbers of this many digits: the count, the base
  // as kept and the extension. With 0 digits, the base as far as any alias
  // keeps it: the key of a group.
  static std::string row(const AliasBasis& basis, size_t digits) {
    std::string key(1, static_cast<char>(digits));
    key += basis.base().substr(0, digits == 0 ? kAliasBaseLength : kept_base_length(digits + 1));
    key += '.';
    key += basis.extension();
    return key;
  }

  std::unordered_set<std::string_view> alias_like_;  // plain views with a `~`
  std::unordered_map<std::string, uint64_t> next_untried_;
  std::unordered_map<std::string, Group> groups_;
  Group* last_ = nullptr;
  std::string last_key_;
};

// Entry numbers in the sorted order of `keys`; equal keys by entry number.
// Each key is first compared by the eight bytes that follow the prefix all
// keys share, held beside it, so that most comparisons read no key at all.
std::vector<size_t> sorted_order(const std::vector<std::string>& keys) {
  size_t shared = keys.empty() ? 0 : keys.front().size();
  for (const std::string& key : keys) {
    const auto [differs, unused] = std::mismatch(
        key.begin(), key.begin() + std::min(shared, key.size()), keys.front().begin());
    shared = static_cast<size_t>(differs - key.begin());
  }
  struct Item {
    uint64_t head;  // the bytes after the shared prefix, big-endian, zero-padded
    std::string_view key;
    size_t entry;
  };
  std::vector<Item> items;
  items.reserve(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    uint64_t head = 0;
    for (size_t k = 0; k < 8; ++k) {
      const size_t at = shared + k;
      head = head << 8 | (at < keys[i].size() ? static_cast<uint8_t>(keys[i][at]) : 0);
    }
    items.push_back({head, keys[i], i});
  }
  std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    if (a.head != b.head) return a.head < b.head;
    const int order = a.key.compare(b.key);
    return order < 0 || (order == 0 && a.entry < b.entry);
  });
  std::vector<size_t> order;
  order.reserve(items.size());
  for (const Item& item : items) order.push_back(item.entry);
  return order;
}

// The views of short_names, given the host names in sorted order. What does
// not depend on that order is worked out in the order the names are stored,
// so that the passes in sorted order touch little memory.
std::vector<std::string> views_of(const std::vector<std::string>& host_names,
                                  const std::vector<size_t>& by_host_name) {
  std::vector<std::string> views(host_names.size());
  std::vector<bool> plain(host_names.size());
  for (size_t i = 0; i < host_names.size(); ++i) {
    auto view = plain_view(host_names[i]);
    if (!view) continue;
    views[i] = std::move(*view);
    plain[i] = true;
  }
  // Points into `views`, whose plain names stay as they are from here on.
  std::unordered_set<std::string_view> plain_views;
  for (size_t i : by_host_name) {
    if (plain[i] && !plain_views.insert(views[i]).second) {
      views[i].clear();
      plain[i] = false;
    }
  }
  std::vector<AliasBasis> bases(host_names.size());
  std::string storage;
  for (size_t i = 0; i < host_names.size(); ++i) {
    if (!plain[i]) bases[i] = alias_basis(dos_text(host_names[i], storage).text);
  }
  AliasNumbers numbers(plain_views);
  for (size_t i : by_host_name) {
    if (!plain[i]) views[i] = numbers.next(bases[i]);
  }
  return views;
}

// The name an 8.3 cut reads as: its parts without their padding, joined by a
// dot when there is an extension. A view that is a valid 8.3 name has blanks
// nowhere, so the one whose cut this is reads as this name.
std::string name_of_cut(std::string_view cut) {
  const auto trimmed = [](std::string_view part) {
    const size_t last = part.find_last_not_of(' ');
    return last == std::string_view::npos ? std::string_view() : part.substr(0, last + 1);
  };
  std::string name(trimmed(cut.substr(0, kBaseLength)));
  const std::string_view extension = trimmed(cut.substr(std::min(kBaseLength, cut.size())));
  if (!extension.empty()) {
    name += '.';
    name += extension;
  }
  return name;
}

// FNV-1a of the upper-case form of a code page 437 text.
uint64_t folded_hash(std::string_view dos_text) {
  const auto& upper_of = upper_table();
  uint64_t hash = 0xcbf29ce484222325;
  for (char c : dos_text) {
    hash ^= upper_of[static_cast<uint8_t>(c)];
    hash *= 0x100000001b3;
  }
  return hash;
}

// Compares entry numbers in an order by their keys with a key looked for.
struct KeyLess {
  const std::vector<std::string>& keys;
  bool operator()(size_t entry, std::string_view key) const { return keys[entry] < key; }
};

// The first entry of `order` (sorted by `keys`) whose key is `key`.
std::optional<size_t> first_of(const std::vector<size_t>& order,
                               const std::vector<std::string>& keys, std::string_view key) {
  const auto found = std::lower_bound(order.begin(), order.end(), key, KeyLess{keys});
  if (found == order.end() || keys[*found] != key) return std::nullopt;
  return *found;
}

}  // namespace

std::vector<std::string> short_names(const std::vector<std::string>& host_names) {
  return views_of(host_names, sorted_order(host_names));
}

DirectoryView::DirectoryView(std::vector<std::string> host_names)
    : host_names_(std::move(host_names)),
      by_host_name_(sorted_order(host_names_)),
      names_(views_of(host_names_, by_host_name_)),
      by_name_(sorted_order(names_)) {
  std::string storage;
  for (size_t i = 0; i < host_names_.size(); ++i) {
    const DosText dos = dos_text(host_names_[i], storage);
    if (dos.translates) folded_.emplace_back(folded_hash(dos.text), i);
    if (!is_valid_short_name(names_[i])) long_names_.push_back(i);
  }
  std::sort(folded_.begin(), folded_.end());
}

std::optional<size_t> DirectoryView::find_host(std::string_view host_name) const {
  return first_of(by_host_name_, host_names_, host_name);
}

std::optional<size_t> DirectoryView::find(std::string_view dos_component, Lookup lookup) const {
  if (dos_component.empty() || dos_component.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  if (const auto exact = find_host(cp437::to_utf8(dos_component))) return exact;
  const std::string wanted = to_upper(dos_component);
  if (const auto folded = only_folded_match(wanted)) return folded;
  if (const auto aliased = first_of(by_name_, names_, wanted)) return aliased;
  if (lookup == Lookup::Create || has_wildcards(dos_component)) return std::nullopt;
  return cut_match(padded_form(dos_component));
}

std::optional<size_t> DirectoryView::only_folded_match(const std::string& wanted) const {
  const std::pair<uint64_t, size_t> least{folded_hash(wanted), 0};
  std::optional<size_t> found;
  std::string storage;
  for (auto it = std::lower_bound(folded_.begin(), folded_.end(), least);
       it != folded_.end() && it->first == least.first; ++it) {
    // Two texts may share a hash: each candidate is compared.
    const DosText dos = dos_text(host_names_[it->second], storage);
    if (dos.text.size() != wanted.size() || to_upper(dos.text) != wanted) continue;
    if (found) return std::nullopt;
    found = it->second;
  }
  return found;
}

std::optional<size_t> DirectoryView::cut_match(const std::string& cut) const {
  std::optional<size_t> found = first_of(by_name_, names_, name_of_cut(cut));
  for (size_t entry : long_names_) {
    if (found && entry > *found) break;
    if (padded_form(names_[entry]) == cut) return entry;
  }
  return found;
}

std::optional<size_t> find_entry(const std::vector<std::string>& host_names,
                                 std::string_view dos_component, Lookup lookup) {
  return DirectoryView(host_names).find(dos_component, lookup);
}

// An entry find_entry takes is one whose host name is the component, or reads
// as it in upper case, or has it as its view, or (Lookup::Existing) has its
// cut as its view. A view holds a `~` or is the upper-case form of an ASCII
// host name (a name that is not ASCII is its own code page 437 text only when
// it translates, and is not looked at here). So, for a component without a
// `~`, only an ASCII host name that reads in upper case as the component or as
// its cut can be found; its exact spelling reads so too.
bool may_find(const std::vector<std::string>& host_names, std::string_view dos_component) {
  if (dos_component.find('~') != std::string_view::npos) return true;
  const std::string wanted = to_upper(dos_component);
  const std::string cut = name_of_cut(padded_form(dos_component));
  const auto& upper_of = upper_table();
  const auto reads_as = [&](std::string_view host_name, std::string_view text) {
    return host_name.size() == text.size() &&
           std::equal(host_name.begin(), host_name.end(), text.begin(), [&](char h, char t) {
             return upper_of[static_cast<uint8_t>(h)] == static_cast<uint8_t>(t);
           });
  };
  for (const std::string& host_name : host_names) {
    if (!is_ascii(host_name) || reads_as(host_name, wanted) || reads_as(host_name, cut)) {
      return true;
    }
  }
  return false;
}

}  // namespace platform::dos_names
