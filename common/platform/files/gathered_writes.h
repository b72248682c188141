// Private to the file service: the writes of a gathering file, held for
// large host writes, and the files that gather, written out before any other
// file operation, at the program's end and from a signal handler that ends
// the program (File::gather gives the contract).
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/files/dos_error.h"
#include "platform/files/dosfs.h"

namespace platform::dosfs {

// Writes gathered for one host write: their bytes back to back, where each
// ends, and the mark each was given.
struct Gathered {
  static constexpr size_t kBytes = 256 * 1024;
  static constexpr size_t kWrites = 4096;

  std::array<uint8_t, kBytes> bytes;
  size_t length = 0;
  // Bytes of whole writes held: what a signal that ends the program writes out.
  std::atomic<size_t> committed{0};
  size_t writes = 0;
  std::array<uint32_t, kWrites> ends;
  std::array<uint64_t, kWrites> marks;

  size_t start_of(size_t write) const { return write == 0 ? 0 : ends[write - 1]; }
  void clear() {
    committed.store(0);
    length = 0;
    writes = 0;
  }
};

// True when VORN_WRITE_THROUGH=1: nothing is gathered.
bool writes_go_through();

// An empty buffer for a file that begins to gather: the one the last file
// gave back, else a new one, not zeroed, whose pages are touched only as
// writes fill them.
std::unique_ptr<Gathered> new_gathered();
// Keeps a file's buffer for the next file that gathers, so that files
// written one after another make and free it once.
void give_back(std::unique_ptr<Gathered> gathered);

// A file that gathers from now on: written out by flush_all and by a signal
// that ends the program, until unregistered.
void register_gathering(File::State* s);
void unregister_gathering(File::State* s);

// What a write-out found: the mark of the write that failed, and its error
// (None for a full disk).
struct WriteOutFailure {
  uint64_t mark = 0;
  DosError error = DosError::None;
};

// Writes out what `s` gathered and empties the buffer, with the fatal signals
// held back meanwhile, so that a signal's write-out never writes a byte twice.
// When a write fails, the bytes before it are on the host as one host write
// per write call would have left them, and nothing after it.
std::optional<WriteOutFailure> write_out(File::State& s);

// Writes out a gathering file; a failed write goes to the file's handler.
void flush_gathered(File::State& s);

// Writes out every gathering file.
void flush_all();

}  // namespace platform::dosfs
