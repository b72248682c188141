// Makes a YappC capture from the two files vornt writes for an upload: the
// header packet as it is, then each data packet with its checksum byte (the
// sum of its data bytes modulo 256) added, then the end-of-file packet.
//
//   yappc_capture YAPP.HEA YAPP.OUT CAPTURE [SKIP]
//
// With SKIP, the first SKIP data packets are left out: the capture of a
// resumed transfer, whose header announces the whole file.
//
// Exit status 0 when the data file was whole, 1 otherwise (message on stderr).
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr int kStx = 0x02;
constexpr int kEtx = 0x03;

using FilePtr = std::unique_ptr<FILE, int (*)(FILE*)>;

FilePtr open_file(const char* name, const char* mode) {
  FILE* file = std::fopen(name, mode);
  if (file == nullptr) std::perror(name);
  return FilePtr(file, &std::fclose);
}

bool copy_all(FILE* from, FILE* to) {
  std::array<char, 4096> chunk;
  size_t n;
  while ((n = std::fread(chunk.data(), 1, chunk.size(), from)) > 0) {
    if (std::fwrite(chunk.data(), 1, n, to) != n) return false;
  }
  return std::ferror(from) == 0;
}

// Data packets up to and including the end-of-file packet, the first `skip`
// left out.
bool add_checksums(FILE* from, FILE* to, unsigned long skip) {
  std::array<uint8_t, 256> data;
  for (unsigned long packet = 0;; ++packet) {
    const int type = std::fgetc(from);
    const int length_byte = std::fgetc(from);
    if (type == kEtx && length_byte == 0x01) {
      return std::fputc(kEtx, to) != EOF && std::fputc(0x01, to) != EOF;
    }
    if (type != kStx || length_byte == EOF) return false;
    const size_t length = length_byte == 0 ? 256 : static_cast<size_t>(length_byte);
    if (std::fread(data.data(), 1, length, from) != length) return false;
    uint8_t sum = 0;
    if (packet < skip) continue;
    for (size_t i = 0; i < length; ++i) sum = static_cast<uint8_t>(sum + data[i]);
    std::fputc(type, to);
    std::fputc(length_byte, to);
    std::fwrite(data.data(), 1, length, to);
    if (std::fputc(sum, to) == EOF) return false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: yappc_capture YAPP.HEA YAPP.OUT CAPTURE [SKIP]\n");
    return 2;
  }
  const unsigned long skip = argc == 5 ? std::strtoul(argv[4], nullptr, 10) : 0;
  const FilePtr header = open_file(argv[1], "rb");
  const FilePtr data = open_file(argv[2], "rb");
  const FilePtr capture = open_file(argv[3], "wb");
  if (!header || !data || !capture) return 2;
  if (!copy_all(header.get(), capture.get())) {
    std::fprintf(stderr, "yappc_capture: cannot copy %s\n", argv[1]);
    return 1;
  }
  if (!add_checksums(data.get(), capture.get(), skip)) {
    std::fprintf(stderr, "yappc_capture: %s is not a whole YAPP data file\n", argv[2]);
    return 1;
  }
  return std::fflush(capture.get()) == 0 ? 0 : 1;
}
