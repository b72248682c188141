// The least that one host write per packet costs: copies a file in reads of
// 64 KiB and writes of 256 bytes each, with nothing else done.
//
//   write_floor FROM TO
//
// Exit status 0 when every byte was written.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>

namespace {

constexpr size_t kPacketData = 256;

bool write_fully(int fd, const char* data, size_t size) {
  return ::write(fd, data, size) == static_cast<ssize_t>(size);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: write_floor FROM TO\n");
    return 2;
  }
  const int from = ::open(argv[1], O_RDONLY);
  const int to = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (from < 0 || to < 0) {
    std::perror("write_floor: open");
    return 2;
  }
  static std::array<char, 64 * 1024> buffer;
  ssize_t got;
  while ((got = ::read(from, buffer.data(), buffer.size())) > 0) {
    for (size_t done = 0; done < static_cast<size_t>(got); done += kPacketData) {
      const size_t size = std::min(kPacketData, static_cast<size_t>(got) - done);
      if (!write_fully(to, buffer.data() + done, size)) return 1;
    }
  }
  return got == 0 && ::close(to) == 0 ? 0 : 1;
}
