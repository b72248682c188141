// The host's side of the DOS file services in memory (memory_host.h gives
// the host's form and its switches): the twin that tests and fuzz targets
// link instead of the POSIX or Win32 one.
#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <utility>

#include "platform/dos_attributes.h"
#include "platform/dosfs_host.h"
#include "platform/memory_host.h"

namespace platform {
namespace {

namespace attributes = dos_attributes;

enum class Kind : uint8_t { File, Directory, Device };

struct Node;
using NodePtr = std::shared_ptr<Node>;

// A node holds no name and no parent; its name is the key in the directory that lists it. Nodes
// are shared, so an open handle keeps one alive after its entry is erased.
struct Node {
  Kind kind = Kind::File;
  std::map<std::string, NodePtr, std::less<>> entries;  // of a directory
  std::vector<uint8_t> bytes;                           // of a plain file
  uint8_t marks = 0;                                    // read-only, hidden, system
  bool other_file_system = false;
  dos_time::DosDateTime time;
};

NodePtr new_node(Kind kind) {
  auto node = std::make_shared<Node>();
  node->kind = kind;
  return node;
}

// The slot stays in the list after a close, with its node dropped, so that the slot numbers inside
// other handles keep their meaning.
struct OpenFile {
  NodePtr node;  // none for a free slot
  uint64_t position = 0;
  bool writable = false;
};

constexpr dos_time::DosDateTime kStartOfClock{(44 << 9) | (1 << 5) | 1,
                                              12 << 11};  // 2024-01-01 12:00
constexpr size_t kCallKinds = 8;
// Handles are the slot plus this, in the high half the generation of the
// host, so that a handle from before a reset() is no handle.
constexpr dosfs_host::Handle kFirstHandle = 3;
// With the generation above bit 32, the first slot after one reset is handle (1 << 32) + 3.
constexpr int kGenerationShift = 32;

struct Host {
  NodePtr root = new_node(Kind::Directory);
  // Kept as names, not nodes: every relative walk looks them up again, so removing or renaming one
  // of these directories makes relative paths fail.
  std::vector<std::string> current;  // the current directory's components below the root
  std::vector<OpenFile> open_files;
  dosfs_host::Handle generation = 0;
  dos_time::DosDateTime clock = kStartOfClock;
  memory_host::Faults faults;
  // Counts calls of the kinds chosen in `faults`, while `calls` counts them by kind whether chosen
  // or not.
  uint64_t counted = 0;
  // No value means space without limit, and then nothing is charged or given back.
  std::optional<uint64_t> free_bytes;
  std::array<uint64_t, kCallKinds> calls{};
};

Host& host() {
  static Host the_host;
  return the_host;
}

// ---- Names ----

// The upper case of ASCII, Latin-1 and Greek letters in UTF-8, as the switch
// to Windows folding compares names; other bytes as they are.
std::string folded(std::string_view name) {
  std::string out(name);
  for (size_t i = 0; i < out.size(); ++i) {
    const auto lead = static_cast<uint8_t>(out[i]);
    if (lead >= 'a' && lead <= 'z') {
      out[i] = static_cast<char>(lead - 'a' + 'A');
      continue;
    }
    // Two-byte sequences start with C2 to DF. Longer ones are left alone, as their lead bytes lie
    // above that range and their trail bytes below it.
    if (lead < 0xC2 || lead > 0xDF || i + 1 == out.size()) continue;
    const auto trail = static_cast<uint8_t>(out[i + 1]);
    if ((trail & 0xC0) != 0x80) continue;
    char32_t c = (char32_t{lead} & 0x1F) << 6 | (trail & 0x3F);
    // Small and capital lie 0x20 apart here: é is C3 A9, U+00E9, and becomes U+00C9, C3 89. The
    // division sign U+00F7 is no letter and stays. ÿ stays too, since its capital lies outside
    // this block.
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2)) {
      c -= 0x20;
    } else if (c == 0x3C2) {
      c = 0x3A3;  // final sigma
    }
    // The capital also takes two bytes, so the name is rewritten in place and its length does not
    // change.
    out[i] = static_cast<char>(0xC0 | (c >> 6));
    out[i + 1] = static_cast<char>(0x80 | (c & 0x3F));
    ++i;
  }
  return out;
}

struct Found {
  std::string name;  // the spelling the directory holds
  NodePtr node;
};

// An exact match wins even when folding. Otherwise the first match in byte order is taken: asked
// for "readme" among "README" and "Readme", it gives "README". The name is copied, so it outlives
// the entry when a caller erases it.
std::optional<Found> find_in(const Node& directory, std::string_view name, bool fold) {
  const auto exact = directory.entries.find(name);
  if (exact != directory.entries.end()) return Found{exact->first, exact->second};
  if (!fold) return std::nullopt;
  const std::string wanted = folded(name);
  for (const auto& [entry_name, node] : directory.entries) {
    if (folded(entry_name) == wanted) return Found{entry_name, node};
  }
  return std::nullopt;
}

// Empty components vanish: "/a//b/" gives "a" and "b", and "/" gives none. The parts are views
// into `path`, which must outlive them.
std::vector<std::string_view> components_of(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t at = 0;
  while (at < path.size()) {
    const size_t end = std::min(path.find('/', at), path.size());
    if (end > at) parts.push_back(path.substr(at, end - at));
    at = end + 1;
  }
  return parts;
}

// A path walked: the directories from the root to the one that holds the
// entry, and the entry.
struct Walk {
  std::vector<NodePtr> directories;  // empty for the root itself
  std::vector<std::string> names;    // of the directories below the root
  NodePtr node;                      // the entry; none when it does not exist
  std::string name;                  // its spelling, or the name as given when it does not exist
  std::string given;                 // the last component as given
  DosError error = DosError::None;   // a directory on the way missing or no directory
};

// `fold_last`: the last component found without regard to case too, when
// the host folds.
Walk walk(std::string_view path, bool fold_last = true) {
  Host& h = host();
  const bool fold = h.faults.fold_case;
  Walk w;
  // The chain starts at the root and stays at least one long, so back() is valid throughout the
  // walk.
  std::vector<std::pair<std::string, NodePtr>> chain{{"", h.root}};
  if (path.empty() || path.front() != '/') {
    for (const std::string& name : h.current) {
      // The current directory is stored in the spelling the directories hold, so it is looked up
      // exactly, even when the host folds.
      const auto found = find_in(*chain.back().second, name, false);
      if (!found || found->node->kind != Kind::Directory) {
        w.error = DosError::FileNotFound;
        return w;
      }
      chain.emplace_back(found->name, found->node);
    }
  }
  const std::vector<std::string_view> parts = components_of(path);
  bool at_directory = parts.empty();  // the walk ends at a directory of the chain
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string_view part = parts[i];
    const bool last = i + 1 == parts.size();
    if (part == "." || part == "..") {
      // At the root ".." stays at the root. Components are resolved in order, so in "x/.." the
      // directory x must exist.
      if (part == ".." && chain.size() > 1) chain.pop_back();
      at_directory = last;
      continue;
    }
    const auto found = find_in(*chain.back().second, part, fold && (fold_last || !last));
    if (last) {
      for (const auto& [name, node] : chain) {
        w.directories.push_back(node);
        if (node != h.root) w.names.push_back(name);
      }
      w.node = found ? found->node : nullptr;
      w.name = found ? found->name : std::string(part);
      w.given = part;
      return w;
    }
    // On the way down, a missing name gives FileNotFound, but a file or device in a directory's
    // place gives PathNotFound.
    if (!found) {
      w.error = DosError::FileNotFound;
      return w;
    }
    if (found->node->kind != Kind::Directory) {
      w.error = DosError::PathNotFound;
      return w;
    }
    chain.emplace_back(found->name, found->node);
  }
  if (at_directory) {
    // The path ended at a directory already on the chain, as "", "/", "." or ".." do. The entry is
    // taken off the chain before its parents are copied: "/a/b/.." gives entry a with the root as
    // its directory, and "/" gives no directories at all.
    w.node = chain.back().second;
    w.name = chain.back().first;
    w.given = w.name;
    chain.pop_back();
    for (const auto& [name, node] : chain) {
      w.directories.push_back(node);
      if (node != h.root) w.names.push_back(name);
    }
  }
  return w;
}

// The file system a walked entry lies on: the innermost directory on its
// way that is another one, or the root's.
const Node* file_system_of(const Walk& w) {
  const Node* system = host().root.get();
  for (const NodePtr& directory : w.directories) {
    if (directory->other_file_system) system = directory.get();
  }
  return system;
}

// A name with a leading dot counts as hidden, as is the custom on POSIX. An empty `host_name`
// skips that test, so the marks alone decide. A device shows as a system entry and is not given
// the read-only bit.
uint8_t attributes_of(const Node& node, std::string_view host_name) {
  uint8_t bits = node.kind == Kind::Directory ? attributes::kDirectory
                 : node.kind == Kind::File    ? attributes::kArchive
                                              : attributes::kSystem;
  if ((node.marks & attributes::kReadOnly) != 0 && node.kind != Kind::Device) {
    bits |= attributes::kReadOnly;
  }
  if ((node.marks & attributes::kHidden) != 0 || (!host_name.empty() && host_name.front() == '.')) {
    bits |= attributes::kHidden;
  }
  if ((node.marks & attributes::kSystem) != 0) bits |= attributes::kSystem;
  return bits;
}

// ---- Calls, faults and space ----

size_t kind_index(memory_host::Call kind) {
  size_t index = 0;
  while ((1u << index) != kind) ++index;
  return index;
}

// Counts a host call; true when it is to fail.
bool fails(memory_host::Call kind) {
  Host& h = host();
  ++h.calls[kind_index(kind)];
  if ((h.faults.kinds & kind) == 0) return false;
  ++h.counted;
  const uint64_t at = h.faults.fail_at;
  return at != 0 && (h.counted == at || (h.faults.sticky && h.counted > at));
}

void free_space(uint64_t bytes) {
  Host& h = host();
  if (h.free_bytes) *h.free_bytes += bytes;
}

// The slot behind a handle, or null when the handle is of another generation, out of range or
// closed. The pointer goes into a vector that add_open_file may grow, so it must not be kept
// across an open.
OpenFile* open_file(dosfs_host::Handle handle) {
  Host& h = host();
  if ((handle >> kGenerationShift) != h.generation) return nullptr;
  const dosfs_host::Handle slot =
      (handle & ((dosfs_host::Handle{1} << kGenerationShift) - 1)) - kFirstHandle;
  // Handles below kFirstHandle give a negative slot and are refused here.
  if (slot < 0 || static_cast<size_t>(slot) >= h.open_files.size()) return nullptr;
  OpenFile& file = h.open_files[static_cast<size_t>(slot)];
  return file.node ? &file : nullptr;
}

// The lowest free slot is used again, so a closed handle's number may come back for a different
// file within the same generation.
dosfs_host::Handle add_open_file(OpenFile file) {
  Host& h = host();
  auto slot = std::find_if(h.open_files.begin(), h.open_files.end(),
                           [](const OpenFile& f) { return !f.node; });
  if (slot == h.open_files.end()) slot = h.open_files.insert(slot, OpenFile{});
  *slot = std::move(file);
  return (h.generation << kGenerationShift) + (slot - h.open_files.begin()) + kFirstHandle;
}

// ---- Setting up ----

// The directory of `path` made with its parents, for setting up.
NodePtr made_directory(std::string_view path) {
  Host& h = host();
  NodePtr directory = h.root;
  if (path.empty() || path.front() != '/') {
    // at() throws when a directory of the current path is gone, so setting up by relative path
    // needs the current directory to exist.
    for (const std::string& name : h.current) directory = directory->entries.at(name);
  }
  std::vector<NodePtr> chain{directory};
  for (const std::string_view part : components_of(path)) {
    if (part == ".") continue;
    if (part == "..") {
      if (chain.size() > 1) chain.pop_back();
      continue;
    }
    // The lookup inserts an empty pointer for a new name, which the next line must fill, as other
    // code follows entries without a null check.
    NodePtr& next = chain.back()->entries[std::string(part)];
    if (!next) next = new_node(Kind::Directory);
    chain.push_back(next);
  }
  return chain.back();
}

// The parent directory of `path` (made as needed) and the last component.
std::pair<NodePtr, std::string> place_of(std::string_view path) {
  const size_t cut = path.find_last_of('/');
  const std::string_view parent = cut == std::string_view::npos ? "" : path.substr(0, cut + 1);
  const std::string_view name = cut == std::string_view::npos ? path : path.substr(cut + 1);
  return {made_directory(parent.empty() ? "." : parent), std::string(name)};
}

// The walk of setting up: exact names, whatever the switches say.
Walk exact_walk(std::string_view path) {
  Host& h = host();
  const bool fold = h.faults.fold_case;
  h.faults.fold_case = false;
  Walk w = walk(path);
  h.faults.fold_case = fold;
  return w;
}

}  // namespace

// ---- The host's side of the file services ----

namespace dosfs_host {

// Drive 0 and C in either case are accepted. A rooted path starts from "/", any other from "",
// which walk() takes as the current directory.
DosError start_directory(char drive, bool rooted, std::string& directory) {
  if (drive != 0 && drive != 'C' && drive != 'c') return DosError::PathNotFound;
  directory.assign(rooted ? 1 : 0, '/');
  return DosError::None;
}

// An empty directory adds no slash: "" and "b" give the relative "b", where "/b" would start at
// the root.
std::string join(std::string_view directory, std::string_view name) {
  std::string path(directory);
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  return path;
}

DosError list_directory(const std::string& directory, Listing& listing) {
  listing = {};
  if (fails(memory_host::kList)) return host().faults.error;
  const Walk w = walk(directory);
  if (failed(w.error)) return w.error;
  if (!w.node) return DosError::FileNotFound;
  if (w.node->kind != Kind::Directory) return DosError::PathNotFound;
  // Names come in reverse byte order, so a caller that needs them sorted has to sort. `names` and
  // `kinds` are filled in step, one kind for one name.
  for (auto it = w.node->entries.rbegin(); it != w.node->entries.rend(); ++it) {
    listing.names.push_back(it->first);
    // The read-only bit is left out of the kinds; entry() reports it.
    listing.kinds.emplace_back(attributes_of(*it->second, it->first) & ~attributes::kReadOnly);
  }
  return DosError::None;
}

// The last component must match exactly even on a folding host: with "README" stored, "/readme"
// gives no entry here, though reaches_entry() says true.
std::optional<Entry> entry(const std::string& path, std::string_view host_name) {
  const Walk w = walk(path, false);
  if (failed(w.error) || !w.node) return std::nullopt;
  const Node& node = *w.node;
  return Entry{attributes_of(node, host_name), node.kind == Kind::File ? node.bytes.size() : 0,
               false};
}

bool reaches_entry(const std::string& path) {
  const Walk w = walk(path);
  return !failed(w.error) && w.node;
}

// Nodes are compared, not paths, so two spellings of one entry match. Two missing paths both have
// no node and must not count as the same, hence the first test.
bool same_entry(const std::string& a, const std::string& b) {
  const Walk first = walk(a);
  const Walk second = walk(b);
  return first.node && first.node == second.node;
}

// A failure that is injected comes before the path is looked at, so it leaves existing files
// untouched.
DosError open(const std::string& path, Open mode, Handle& handle, uint8_t& attributes) {
  Host& h = host();
  if (fails(memory_host::kOpen)) return h.faults.error;
  const Walk w = walk(path);
  if (failed(w.error)) return w.error;
  NodePtr node = w.node;
  if (mode == Open::Read) {
    if (!node) return DosError::FileNotFound;
    if (node->kind != Kind::File) return DosError::AccessDenied;
  } else if (node) {
    if (mode == Open::CreateNew || node->kind != Kind::File) return DosError::AccessDenied;
    if ((node->marks & attributes::kReadOnly) != 0) return DosError::AccessDenied;
    // The size is given back before the bytes are cleared, or there would be nothing left to
    // count. The node itself is kept, so other handles on the file see it emptied.
    free_space(node->bytes.size());
    node->bytes.clear();
    node->time = h.clock;
  } else {
    node = new_node(Kind::File);
    node->time = h.clock;
    // A missing node without an error means a last component was looked up, so there is a
    // directory to hold the new entry.
    w.directories.back()->entries[w.name] = node;
  }
  handle = add_open_file(OpenFile{node, 0, mode != Open::Read});
  attributes = attributes_of(*node, {});
  return DosError::None;
}

Transfer read(Handle handle, std::span<uint8_t> buffer) {
  OpenFile* file = open_file(handle);
  if (file == nullptr) return {0, DosError::InvalidHandle, false};
  if (fails(memory_host::kRead)) return {0, host().faults.error, false};
  const std::vector<uint8_t>& bytes = file->node->bytes;
  // At or past the end a read gives 0 bytes and no error. The test also keeps the subtraction
  // below from wrapping when a seek went past the end.
  if (file->position >= bytes.size()) return {};
  const size_t count =
      static_cast<size_t>(std::min<uint64_t>(buffer.size(), bytes.size() - file->position));
  std::memcpy(buffer.data(), bytes.data() + file->position, count);
  file->position += count;
  return {count, DosError::None, false};
}

Transfer write(Handle handle, std::span<const uint8_t> bytes) {
  Host& h = host();
  OpenFile* file = open_file(handle);
  if (file == nullptr || !file->writable) return {0, DosError::InvalidHandle, false};
  if (fails(memory_host::kWrite)) return {0, h.faults.error, false};
  std::vector<uint8_t>& stored = file->node->bytes;
  size_t count = bytes.size();
  const uint64_t old_size = stored.size();
  // Space is charged for growth; overwriting existing bytes is free. With 10 bytes stored, 5 free
  // and the position at 8, room is 15, so a write of 20 bytes is cut to 7 and is flagged as short.
  if (h.free_bytes && file->position + count > old_size) {
    const uint64_t room = old_size + *h.free_bytes;
    count = room <= file->position
                ? 0
                : static_cast<size_t>(std::min(room - file->position, uint64_t{count}));
  }
  // When nothing can be written, or nothing was asked, the size and the time stay as they are.
  if (count > 0) {
    const uint64_t end = file->position + count;
    if (end > old_size) {
      // Growth from a position past the end fills the gap with zeros, and the gap is charged as
      // well.
      stored.resize(static_cast<size_t>(end));
      if (h.free_bytes) *h.free_bytes -= end - old_size;
    }
    std::memcpy(stored.data() + file->position, bytes.data(), count);
    file->position = end;
    file->node->time = h.clock;
  }
  return {count, DosError::None, count < bytes.size()};
}

DosError seek(Handle handle, int64_t offset, bool from_start) {
  OpenFile* file = open_file(handle);
  if (file == nullptr) return DosError::InvalidHandle;
  const int64_t base = from_start ? 0 : static_cast<int64_t>(file->position);
  // The position may go past the end but not before the start: from 5, an offset of -5 gives 0,
  // while -6 fails and leaves the position alone.
  if (offset < -base) return DosError::GeneralFailure;
  file->position = static_cast<uint64_t>(base + offset);
  return DosError::None;
}

DosError flush(Handle handle) {
  if (open_file(handle) == nullptr) return DosError::InvalidHandle;
  return fails(memory_host::kFlush) ? host().faults.error : DosError::None;
}

DosError close(Handle handle) {
  OpenFile* file = open_file(handle);
  if (file == nullptr) return DosError::InvalidHandle;
  // Closed also when the call fails, as POSIX has it.
  *file = OpenFile{};
  return fails(memory_host::kClose) ? host().faults.error : DosError::None;
}

DosError erase(const std::string& path) {
  if (fails(memory_host::kErase)) return host().faults.error;
  const Walk w = walk(path);
  if (failed(w.error)) return w.error;
  if (!w.node) return DosError::FileNotFound;
  if (w.node->kind == Kind::Directory) return DosError::AccessDenied;
  free_space(w.node->bytes.size());
  // `w.name` is the spelling the directory holds, so the key matches even when the path was found
  // by folding.
  w.directories.back()->entries.erase(w.name);
  return DosError::None;
}

namespace {

DosError move(const std::string& from, const std::string& to, bool replacing) {
  if (fails(memory_host::kRename)) return host().faults.error;
  const Walk source = walk(from);
  const Walk target = walk(to);
  if (failed(source.error)) return source.error;
  if (!source.node) return DosError::FileNotFound;
  if (failed(target.error)) return target.error;
  // The root has no directory that lists it, so it can be neither source nor target, and the
  // back() calls below have something to use.
  if (source.directories.empty() || target.directories.empty()) return DosError::AccessDenied;
  if (file_system_of(source) != file_system_of(target)) return DosError::NotSameDrive;
  // Going on with one and the same node would count its bytes as freed although the file stays.
  if (target.node == source.node) return DosError::None;
  if (target.node) {
    // Windows renames onto no existing name; POSIX replaces a file.
    if (!replacing && host().faults.fold_case) return DosError::AccessDenied;
    if (target.node->kind == Kind::Directory || source.node->kind == Kind::Directory) {
      return DosError::AccessDenied;
    }
  }
  // No directory goes inside itself.
  if (std::find(target.directories.begin(), target.directories.end(), source.node) !=
      target.directories.end()) {
    return DosError::GeneralFailure;
  }
  if (target.node) {
    free_space(target.node->bytes.size());
    // The old entry goes under its stored spelling, since the new one uses the spelling given.
    // When folding, "old.txt" moved over "OLD.TXT" would otherwise leave both.
    target.directories.back()->entries.erase(target.name);
  }
  const NodePtr moving = source.node;
  source.directories.back()->entries.erase(source.name);
  target.directories.back()->entries[target.given] = moving;
  return DosError::None;
}

}  // namespace

DosError rename(const std::string& from, const std::string& to) {
  return move(from, to, false);
}

DosError replace(const std::string& from, const std::string& to) {
  return move(from, to, true);
}

DosError current_directory(Location& location) {
  // An empty path walks the stored components, so a current directory that has since gone is
  // reported as an error.
  const Walk w = walk("");
  if (failed(w.error)) return w.error;
  location = {'C', host().current};
  return DosError::None;
}

DosError change_directory(const std::string& directory) {
  const Walk w = walk(directory);
  if (failed(w.error) || !w.node || w.node->kind != Kind::Directory) {
    return DosError::PathNotFound;
  }
  std::vector<std::string> components = w.names;
  // The root has no name of its own, so it is stored as an empty list; "/a/b" becomes "a" and "b",
  // in the spelling the directories hold.
  if (w.node != host().root) components.push_back(w.name);
  host().current = std::move(components);
  return DosError::None;
}

std::optional<dos_time::DosDateTime> modification_time(const std::string& path) {
  const Walk w = walk(path);
  if (failed(w.error) || !w.node) return std::nullopt;
  return w.node->time;
}

DosError set_modification_time(const std::string& path, dos_time::DosDateTime time) {
  // A value that is no valid DOS date and time is refused before the path is looked at.
  if (!dos_time::to_fields(time)) return DosError::GeneralFailure;
  const Walk w = walk(path);
  if (failed(w.error)) return w.error;
  if (!w.node) return DosError::FileNotFound;
  w.node->time = time;
  return DosError::None;
}

}  // namespace dosfs_host

// ---- Setting the host up and looking at it ----

namespace memory_host {

// Everything returns to its default: tree, current directory, clock, faults and counts. The
// generation is the exception, read before the host is replaced and raised by one so that older
// handles are refused.
void reset() {
  Host& h = host();
  const dosfs_host::Handle generation = h.generation + 1;
  h = Host{};
  h.generation = generation;
}

void make_directory(std::string_view path) {
  (void)made_directory(path);
}

// Parents are made as needed, and the bytes are not charged against the free space. An existing
// file keeps its marks; a directory or device of that name is replaced.
void make_file(std::string_view path, std::span<const uint8_t> bytes) {
  auto [directory, name] = place_of(path);
  NodePtr& entry = directory->entries[name];
  // A file there is written anew, as a host rewrites it: a handle open on it
  // reads the new bytes.
  if (!entry || entry->kind != Kind::File) entry = new_node(Kind::File);
  entry->bytes.assign(bytes.begin(), bytes.end());
  entry->time = host().clock;
}

void make_device(std::string_view path) {
  auto [directory, name] = place_of(path);
  directory->entries[name] = new_node(Kind::Device);
}

// The marks given replace the earlier ones. A path that does not exist is passed over in silence.
void set_marks(std::string_view path, uint8_t marks) {
  const Walk w = exact_walk(path);
  if (w.node) w.node->marks = marks;
}

// Unlike erase(), this takes directories with everything below them, counts no call and gives back
// no space. The root stays.
void remove(std::string_view path) {
  const Walk w = exact_walk(path);
  if (w.node && !w.directories.empty()) w.directories.back()->entries.erase(w.name);
}

bool exists(std::string_view path) {
  return exact_walk(path).node != nullptr;
}

bool is_directory(std::string_view path) {
  const Walk w = exact_walk(path);
  return w.node && w.node->kind == Kind::Directory;
}

// A copy of the contents; an empty file gives an empty vector, and a missing one, a directory or a
// device gives no value.
std::optional<std::vector<uint8_t>> file(std::string_view path) {
  const Walk w = exact_walk(path);
  if (!w.node || w.node->kind != Kind::File) return std::nullopt;
  return w.node->bytes;
}

// In byte order, the reverse of what list_directory() gives. A missing path and a plain file both
// give an empty list.
std::vector<std::string> list(std::string_view path) {
  const Walk w = exact_walk(path);
  std::vector<std::string> names;
  if (!w.node) return names;
  for (const auto& [name, node] : w.node->entries) names.push_back(name);
  return names;
}

std::string current_directory() {
  std::string path;
  for (const std::string& name : host().current) path += "/" + name;
  return path.empty() ? "/" : path;
}

bool change_directory(std::string_view path) {
  Host& h = host();
  const bool fold = h.faults.fold_case;
  // Folding is off during the change, so a test must name the directory in its exact spelling, and
  // is then put back.
  h.faults.fold_case = false;
  const bool changed = !failed(dosfs_host::change_directory(std::string(path)));
  h.faults.fold_case = fold;
  return changed;
}

// The clock does not run by itself: files created or written later get this same time until it is
// set again.
void set_clock(dos_time::DosDateTime time) {
  host().clock = time;
}

void set_faults(const Faults& faults) {
  Host& h = host();
  if (!h.faults.other_file_system.empty()) {
    // The old mark is taken off while the old path is still in `h.faults`; after the assignment
    // below it would be lost and the directory would stay marked.
    const Walk old = exact_walk(h.faults.other_file_system);
    if (old.node) old.node->other_file_system = false;
  }
  h.faults = faults;
  // Counting towards `fail_at` starts again here, but the counts by kind that calls_of() gives run
  // on until reset().
  h.counted = 0;
  h.free_bytes = faults.free_bytes;
  if (!faults.other_file_system.empty()) {
    // The directory must exist by now, as the mark goes on its node; one made later under this
    // path is not marked.
    const Walk marked = exact_walk(faults.other_file_system);
    if (marked.node && marked.node->kind == Kind::Directory) marked.node->other_file_system = true;
  }
}

uint64_t counted_calls() {
  return host().counted;
}

uint64_t calls_of(Call kind) {
  return host().calls[kind_index(kind)];
}

}  // namespace memory_host
}  // namespace platform
