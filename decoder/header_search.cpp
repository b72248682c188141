/*
 * Scans a window of capture bytes for a packet that reads as a header and turns its text fields
 * into a Header, keeping no state, so a caller can search again once more bytes have arrived.
 */
#include "decoder/header_search.h"

#include "yapp/packet.h"

namespace decoder {

namespace dos_time = platform::dos_time;
namespace packet = yapp::packet;

namespace {

// Unconvertible text and an impossible date both give nothing; the header is still accepted, only
// without a date.
std::optional<dos_time::DosDateTime> date_of(std::string_view date_text) {
  const std::optional<uint32_t> bits = packet::convert_date(date_text);
  return bits ? dos_time::from_packed(*bits) : std::nullopt;
}

}  // namespace

std::optional<Header> find_header(std::span<const uint8_t> bytes) {
  for (size_t p = 0; p < bytes.size(); ++p) {
    if (bytes[p] != packet::kSoh) continue;
    const bool data_follows = packet::is_header_candidate(bytes, p);
    if (!data_follows && !packet::is_empty_file_header_candidate(bytes, p)) continue;
    const packet::HeaderFields fields = packet::header_fields(bytes, p);
    const std::optional<int32_t> size = packet::convert_size(fields.size_text);
    // A rejected candidate moves the search on by one byte, so an SOH inside it is still tried.
    if (!size || (!data_follows && *size != 0)) continue;
    return Header{fields.end,    std::string(bare_name(fields.name)),
                  fields.name,   *size,
                  !data_follows, date_of(fields.date_text)};
  }
  return std::nullopt;
}

std::string_view bare_name(std::string_view carried) {
  // "C:\LOG\A.TXT" gives "A.TXT"; a name ending in a separator gives an empty one.
  const size_t last = carried.find_last_of(":\\/");
  return last == std::string_view::npos ? carried : carried.substr(last + 1);
}

}  // namespace decoder
