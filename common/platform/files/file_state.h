// Private to the file service: what an open File holds, shared by the file
// (file.cpp) and the gathering of its writes (gathered_writes.cpp).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/files/dosfs.h"
#include "platform/files/dosfs_host.h"
#include "platform/files/gathered_writes.h"

namespace platform::dosfs {

inline constexpr size_t kReadBufferSize = 64 * 1024;

struct File::State {
  dosfs_host::Handle handle = dosfs_host::kNoHandle;
  std::string name;
  size_t position = 0;         // next unread byte in buffer
  size_t length = 0;           // bytes held in buffer
  uint64_t file_position = 0;  // the host file's position: just after the buffered bytes
  // A host read takes kReadBufferSize bytes at most, behind the bytes a peek
  // kept (fewer than kMaxPeek), so a file peeked at reads as read_block reads.
  using ReadBuffer = std::array<uint8_t, kReadBufferSize + File::kMaxPeek>;
  std::unique_ptr<ReadBuffer> buffer;  // from new_read_buffer(), given back when the file ends

  FailureHandler on_failure;  // set by gather(); empty for a file that does not gather
  uint64_t mark = 0;
  std::unique_ptr<Gathered> gathered;  // null when writes go through
  bool write_failed = false;           // a write went to on_failure; no more are taken
  EndHandler at_end;                   // set by on_end(): the file may still grow

  // The span reserve() gave: in the gathered bytes from `reserved_at` on, or
  // at the start of `staging`.
  enum class Reserved : uint8_t { None, Gathered, Staging };
  Reserved reserved = Reserved::None;
  size_t reserved_at = 0;
  size_t reserved_count = 0;
  std::unique_ptr<std::array<uint8_t, File::kMaxReserve>> staging;  // made at the first need

  State();
  ~State();
};

// A read buffer, not zeroed: one a file that ended gave back, else a new one;
// files opened one after another so make and free them once.
std::unique_ptr<File::State::ReadBuffer> new_read_buffer();
void give_back(std::unique_ptr<File::State::ReadBuffer> buffer);

}  // namespace platform::dosfs
