#include "decoder/damage_views.h"

namespace decoder::damage {

namespace packet = yapp::packet;

std::optional<Header> header_at(std::span<const uint8_t> bytes) {
  if (bytes.size() < 2 || bytes[0] != packet::kSoh) return std::nullopt;
  if (!packet::is_header_candidate(bytes, 0) && !packet::is_empty_file_header_candidate(bytes, 0)) {
    return std::nullopt;
  }
  std::optional<Header> header = find_header(bytes);
  if (!header || header->header_size != static_cast<size_t>(bytes[1]) + 2) return std::nullopt;
  return header;
}

std::optional<Header> next_header(Cursor& cursor) {
  std::optional<Header> header;
  next_soh(cursor, [&](std::span<const uint8_t> bytes) {
    header = header_at(bytes);
    return header.has_value();
  });
  return header;
}

bool write_view(std::string_view name, const View& repair, platform::dosfs::File& out) {
  platform::dosfs::File source = platform::dosfs::open_read(name);
  Buffers buffers;
  ViewReader reader(source, repair, buffers);
  const std::span<uint8_t> block = buffers.window().first(kBlockBytes);
  bool whole = true;
  for (size_t got; whole && (got = reader.read(block)) > 0;) {
    whole = out.write_block(block.first(got)) == got;
  }
  out.close();
  return whole;
}

}  // namespace decoder::damage
