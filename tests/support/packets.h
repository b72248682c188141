// Bytes as the tests and the fuzz targets build them: the packets of a YAPP
// download as a BBS sends them and a capture that records one. No GoogleTest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace test {

using Bytes = std::vector<uint8_t>;

Bytes bytes_of(std::string_view text);
std::string text_of(const Bytes& bytes);

Bytes operator+(Bytes a, const Bytes& b);

// `n` bytes of varied content (all 256 byte values occur), fixed by `seed`.
Bytes sample_data(size_t n, uint32_t seed = 1);

// A header packet as a BBS sends it: SOH, length, name, NUL, size text, NUL.
Bytes header_packet(std::string_view name, std::string_view size_text);
// The header of a YappC upload: the same fields, then the DOS date and time as
// 8 hex digits and a NUL.
Bytes header_packet(std::string_view name, std::string_view size_text, std::string_view date_text);

// The data packets carrying `data` in packets of `packet_size` bytes (the last
// one shorter), each with the YappC checksum when `yappc`.
Bytes data_packets(const Bytes& data, bool yappc, size_t packet_size = 256);

// A capture as the terminal records a download: BBS text, the header packet,
// the data packets, the end-of-file packet and more text.
Bytes capture_of(std::string_view name, const Bytes& data, bool yappc,
                 std::string_view text_before = "");

}  // namespace test
