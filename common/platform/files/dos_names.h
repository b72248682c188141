// DOS file names as pure functions: splitting a name into drive, directories
// and last component, DOS wildcard matching, the 8.3 view of host names with
// short aliases, and the names DOS cannot create. No I/O.
//
// Two kinds of text meet here: DOS names are code page 437 bytes, host names
// are UTF-8. Each function says which it takes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::dos_names {

// A DOS name taken apart. `\` and `/` both separate, and a run of separators
// counts as one: "WORK/\A.TXT" is the directory WORK and the name A.TXT.
struct SplitName {
  char drive = 0;       // the drive letter as typed ('C', 'c', 'D', ...), 0 when none
  bool rooted = false;  // the path starts at the root of the drive
  std::vector<std::string> directories;  // as typed, "." and ".." included
  std::string name;                      // the last component; empty after a trailing separator
};

SplitName split(std::string_view dos_name);

// The typed name up to and including its last separator, or its drive ("C:")
// when it has no separator, or empty: "C:\DOWN\test.txt" gives "C:\DOWN\".
// A file found by a search is named by this prefix and the entry name.
std::string directory_part(std::string_view typed_name);

bool is_separator(char c);
bool has_wildcards(std::string_view dos_name);

// Code page 437 text upper-cased byte by byte as DOS folds it.
std::string to_upper(std::string_view dos_text);

// DOS wildcard match of a pattern (one component, any case) against an 8.3
// name. Name and extension are matched apart, each padded with blanks: `*`
// fills the rest of its part with `?`, and `?` matches any one character or
// the padding, so "TEST?.TXT" matches TEST.TXT. "*.*" matches every name;
// "*" only names without an extension.
bool wildcard_match(std::string_view pattern, std::string_view name);

// An upper-case 8.3 name: 1 to 8 characters, optionally a dot and 1 to 3
// more; no blank, no control character, no lower-case ASCII letter and none of
// "*+,./:;<=>?[\]| except the one dot.
bool is_valid_short_name(std::string_view dos_name);

// False for a last component DOS cannot create: empty, "." or "..", one that
// begins with a dot, one that ends in a blank or a dot (DOS drops those, see
// cut_name, while a host keeps them), or one holding a control character
// (below 0x20) or one of "*/:<>?\|. DEL (0x7F) is allowed, as on a DOS disk.
bool can_create(std::string_view dos_name);

// A last component as DOS reads it: the name (up to the first dot) and the
// extension (after it) each without their trailing blanks and dots, and
// without the dot when the extension is then empty. "REPORT.TXT ",
// "REPORT .TXT" and "REPORT.TXT." give "REPORT.TXT"; "A.." gives "A"; "...",
// " " and "" give "" (a name DOS cannot create). Blanks inside or at the
// start of a part stay: "REPORT. TXT" is kept as it is. A name that begins
// with a dot keeps it: ".profile" stays, and can_create refuses it.
std::string cut_name(std::string_view dos_name);

// The DOS view of the host names of one directory (UTF-8, "." and ".." left
// out), in the same order. A name that translates to code page 437 and is a
// valid 8.3 name once upper-cased shows upper-cased; when several entries have
// the same upper-case form, the first of them in the sorted order of the host
// names keeps it. Every other entry gets a short alias as VFAT makes them
// (REPORT~1.TXT), numbered in the sorted order of the host names and never
// equal to another entry's view.
std::vector<std::string> short_names(const std::vector<std::string>& host_names);

// What a name may reach. An existing file is also reached as DOS reads a
// longer name, cut to 8.3 ("testfile1.txt" and "TESTFILE.TXT " open
// TESTFILE.TXT); a file to create is not, so that a long new name never
// replaces another file.
enum class Lookup : uint8_t { Existing, Create };

// The entry of a directory (host names, UTF-8) that a DOS name component
// (code page 437) names: the exact host name first, else the only one equal to
// it without regard to case, else the one whose view (short_names) it equals
// without regard to case, else (Lookup::Existing, no wildcard) the one whose
// view equals its 8.3 cut. Host names that do not translate take part only by
// their view. Nothing for a component holding a NUL byte. Builds the
// directory's view each time: to look up several names, build a DirectoryView
// once.
std::optional<size_t> find_entry(const std::vector<std::string>& host_names,
                                 std::string_view dos_component, Lookup lookup = Lookup::Existing);

// False only where find_entry finds nothing, with either lookup: no host name
// reads, in upper case, as the component or its 8.3 cut. Tells in one pass
// over the names, without the views, whether a name that does not exist under
// its own spelling needs the directory's view; true for a component that holds
// `~` (it may name an alias) and for a directory with a name that is not ASCII.
bool may_find(const std::vector<std::string>& host_names, std::string_view dos_component);

// The DOS view of one directory, built once from its host names (UTF-8, "."
// and ".." left out) in O(n log n) and then asked as often as needed, each
// question in O(log n): every entry's view as short_names gives it, and the
// look-ups of find_entry. It keeps the names it was built from; a directory
// that has changed needs a new view. Entries are numbered as the host names
// were given.
class DirectoryView {
 public:
  explicit DirectoryView(std::vector<std::string> host_names);

  size_t size() const { return host_names_.size(); }
  const std::string& host_name(size_t entry) const { return host_names_[entry]; }
  const std::vector<std::string>& host_names() const { return host_names_; }
  // The entry's 8.3 name or short alias.
  const std::string& name(size_t entry) const { return names_[entry]; }
  // Every entry, in the order of their 8.3 names or aliases.
  const std::vector<size_t>& in_name_order() const { return by_name_; }

  // What find_entry finds among the host names.
  std::optional<size_t> find(std::string_view dos_component,
                             Lookup lookup = Lookup::Existing) const;
  // The entry of exactly this host name.
  std::optional<size_t> find_host(std::string_view host_name) const;

 private:
  // The one entry whose host name, in upper-case code page 437, is `wanted`.
  std::optional<size_t> only_folded_match(const std::string& wanted) const;
  // The first entry whose view, padded to 8 and 3 as DOS compares names, is
  // `cut`.
  std::optional<size_t> cut_match(const std::string& cut) const;

  std::vector<std::string> host_names_;
  // Entry numbers sorted by host name and by view, equal keys by entry number.
  std::vector<size_t> by_host_name_;
  std::vector<std::string> names_;
  std::vector<size_t> by_name_;
  // A hash of the upper-case code page 437 form of each host name that
  // translates, with its entry, in sorted order.
  std::vector<std::pair<uint64_t, size_t>> folded_;
  // The entries whose view is longer than 8.3 (aliases of seven digits and
  // more), in entry order.
  std::vector<size_t> long_names_;
};

}  // namespace platform::dos_names
