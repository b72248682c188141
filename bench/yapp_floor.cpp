// The least that the work of vornc and vornt costs on this machine: the same
// bytes read, parsed and written as the programs do, with nothing else (no
// console, no DOS file layer, no failure handling beyond giving up).
//
//   yapp_floor [-r KIB] decode C|S CAPTURE TO [PARTIAL]
//   yapp_floor [-r KIB] encode FROM TO
//
// decode: CAPTURE starts with a header packet (SOH, L, L bytes: name, NUL,
// size in decimal, NUL); the data packets that follow (STX, N, N bytes, and in
// mode C the checksum byte, which is checked) are taken until the data
// announced by the header are in. Their data go to TO, after the bytes of
// PARTIAL when it is given (a join), which is then erased, as a join erases
// the partial data it took in. encode: the bytes of FROM go to TO as data
// packets of 256 bytes, the last one shorter, then the end-of-file packet.
// Reads are of KIB KiB (default 64, as the programs' file layer reads), writes
// of 256 KiB, as the programs gather them.
//
// Exit status 0 when all was read, parsed and written; 1 otherwise.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

namespace {

constexpr uint8_t kSoh = 0x01;
constexpr uint8_t kStx = 0x02;
constexpr uint8_t kEtx = 0x03;
constexpr size_t kMaxData = 256;
constexpr size_t kWriteSize = 256 * 1024;

// The buffers are left uninitialised, as the programs' are: a small file
// touches only the pages it fills.

// Reads of a fixed size into a buffer that keeps the unparsed rest of the
// read before in front, so that a packet is parsed where it lies.
class Reader {
 public:
  Reader(int fd, size_t read_size)
      : fd_(fd),
        read_size_(read_size),
        size_(read_size + 2 * kMaxData),
        buffer_(std::make_unique_for_overwrite<uint8_t[]>(size_)) {}

  // Whether `n` bytes (at most 2 * 256) stand at data().
  bool have(size_t n) {
    while (end_ - position_ < n) {
      if (position_ > 0) {
        std::memmove(buffer_.get(), buffer_.get() + position_, end_ - position_);
        end_ -= position_;
        position_ = 0;
      }
      const size_t room = size_ - end_;
      const ssize_t got = ::read(fd_, buffer_.get() + end_, room < read_size_ ? room : read_size_);
      if (got <= 0) return false;
      end_ += static_cast<size_t>(got);
    }
    return true;
  }
  const uint8_t* data() const { return buffer_.get() + position_; }
  size_t available() const { return end_ - position_; }
  void skip(size_t n) { position_ += n; }

 private:
  int fd_;
  size_t read_size_;
  size_t size_;
  std::unique_ptr<uint8_t[]> buffer_;
  size_t position_ = 0;
  size_t end_ = 0;
};

class Writer {
 public:
  explicit Writer(int fd)
      : fd_(fd), buffer_(std::make_unique_for_overwrite<uint8_t[]>(kWriteSize)) {}

  bool put(const uint8_t* bytes, size_t n) {
    if (size_ + n > kWriteSize && !flush()) return false;
    std::memcpy(buffer_.get() + size_, bytes, n);
    size_ += n;
    return true;
  }
  bool flush() {
    for (size_t done = 0; done < size_;) {
      const ssize_t wrote = ::write(fd_, buffer_.get() + done, size_ - done);
      if (wrote <= 0) return false;
      done += static_cast<size_t>(wrote);
    }
    size_ = 0;
    return true;
  }

 private:
  int fd_;
  std::unique_ptr<uint8_t[]> buffer_;
  size_t size_ = 0;
};

// A full block on a loop of fixed length, which the compiler vectorises.
uint8_t sum_of(const uint8_t* bytes, size_t n) {
  uint8_t sum = 0;
  if (n == kMaxData) {
#pragma GCC unroll 16
    for (size_t i = 0; i < kMaxData; ++i) sum = static_cast<uint8_t>(sum + bytes[i]);
    return sum;
  }
  for (size_t i = 0; i < n; ++i) sum = static_cast<uint8_t>(sum + bytes[i]);
  return sum;
}

// The size field of the header at reader.data(), which is skipped; -1 when
// there is no header.
int64_t take_header(Reader& reader) {
  if (!reader.have(2) || reader.data()[0] != kSoh) return -1;
  const size_t length = reader.data()[1];
  if (!reader.have(2 + length)) return -1;
  const std::string_view fields(reinterpret_cast<const char*>(reader.data()) + 2, length);
  const size_t name_end = fields.find('\0');
  if (name_end == std::string_view::npos) return -1;
  const int64_t size = std::strtoll(fields.substr(name_end + 1).data(), nullptr, 10);
  reader.skip(2 + length);
  return size;
}

bool copy_all(Reader& reader, Writer& writer) {
  while (reader.have(1)) {
    const size_t n = reader.available();
    if (!writer.put(reader.data(), n)) return false;
    reader.skip(n);
  }
  return true;
}

bool decode(size_t checksum_bytes, Reader& capture, Writer& writer, int64_t counted) {
  const int64_t announced = take_header(capture);
  if (announced < 0) return false;
  while (counted != announced) {
    if (!capture.have(2) || capture.data()[0] != kStx) return false;
    const size_t length = capture.data()[1] == 0 ? kMaxData : capture.data()[1];
    if (!capture.have(2 + length + checksum_bytes)) return false;
    const uint8_t* data = capture.data() + 2;
    if (checksum_bytes == 1 && sum_of(data, length) != data[length]) return false;
    if (!writer.put(data, length)) return false;
    capture.skip(2 + length + checksum_bytes);
    counted += static_cast<int64_t>(length);
  }
  return true;
}

bool encode(Reader& from, Writer& writer) {
  for (;;) {
    const size_t length = from.have(kMaxData) ? kMaxData : from.available();
    if (length == 0) break;
    const uint8_t frame[2] = {kStx, static_cast<uint8_t>(length == kMaxData ? 0 : length)};
    if (!writer.put(frame, 2) || !writer.put(from.data(), length)) return false;
    from.skip(length);
    if (length < kMaxData) break;
  }
  const uint8_t end_of_file[2] = {kEtx, 0x01};
  return writer.put(end_of_file, 2);
}

int usage() {
  std::fprintf(stderr,
               "usage: yapp_floor [-r KIB] decode C|S CAPTURE TO [PARTIAL]\n"
               "       yapp_floor [-r KIB] encode FROM TO\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  size_t read_size = 64 * 1024;
  int arg = 1;
  if (argc > 2 && std::string_view(argv[1]) == "-r") {
    read_size = std::strtoul(argv[2], nullptr, 10) * 1024;
    arg = 3;
  }
  if (argc - arg < 3 || read_size == 0) return usage();
  const std::string_view mode = argv[arg];
  const bool decoding = mode == "decode";
  if (!decoding && mode != "encode") return usage();
  if (decoding && (argc - arg < 4 || argc - arg > 5)) return usage();
  if (!decoding && argc - arg != 3) return usage();
  const char* from_name = argv[arg + (decoding ? 2 : 1)];
  const char* to_name = argv[arg + (decoding ? 3 : 2)];
  const int from = ::open(from_name, O_RDONLY);
  const int to = ::open(to_name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (from < 0 || to < 0) {
    std::perror("yapp_floor: open");
    return 1;
  }
  Reader reader(from, read_size);
  Writer writer(to);
  bool ok;
  if (decoding) {
    const size_t checksum_bytes = std::string_view(argv[arg + 1]) == "S" ? 0 : 1;
    int64_t counted = 0;
    ok = true;
    if (argc - arg == 5) {
      const int partial = ::open(argv[arg + 4], O_RDONLY);
      Reader partial_reader(partial, read_size);
      ok = partial >= 0 && copy_all(partial_reader, writer);
      counted = partial >= 0 ? ::lseek(partial, 0, SEEK_CUR) : 0;
    }
    ok = ok && decode(checksum_bytes, reader, writer, counted);
  } else {
    ok = encode(reader, writer);
  }
  ok = ok && writer.flush() && ::close(to) == 0;
  if (ok && decoding && argc - arg == 5) ok = ::unlink(argv[arg + 4]) == 0;
  return ok ? 0 : 1;
}
