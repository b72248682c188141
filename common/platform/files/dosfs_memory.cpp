// The host's side of the DOS file services in memory (memory_host.h gives
// the host's form and its switches), for tests and fuzz targets.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <utility>

#include "platform/files/dos_attributes.h"
#include "platform/files/dosfs_host.h"
#include "platform/files/memory_host.h"

namespace platform {
namespace {

namespace attributes = dos_attributes;

enum class Kind : uint8_t { File, Directory, Device };

struct Node;
using NodePtr = std::shared_ptr<Node>;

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

struct OpenFile {
  NodePtr node;  // none for a free slot
  uint64_t position = 0;
  bool writable = false;
};

constexpr dos_time::DosDateTime kStartOfClock{(44 << 9) | (1 << 5) | 1,
                                              12 << 11};  // 2024-01-01 12:00
// Handles are the slot plus this, in the high half the generation of the
// host, so that a handle from before a reset() is no handle.
constexpr dosfs_host::Handle kFirstHandle = 3;
constexpr int kGenerationShift = 32;

struct State {
  NodePtr root = new_node(Kind::Directory);
  std::vector<std::string> current;  // the current directory's components below the root
  std::vector<OpenFile> open_files;
  dosfs_host::Handle generation = 0;
  memory_host::Shape shape;
};

State& state() {
  static State the_state;
  return the_state;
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
    if (lead < 0xC2 || lead > 0xDF || i + 1 == out.size()) continue;
    const auto trail = static_cast<uint8_t>(out[i + 1]);
    if ((trail & 0xC0) != 0x80) continue;
    char32_t c = (char32_t{lead} & 0x1F) << 6 | (trail & 0x3F);
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2)) {
      c -= 0x20;
    } else if (c == 0x3C2) {
      c = 0x3A3;  // final sigma
    }
    out[i] = static_cast<char>(0xC0 | (c >> 6));
    out[i + 1] = static_cast<char>(0x80 | (c & 0x3F));
    ++i;
  }
  return out;
}

using Entries = std::map<std::string, NodePtr, std::less<>>;

// The entry of `directory` named `name`: the exact spelling, else with
// `fold` one that folds alike.
Entries::iterator find_in(Node& directory, std::string_view name, bool fold) {
  Entries& entries = directory.entries;
  const auto exact = entries.find(name);
  if (exact != entries.end() || !fold) return exact;
  const std::string wanted = folded(name);
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    if (folded(it->first) == wanted) return it;
  }
  return entries.end();
}

// A path walked. Its names point into the directories or into the path, so
// a walk is used before the next change to the directories it passed.
struct Walk {
  Node* parent = nullptr;             // the directory that holds the entry; none for the root
  Node* node = nullptr;               // the entry; none when it does not exist
  std::string_view name;              // its spelling there, or as given when it does not exist
  std::string_view given;             // the last component as given
  const Node* file_system = nullptr;  // the one the entry lies on: the root or another one's
  DosError error = DosError::None;    // a directory on the way missing or no directory

  // The entry's place in its directory, for taking it or its ownership.
  Entries::iterator slot() const { return parent->entries.find(name); }
};

struct Step {
  Node* directory;
  std::string_view name;  // in its parent; empty for the root
};

// `fold_last`: the last component found without regard to case too, when
// the host folds. `names`, when given, gets the names of the directories
// from the root down to the entry, the entry's own included.
Walk walk(std::string_view path, bool fold_last = true, std::vector<std::string>* names = nullptr) {
  State& h = state();
  const bool fold = h.shape.fold_case;
  // The directories from the root to the one the walk stands in; kept from
  // walk to walk, so that a walk needs no allocation.
  static std::vector<Step> chain;
  chain.clear();
  chain.push_back({h.root.get(), {}});
  Walk w;
  if (path.empty() || path.front() != '/') {
    for (const std::string& name : h.current) {
      Entries& entries = chain.back().directory->entries;
      const auto found = entries.find(name);
      if (found == entries.end() || found->second->kind != Kind::Directory) {
        w.error = DosError::FileNotFound;
        return w;
      }
      chain.push_back({found->second.get(), found->first});
    }
  }
  bool at_directory = true;  // the walk ends at the directory it stands in
  size_t at = 0;
  while (at < path.size()) {
    const size_t end = std::min(path.find('/', at), path.size());
    const std::string_view part = path.substr(at, end - at);
    at = end + 1;
    if (part.empty()) continue;
    const bool last = path.find_first_not_of('/', end) == std::string_view::npos;
    if (part == "." || part == "..") {
      if (part == ".." && chain.size() > 1) chain.pop_back();
      continue;
    }
    Node& directory = *chain.back().directory;
    const auto found = find_in(directory, part, fold && (fold_last || !last));
    const bool exists = found != directory.entries.end();
    if (last) {
      w.parent = &directory;
      w.node = exists ? found->second.get() : nullptr;
      w.name = exists ? std::string_view(found->first) : part;
      w.given = part;
      at_directory = false;
      break;
    }
    if (!exists) {
      w.error = DosError::FileNotFound;
      return w;
    }
    if (found->second->kind != Kind::Directory) {
      w.error = DosError::PathNotFound;
      return w;
    }
    chain.push_back({found->second.get(), found->first});
  }
  if (names != nullptr) {
    names->clear();
    for (size_t i = 1; i < chain.size(); ++i) names->emplace_back(chain[i].name);
    if (!at_directory && w.node != nullptr) names->emplace_back(w.name);
  }
  if (at_directory) {
    w.node = chain.back().directory;
    w.name = chain.back().name;
    w.given = w.name;
    chain.pop_back();
    w.parent = chain.empty() ? nullptr : chain.back().directory;
  }
  w.file_system = h.root.get();
  for (const Step& step : chain) {
    if (step.directory->other_file_system) w.file_system = step.directory;
  }
  return w;
}

// Whether `inner` lies in the directory `outer` or below it.
bool lies_in(const Node* inner, const Node& outer) {
  for (const auto& [name, node] : outer.entries) {
    if (node.get() == inner || (node->kind == Kind::Directory && lies_in(inner, *node))) {
      return true;
    }
  }
  return false;
}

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

// ---- Open files ----

OpenFile* open_file(dosfs_host::Handle handle) {
  State& h = state();
  if ((handle >> kGenerationShift) != h.generation) return nullptr;
  const dosfs_host::Handle slot =
      (handle & ((dosfs_host::Handle{1} << kGenerationShift) - 1)) - kFirstHandle;
  if (slot < 0 || static_cast<size_t>(slot) >= h.open_files.size()) return nullptr;
  OpenFile& file = h.open_files[static_cast<size_t>(slot)];
  return file.node ? &file : nullptr;
}

dosfs_host::Handle add_open_file(OpenFile file) {
  State& h = state();
  auto slot = std::find_if(h.open_files.begin(), h.open_files.end(),
                           [](const OpenFile& f) { return !f.node; });
  if (slot == h.open_files.end()) slot = h.open_files.insert(slot, OpenFile{});
  *slot = std::move(file);
  return (h.generation << kGenerationShift) + (slot - h.open_files.begin()) + kFirstHandle;
}

// ---- Setting up ----

// The directory of `path` made with its parents, for setting up.
NodePtr made_directory(std::string_view path) {
  State& h = state();
  NodePtr directory = h.root;
  if (path.empty() || path.front() != '/') {
    for (const std::string& name : h.current) directory = directory->entries.at(name);
  }
  std::vector<NodePtr> chain{directory};
  size_t at = 0;
  while (at < path.size()) {
    const size_t end = std::min(path.find('/', at), path.size());
    const std::string_view part = path.substr(at, end - at);
    at = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (chain.size() > 1) chain.pop_back();
      continue;
    }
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
  State& h = state();
  const bool fold = h.shape.fold_case;
  h.shape.fold_case = false;
  Walk w = walk(path);
  h.shape.fold_case = fold;
  return w;
}

// ---- The host's side of the file services ----

// The memory host's side of the file services: the state above, the names
// walked as a POSIX host walks them.
class MemoryHost final : public dosfs_host::SlashPathHost {
 public:
  using Handle = dosfs_host::Handle;
  using Listing = dosfs_host::Listing;
  using Entry = dosfs_host::Entry;
  using Open = dosfs_host::Open;
  using Transfer = dosfs_host::Transfer;
  using Location = dosfs_host::Location;

  [[nodiscard]] DosError list_directory(const std::string& directory, Listing& listing) override;
  std::optional<Entry> entry(const std::string& path, std::string_view host_name) override;
  bool reaches_entry(const std::string& path) override;
  bool same_entry(const std::string& a, const std::string& b) override;
  bool names_open_file(const std::string& path, Handle handle) override;
  [[nodiscard]] DosError open(const std::string& path, Open mode, Handle& handle,
                              uint8_t& attributes) override;
  Transfer read(Handle handle, std::span<uint8_t> buffer) override;
  Transfer write(Handle handle, std::span<const uint8_t> bytes) override;
  [[nodiscard]] DosError seek(Handle handle, int64_t offset, bool from_start) override;
  [[nodiscard]] DosError flush(Handle handle) override;
  [[nodiscard]] DosError close(Handle handle) override;
  [[nodiscard]] DosError erase(const std::string& path) override;
  [[nodiscard]] DosError rename(const std::string& from, const std::string& to) override;
  [[nodiscard]] DosError replace(const std::string& from, const std::string& to) override;
  [[nodiscard]] DosError current_directory(Location& location) override;
  [[nodiscard]] DosError change_directory(const std::string& directory) override;
  bool is_device(const std::string& path) override;
  std::optional<dos_time::DosDateTime> modification_time(const std::string& path) override;
  [[nodiscard]] DosError set_modification_time(const std::string& path,
                                               dos_time::DosDateTime time) override;
};

MemoryHost& the_host() {
  static MemoryHost host;
  return host;
}

}  // namespace

DosError MemoryHost::list_directory(const std::string& directory, Listing& listing) {
  listing = {};
  const Walk w = walk(directory);
  if (failed(w.error)) return w.error;
  if (w.node == nullptr) return DosError::FileNotFound;
  if (w.node->kind != Kind::Directory) return DosError::PathNotFound;
  listing.names.reserve(w.node->entries.size());
  listing.kinds.reserve(w.node->entries.size());
  for (auto it = w.node->entries.rbegin(); it != w.node->entries.rend(); ++it) {
    listing.names.push_back(it->first);
    listing.kinds.emplace_back(attributes_of(*it->second, it->first) & ~attributes::kReadOnly);
  }
  return DosError::None;
}

std::optional<dosfs_host::Entry> MemoryHost::entry(const std::string& path,
                                                   std::string_view host_name) {
  const Walk w = walk(path, false);
  if (failed(w.error) || w.node == nullptr) return std::nullopt;
  const Node& node = *w.node;
  return Entry{attributes_of(node, host_name), node.kind == Kind::File ? node.bytes.size() : 0,
               false};
}

bool MemoryHost::reaches_entry(const std::string& path) {
  const Walk w = walk(path);
  return !failed(w.error) && w.node != nullptr;
}

bool MemoryHost::same_entry(const std::string& a, const std::string& b) {
  const Node* first = walk(a).node;
  return first != nullptr && first == walk(b).node;
}

bool MemoryHost::names_open_file(const std::string& path, Handle handle) {
  const OpenFile* file = open_file(handle);
  const Walk w = walk(path);
  return file != nullptr && !failed(w.error) && w.node == file->node.get();
}

DosError MemoryHost::open(const std::string& path, Open mode, Handle& handle, uint8_t& attributes) {
  const Walk w = walk(path);
  if (failed(w.error)) return w.error;
  NodePtr node;
  if (mode == Open::Read) {
    if (w.node == nullptr) return DosError::FileNotFound;
    if (w.node->kind != Kind::File) return DosError::AccessDenied;
    node = w.slot()->second;
  } else if (w.node != nullptr) {
    if (mode == Open::CreateNew || w.node->kind != Kind::File) return DosError::AccessDenied;
    if ((w.node->marks & attributes::kReadOnly) != 0) return DosError::AccessDenied;
    node = w.slot()->second;
    node->bytes.clear();
    node->time = kStartOfClock;
  } else {
    node = new_node(Kind::File);
    node->time = kStartOfClock;
    w.parent->entries.emplace(w.name, node);
  }
  handle = add_open_file(OpenFile{node, 0, mode != Open::Read});
  attributes = attributes_of(*node, {});
  return DosError::None;
}

dosfs_host::Transfer MemoryHost::read(Handle handle, std::span<uint8_t> buffer) {
  OpenFile* file = open_file(handle);
  if (file == nullptr) return {0, DosError::InvalidHandle, false};
  const std::vector<uint8_t>& bytes = file->node->bytes;
  if (file->position >= bytes.size()) return {};
  const size_t count =
      static_cast<size_t>(std::min<uint64_t>(buffer.size(), bytes.size() - file->position));
  std::memcpy(buffer.data(), bytes.data() + file->position, count);
  file->position += count;
  return {count, DosError::None, false};
}

dosfs_host::Transfer MemoryHost::write(Handle handle, std::span<const uint8_t> bytes) {
  OpenFile* file = open_file(handle);
  if (file == nullptr || !file->writable) return {0, DosError::InvalidHandle, false};
  if (bytes.empty()) return {};
  std::vector<uint8_t>& stored = file->node->bytes;
  const uint64_t end = file->position + bytes.size();
  if (end > stored.size()) stored.resize(static_cast<size_t>(end));
  std::memcpy(stored.data() + file->position, bytes.data(), bytes.size());
  file->position = end;
  file->node->time = kStartOfClock;
  return {bytes.size(), DosError::None, false};
}

DosError MemoryHost::seek(Handle handle, int64_t offset, bool from_start) {
  OpenFile* file = open_file(handle);
  if (file == nullptr) return DosError::InvalidHandle;
  const int64_t base = from_start ? 0 : static_cast<int64_t>(file->position);
  if (offset < -base) return DosError::GeneralFailure;
  file->position = static_cast<uint64_t>(base + offset);
  return DosError::None;
}

DosError MemoryHost::flush(Handle handle) {
  if (open_file(handle) == nullptr) return DosError::InvalidHandle;
  return DosError::None;
}

DosError MemoryHost::close(Handle handle) {
  OpenFile* file = open_file(handle);
  if (file == nullptr) return DosError::InvalidHandle;
  *file = OpenFile{};
  return DosError::None;
}

DosError MemoryHost::erase(const std::string& path) {
  const Walk w = walk(path);
  if (failed(w.error)) return w.error;
  if (w.node == nullptr) return DosError::FileNotFound;
  if (w.node->kind == Kind::Directory) return DosError::AccessDenied;
  w.parent->entries.erase(w.slot());
  return DosError::None;
}

namespace {

DosError move_entry(const std::string& from, const std::string& to, bool replacing) {
  const Walk source = walk(from);
  if (failed(source.error)) return source.error;
  if (source.node == nullptr) return DosError::FileNotFound;
  const Walk target = walk(to);
  if (failed(target.error)) return target.error;
  if (source.parent == nullptr || target.parent == nullptr) return DosError::AccessDenied;
  if (source.file_system != target.file_system) return DosError::NotSameDrive;
  if (target.node == source.node) return DosError::None;
  if (target.node != nullptr) {
    // Windows renames onto no existing name; POSIX replaces a file.
    if (!replacing && state().shape.fold_case) return DosError::AccessDenied;
    if (target.node->kind == Kind::Directory || source.node->kind == Kind::Directory) {
      return DosError::AccessDenied;
    }
  }
  // No directory goes inside itself.
  if (source.node->kind == Kind::Directory &&
      (target.parent == source.node || lies_in(target.parent, *source.node))) {
    return DosError::GeneralFailure;
  }
  const std::string given(target.given);
  const auto from_slot = source.slot();
  const NodePtr moving = from_slot->second;
  if (target.node != nullptr) {
    target.parent->entries.erase(target.slot());
  }
  source.parent->entries.erase(from_slot);
  target.parent->entries[given] = moving;
  return DosError::None;
}

}  // namespace

DosError MemoryHost::rename(const std::string& from, const std::string& to) {
  return move_entry(from, to, false);
}

DosError MemoryHost::replace(const std::string& from, const std::string& to) {
  return move_entry(from, to, true);
}

DosError MemoryHost::current_directory(Location& location) {
  const Walk w = walk("");
  if (failed(w.error)) return w.error;
  location = {'C', state().current};
  return DosError::None;
}

DosError MemoryHost::change_directory(const std::string& directory) {
  std::vector<std::string> names;
  const Walk w = walk(directory, true, &names);
  if (failed(w.error) || w.node == nullptr || w.node->kind != Kind::Directory) {
    return DosError::PathNotFound;
  }
  state().current = std::move(names);
  return DosError::None;
}

bool MemoryHost::is_device(const std::string& path) {
  const Walk w = walk(path);
  return !failed(w.error) && w.node != nullptr && w.node->kind == Kind::Device;
}

std::optional<dos_time::DosDateTime> MemoryHost::modification_time(const std::string& path) {
  const Walk w = walk(path);
  if (failed(w.error) || w.node == nullptr) return std::nullopt;
  return w.node->time;
}

DosError MemoryHost::set_modification_time(const std::string& path, dos_time::DosDateTime time) {
  if (!dos_time::to_fields(time)) return DosError::GeneralFailure;
  const Walk w = walk(path);
  if (failed(w.error)) return w.error;
  if (w.node == nullptr) return DosError::FileNotFound;
  w.node->time = time;
  return DosError::None;
}

// ---- Setting the host up and looking at it ----

namespace memory_host {

void reset() {
  State& h = state();
  const dosfs_host::Handle generation = h.generation + 1;
  h = State{};
  h.generation = generation;
}

void make_directory(std::string_view path) {
  (void)made_directory(path);
}

void make_file(std::string_view path, std::span<const uint8_t> bytes) {
  auto [directory, name] = place_of(path);
  NodePtr& entry = directory->entries[name];
  // A file there is written anew, as a host rewrites it: a handle open on it
  // reads the new bytes.
  if (!entry || entry->kind != Kind::File) entry = new_node(Kind::File);
  entry->bytes.assign(bytes.begin(), bytes.end());
  entry->time = kStartOfClock;
}

void make_device(std::string_view path) {
  auto [directory, name] = place_of(path);
  directory->entries[name] = new_node(Kind::Device);
}

void set_marks(std::string_view path, uint8_t marks) {
  const Walk w = exact_walk(path);
  if (w.node != nullptr) w.node->marks = marks;
}

void remove(std::string_view path) {
  const Walk w = exact_walk(path);
  if (w.node != nullptr && w.parent != nullptr) w.parent->entries.erase(w.slot());
}

bool exists(std::string_view path) {
  return exact_walk(path).node != nullptr;
}

bool is_directory(std::string_view path) {
  const Walk w = exact_walk(path);
  return w.node != nullptr && w.node->kind == Kind::Directory;
}

std::optional<std::vector<uint8_t>> file(std::string_view path) {
  const Walk w = exact_walk(path);
  if (w.node == nullptr || w.node->kind != Kind::File) return std::nullopt;
  return w.node->bytes;
}

std::vector<std::string> list(std::string_view path) {
  const Walk w = exact_walk(path);
  std::vector<std::string> names;
  if (w.node == nullptr) return names;
  for (const auto& [name, node] : w.node->entries) names.push_back(name);
  return names;
}

std::string current_directory() {
  std::string path;
  for (const std::string& name : state().current) path += "/" + name;
  return path.empty() ? "/" : path;
}

bool change_directory(std::string_view path) {
  State& h = state();
  const bool fold = h.shape.fold_case;
  h.shape.fold_case = false;
  const bool changed = !failed(the_host().change_directory(std::string(path)));
  h.shape.fold_case = fold;
  return changed;
}

void set_shape(const Shape& shape) {
  State& h = state();
  if (!h.shape.other_file_system.empty()) {
    const Walk old = exact_walk(h.shape.other_file_system);
    if (old.node != nullptr) old.node->other_file_system = false;
  }
  h.shape = shape;
  if (!shape.other_file_system.empty()) {
    const Walk marked = exact_walk(shape.other_file_system);
    if (marked.node != nullptr && marked.node->kind == Kind::Directory) {
      marked.node->other_file_system = true;
    }
  }
}

dosfs_host::Host& host() {
  return the_host();
}

}  // namespace memory_host
}  // namespace platform
