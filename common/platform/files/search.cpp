// The directory search: the matching entries of one directory, in name
// order, with attributes and sizes read from the host only when asked for.
#include "platform/files/dosfs.h"

#include <memory>

#include "platform/files/dos_resolve.h"
#include "platform/files/dosfs_host.h"
#include "platform/files/gathered_writes.h"

namespace platform::dosfs {
namespace {

namespace host = dosfs_host;

// Attributes and size of a host entry, following symbolic links; a broken
// link is a system entry of size 0.
SearchRecord record_of(const std::string& path, std::string_view host_name, std::string view) {
  const auto found = host::current().entry(path, host_name);
  if (!found) return {std::move(view), kSystem, 0};
  return {std::move(view), found->attributes, found->size};
}

}  // namespace

struct Search::Directory {
  std::string host_directory;
  dos_names::DirectoryView view;
};

Search::Search() = default;
Search::Search(Search&&) noexcept = default;
Search& Search::operator=(Search&&) noexcept = default;
Search::~Search() = default;

DosError Search::first_match(std::string_view pattern, uint8_t mask) {
  directory_.reset();
  matches_.clear();
  next_ = 0;
  record_ = {};
  record_made_ = false;
  const dos_names::SplitName split = dos_names::split(pattern);
  DirectoryViews views;
  std::string directory;
  const DosError walked = walk_directories(views, split, split.directories, directory);
  if (failed(walked)) return walked;
  if (split.name.empty()) return DosError::FileNotFound;

  host::Listing listing;
  const DosError listed = host::current().list_directory(directory, listing);
  if (failed(listed)) return listed == DosError::FileNotFound ? DosError::PathNotFound : listed;
  auto searched = std::make_unique<Directory>(
      Directory{std::move(directory), dos_names::DirectoryView(std::move(listing.names))});
  const dos_names::DirectoryView& view = searched->view;

  // A plain name finds the entry that opening it would open; a pattern is
  // matched against the 8.3 views, in the view's name order. The mask is
  // tested on what the listing tells; the host is asked only where it tells
  // nothing.
  std::vector<size_t> candidates;
  if (!dos_names::has_wildcards(split.name)) {
    if (const auto entry = view.find(split.name)) candidates.push_back(*entry);
  } else {
    for (size_t entry : view.in_name_order()) {
      if (dos_names::wildcard_match(split.name, view.name(entry))) candidates.push_back(entry);
    }
  }
  for (size_t entry : candidates) {
    Match match{entry, 0, 0, false};
    if (const auto kind = listing.kinds[entry]) {
      match.attributes = *kind;
    } else {
      const std::string& host_name = view.host_name(entry);
      const SearchRecord record =
          record_of(host::current().join(searched->host_directory, host_name), host_name, {});
      match = {entry, record.attributes, record.size, true};
    }
    if (dos_attributes::mask_admits(match.attributes, mask)) matches_.push_back(match);
  }
  directory_ = std::move(searched);
  if (matches_.empty()) return DosError::FileNotFound;
  return next_match();
}

DosError Search::next_match() {
  if (next_ >= matches_.size()) return DosError::NoMoreFiles;
  ++next_;
  record_made_ = false;
  return DosError::None;
}

const std::string& Search::name() const {
  static const std::string kNone;
  if (next_ == 0) return kNone;
  return directory_->view.name(matches_[next_ - 1].entry);
}

const SearchRecord& Search::record() {
  if (next_ == 0 || record_made_) return record_;
  Match& match = matches_[next_ - 1];
  if (!match.complete) {
    // Read now, after every gathered write, as any look at a file is.
    flush_all();
    const std::string& host_name = directory_->view.host_name(match.entry);
    // An entry gone since the listing keeps what the listing told.
    if (const auto found = host::current().entry(
            host::current().join(directory_->host_directory, host_name), host_name)) {
      match.attributes = found->attributes;
      match.size = found->size;
    }
    match.complete = true;
  }
  record_ = {name(), match.attributes, match.size};
  record_made_ = true;
  return record_;
}

}  // namespace platform::dosfs
