/*
 * Builds YAPP packets and whole captures as byte vectors by appending fields in wire order.
 * capture_of joins the other builders' results: leading text, header, data packets, end-of-file
 * packet, closing text.
 */
#include "support/packets.h"

#include <algorithm>
#include <random>

namespace test {

Bytes bytes_of(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

std::string text_of(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes sample_data(size_t n, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes data(n);
  // Every third byte is its index modulo 256; as 3 and 256 share no factor, 768 bytes contain
  // every value whatever the seed.
  for (size_t i = 0; i < n; ++i) data[i] = static_cast<uint8_t>(i % 3 == 0 ? i : random());
  return data;
}

Bytes header_packet(std::string_view name, std::string_view size_text) {
  // The length counts both NULs: a 5-character name and a 2-character size give 9.
  Bytes out = {0x01, static_cast<uint8_t>(name.size() + size_text.size() + 2)};
  out.insert(out.end(), name.begin(), name.end());
  out.push_back(0x00);
  out.insert(out.end(), size_text.begin(), size_text.end());
  out.push_back(0x00);
  return out;
}

Bytes header_packet(std::string_view name, std::string_view size_text, std::string_view date_text) {
  Bytes out = header_packet(name, size_text);
  // The length byte was already written for the shorter header, so it grows by the date and its
  // NUL.
  out[1] = static_cast<uint8_t>(out[1] + date_text.size() + 1);
  out.insert(out.end(), date_text.begin(), date_text.end());
  out.push_back(0x00);
  return out;
}

Bytes data_packets(const Bytes& data, bool yappc, size_t packet_size) {
  Bytes out;
  for (size_t at = 0; at < data.size(); at += packet_size) {
    const size_t n = std::min(packet_size, data.size() - at);
    out.push_back(0x02);
    // A full 256-byte packet has length byte 0, so packet_size must lie between 1 and 256.
    out.push_back(static_cast<uint8_t>(n % 256));
    unsigned sum = 0;
    for (size_t i = at; i < at + n; ++i) {
      out.push_back(data[i]);
      sum += data[i];
    }
    if (yappc) out.push_back(static_cast<uint8_t>(sum % 256));
  }
  return out;
}

Bytes capture_of(std::string_view name, const Bytes& data, bool yappc,
                 std::string_view text_before) {
  return bytes_of(text_before) + header_packet(name, std::to_string(data.size())) +
         data_packets(data, yappc) + Bytes{0x03, 0x01} + bytes_of("\r\n73 de BBS>\r\n");
}

}  // namespace test
