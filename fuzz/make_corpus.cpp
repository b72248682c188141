// Writes the seed corpus of the fuzz targets: small captures, configuration
// files and key strings, the packets built as the tests build them.
//
//   make_corpus DIR   writes DIR/<target>/<seed> for every target, replacing
//                     the seeds that are there.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/packets.h"

namespace fs = std::filesystem;

namespace {

using test::Bytes;
using test::bytes_of;
using test::operator+;

// Varied data in which every byte value occurs; its own generator, so that
// the seeds stay the bytes they are.
Bytes sample(size_t n, unsigned seed) {
  Bytes out(n);
  uint32_t state = seed * 2654435761u + 1;
  for (size_t i = 0; i < n; ++i) {
    state = state * 1103515245u + 12345u;
    out[i] = static_cast<uint8_t>(i % 3 == 0 ? i : state >> 16);
  }
  return out;
}

// SOH, L, the name, NUL, the size text, NUL.
Bytes header(std::string_view name, std::string_view size_text) {
  return test::header_packet(name, size_text);
}

// Data packets of at most `size` bytes, with the YappC checksums when `yappc`.
Bytes packets(const Bytes& data, bool yappc, size_t size = 256) {
  return test::data_packets(data, yappc, size);
}

const Bytes kEnd = {0x03, 0x01};
const Bytes kBbsText = bytes_of("Sending file TEST.TXT with YAPP...\r\n");

void write(const fs::path& dir, const std::string& name, const Bytes& bytes) {
  std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", (dir / name).c_str());
    std::exit(1);
  }
}

// ---- header_fuzz: the start of a capture ----

void header_seeds(const fs::path& dir) {
  const Bytes first = {0x02, 0x01, 'x'};
  write(dir, "plain", header("TEST.TXT", "1000") + first);
  write(dir, "text_before", kBbsText + header("TEST.TXT", "1000") + first);
  write(dir, "bad_size_then_good",
        header("BAD.TXT", "10O0") + bytes_of("\x02 junk ") + header("GOOD.TXT", "77") + first);
  write(dir, "one_nul", Bytes{0x01, 0x08, 'A', '.', 'B', 0x00, '1', '2', '3', '4', 0x02});
  write(dir, "three_fields", Bytes{0x01, 0x0B, 'A', 0x00, '5', 0x00, 'x', 'y', 'z', 0x00} + first);
  write(dir, "empty_name", Bytes{0x01, 0x06, 0x00, 0x00, '4', '2', 0x00, 0x00} + first);
  write(dir, "sizes",
        header("A", " +1000") + first + header("B", "$3e8") + first + header("C", "-$7FFFFFFF") +
            first + header("D", "2147483648") + first);
  write(dir, "path_name", header("..\\UP\\C:X/Y.DAT", "12") + first);
  write(dir, "beyond_2000", Bytes(1990, 'a') + header("TEST.TXT", "1000") + first);
  write(dir, "empty_file", header("EMPTY.TXT", "0") + kEnd);
  write(dir, "empty_file_not_0",
        header("SHORT.TXT", "5") + kEnd + header("EMPTY.TXT", "$0") + kEnd);
}

// ---- decode_fuzz: flags, partial length, raw length, the bytes after the STX ----

struct DecodeSeed {
  uint8_t keys_and_length;  // bits 0-2 key, 3 wrong key first, 4-5 length choice, 6 text, 7 ERR
  uint8_t name_and_files;   // bits 0-3 name, 4 old YAPP.BRK, 5 YAPP dir, 6 decoded dir
  uint8_t capture;          // bits 0-1 capture name
  uint16_t partial_length;
  uint16_t raw_length;
  // Data packets beginning with their STX: the target adds the first STX
  // itself, so it is left out. Framed seeds give their records instead.
  Bytes stream;
  bool framed = false;
};

constexpr uint8_t kKeyC = 0, kKeyS = 2, kKeyJ = 4, kKeyF9 = 6, kKeyWrongFirst = 8;
constexpr uint8_t kWhole = 1 << 4, kOneMore = 2 << 4, kLess = 3 << 4;
constexpr uint8_t kText = 0x40, kOldRequest = 0x80;
constexpr uint8_t kPartial = 0x10, kYappDir = 0x20, kDecodedDir = 0x40;

void write_decode(const fs::path& dir, const std::string& name, const DecodeSeed& s) {
  Bytes out{s.keys_and_length,
            s.name_and_files,
            s.capture,
            static_cast<uint8_t>(s.partial_length & 0xFF),
            static_cast<uint8_t>(s.partial_length >> 8),
            static_cast<uint8_t>(s.raw_length & 0xFF),
            static_cast<uint8_t>(s.raw_length >> 8)};
  out.insert(out.end(), s.stream.begin() + (s.framed ? 0 : 1), s.stream.end());
  write(dir, name, out);
}

void decode_seeds(const fs::path& dir) {
  const Bytes data = sample(1000, 1);
  const Bytes yappc = packets(data, true) + kEnd;
  write_decode(dir, "yappc_1000", {kKeyC | kWhole, 0, 0, 0, 0, yappc});
  write_decode(dir, "yappc_256",
               {kKeyC | kWhole | kText, 0, 0, 0, 0, packets(sample(256, 2), true)});
  write_decode(
      dir, "standard_257",
      {kKeyS | kWhole | kKeyWrongFirst, 1, 1, 0, 0, packets(sample(257, 3), false) + kEnd});
  Bytes bad = packets(sample(700, 4), true);
  bad[2 * 259 + 10] ^= 0x55;  // a data byte of the third packet
  write_decode(dir, "yappc_bad_checksum", {kKeyC, kYappDir, 0, 0, 700, bad});
  write_decode(dir, "yappc_cut_off",
               {kKeyC | kOneMore, kPartial, 0, 300, 0, Bytes(yappc.begin(), yappc.begin() + 400)});
  const Bytes standard = packets(sample(600, 5), false);
  write_decode(dir, "standard_cut_off",
               {kKeyS | kOneMore, 0, 0, 0, 0, Bytes(standard.begin(), standard.begin() + 300)});
  write_decode(dir, "join_1000", {kKeyJ | kWhole | kOldRequest, kPartial, 0, 1000, 0, yappc});
  write_decode(
      dir, "join_2001",
      {kKeyJ | kWhole, kPartial | kYappDir | kDecodedDir, 0, 2001, 0, packets(data, true, 100)});
  write_decode(dir, "join_without_partial", {kKeyJ | kWhole, 0, 0, 0, 0, yappc});
  write_decode(dir, "yappc_as_standard", {kKeyS, 0, 0, 0, 1000, yappc});
  write_decode(dir, "standard_as_yappc", {kKeyF9 | kWhole, 0, 1, 0, 0, standard});
  // A standard capture that ends right after a length byte ends the loop.
  const Bytes ends_early = packets(data, false, 200) + Bytes{0x02, 0x05};
  write_decode(dir, "too_big", {kKeyS | kLess, 0, 0, 0, 24, ends_early});
  write_decode(dir, "standard_length_error", {kKeyS | kOneMore, kPartial, 0, 20, 0, ends_early});
  write_decode(dir, "raw_length", {kKeyC, 8, 2, 0, 1000, yappc});
  write_decode(dir, "name_err",
               {kKeyC | kOneMore | kOldRequest, 6 | kPartial, 0, 10, 0,
                Bytes(yappc.begin(), yappc.begin() + 600)});
  // Framed: pairs of a length byte and damage bits (1 checksum off, 2 cut,
  // 4 end-of-file packet, 8 no checksum byte).
  constexpr uint8_t kFramed = 4;
  Bytes long_run;
  for (int i = 0; i < 13; ++i) long_run = long_run + Bytes{0, 0};
  write_decode(dir, "framed_long",
               {kKeyC | kWhole, 0, kFramed, 0, 0, long_run + Bytes{255, 0, 1, 0, 0, 4}, true});
  write_decode(dir, "framed_damage",
               {kKeyJ | kOneMore, kPartial, kFramed, 700, 0,
                Bytes{100, 0, 0, 0, 200, 0, 77, 1, 255, 0x32, 0, 0}, true});
  write_decode(dir, "name_empty", {kKeyC | kWhole, 3, 0, 0, 0, yappc});
  write_decode(dir, "name_capture", {kKeyJ | kWhole, 4 | kPartial, 0, 100, 0, yappc});
  write_decode(dir, "name_bak", {kKeyJ | kWhole, 7 | kPartial | kDecodedDir, 0, 5, 0, yappc});
}

// ---- config_fuzz: VORN.CFG ----

void config_seeds(const fs::path& dir) {
  write(dir, "example",
        bytes_of(";paths of the transfer programs\r\n\r\nC:\\YAPP  work files\r\nC:\\DOWN\r\n"
                 "YPUT\r\nno\r\n"));
  write(dir, "found", bytes_of("YAPP\r\nIN\r\nYPUT /X\r\nnone\r\n"));
  write(dir, "mixed_case", bytes_of("work\\ ; work files\r\n DOWN\r\ndown\r\n YPUT\r\nYPUT\r\nNo"));
  write(dir, "not_directory", bytes_of(" YAPP\r\nNOTDIR\r\n"));
  write(dir, "line_ends", bytes_of("DOWN\nYAPP\rx\r\r\nNO\n"));
  write(dir, "long_line", bytes_of(std::string(300, 'W') + "\r\nDOWN\\\\\r\n"));
  write(dir, "drive", bytes_of("C:\r\nC:\\\r\nYPUT\tX\r\nnO\r\n"));
  write(dir, "comments_only", bytes_of(";only\r\n\r\n;comments\r\n"));
  write(dir, "six_entries", bytes_of("YAPP\r\nDOWN\r\nYPUT\r\nno\r\n255\r\nYAPPC\r\n"));
  write(dir, "block_words",
        bytes_of("x\r\nx\r\nx\r\nx\r\n 1\r\n0256 bytes\r\n yappc\r\nsend yApPc\r\nlater\r\n"));
  write(dir, "no_block_size", bytes_of("x\r\nx\r\nx\r\nx\r\n257\r\nYAPP C\r\n"));
}

// ---- key_fuzz: flags (bit 0 UTF-8), piece count and lengths, the bytes ----

void write_keys(const fs::path& dir, const std::string& name, bool utf8,
                const std::vector<uint8_t>& pieces, std::string_view typed) {
  Bytes out{static_cast<uint8_t>(utf8 ? 1 : 0), static_cast<uint8_t>(pieces.size())};
  out = out + pieces + bytes_of(typed);
  write(dir, name, out);
}

void key_seeds(const fs::path& dir) {
  write_keys(dir, "cursor", false, {}, "\x1b[A\x1b[B\x1b[C\x1b[D\x1bOH\x1b[F\x1b[5~\x1b[6~");
  write_keys(dir, "function", false, {}, "\x1bOP\x1bOS\x1b[15~\x1b[21~\x1b[24~\x1b[[A\x1b[[E");
  write_keys(dir, "modified", false, {}, "\x1b[1;5A\x1b[2$\x1b[3^\x1b[7@\x1bOa\x1bOM\x1bOp");
  write_keys(dir, "escapes", false, {}, "\x1b\x1bx\x1b[\x1bO\x1b[?1049h\x1b]0;t\x07\x1b[12;");
  write_keys(dir, "plain", false, {},
             std::string_view("\0\r\n\x7f\x08"
                              "a\xe9\x1b",
                              8));
  write_keys(dir, "utf8", true, {}, "\xc3\xa9\xe2\x94\x80\xc2\xb7\xe2\x86\x90x");
  write_keys(dir, "utf8_broken", true, {1, 2}, "\xc3\x28\xe2\x82\xf0\x9f\x98\x80\xed\xa0\x80\xc3");
  write_keys(dir, "pieces", false, {1, 2, 1}, "\x1b[15~\x1b[1;2B\x1b");
}

// ---- damage_fuzz: flags, size, block size, seed, then the damage steps ----

// Steps: a process by its place in the table of damage processes (icrnl 0,
// igncr 2, ff-doubled 5, onlcr-ocrnl 7, lf-after-cr 15, header-late 16), or
// 18 flip, 19 drop, 20 insert; each with a position or byte.
Bytes damage_case(uint8_t flags, uint16_t size, std::vector<uint8_t> steps, uint16_t where = 0) {
  Bytes out = {flags, static_cast<uint8_t>(size),        static_cast<uint8_t>(size >> 8), 0, 1,
               0,     static_cast<uint8_t>(steps.size())};
  for (uint8_t step : steps) {
    out.insert(out.end(), {step, static_cast<uint8_t>(where), static_cast<uint8_t>(where >> 8)});
  }
  return out;
}

void damage_seeds(const fs::path& dir) {
  // Flag bits: 0 YappC, 1 text, 2 undated, 4 and 5 BBS text before and
  // after, 6 --repair, 7 sizes up to 4 KiB.
  write(dir, "clean_standard", damage_case(0x32, 300, {}));
  write(dir, "clean_yappc_dated", damage_case(0x31, 257, {}));
  write(dir, "yappc_dated_igncr", damage_case(0x31, 255, {2}));
  write(dir, "standard_onlcr_ocrnl_repair", damage_case(0x72, 600, {7}));
  write(dir, "standard_ff_doubled_repair", damage_case(0x70, 256, {5}));
  write(dir, "autolf_header_late_repair", damage_case(0x71, 513, {15, 16}));
  write(dir, "large_flip", damage_case(0xB1, 4000, {18}, 0x1234));
}

// ---- transfers_fuzz: flags, the saved part, then the transfers ----

struct TransferSeed {
  uint8_t name;  // A.TXT 0, B.BIN 1, A.TXT 2, YAPP.BRK 3, YAPP.ERR 4, ..., C.ZIP 7
  uint8_t form;  // bit 0 YappC, bit 1 undated, bit 2 text
  uint16_t size;
  uint8_t damage;  // 4 the saved part's resumption, 5 cut, 6 flip, 7 drop
};

// Flag bits: 0 YAPP.BRK, 1 YAPP.ERR, 2 the request asks for YAPP.BRK's
// length, 3 to 5 the command line (--all; --all -m c, j, s; -m auto, c, j;
// --repair).
Bytes transfers_case(uint8_t flags, uint16_t partial_length,
                     const std::vector<TransferSeed>& transfers) {
  Bytes out = {flags, 0, static_cast<uint8_t>(partial_length),
               static_cast<uint8_t>(partial_length >> 8),
               static_cast<uint8_t>(transfers.size() - 1)};
  for (const TransferSeed& t : transfers) {
    out.insert(out.end(), {t.name, t.form, static_cast<uint8_t>(t.size),
                           static_cast<uint8_t>(t.size >> 8), t.damage, 0x40, 0x00, 7, 0});
  }
  return out;
}

void transfers_seeds(const fs::path& dir) {
  write(dir, "all_two_names", transfers_case(0, 0, {{0, 1, 300, 0}, {1, 0, 10, 0}}));
  write(dir, "all_same_name", transfers_case(0, 0, {{0, 1, 300, 0}, {2, 0, 10, 0}}));
  write(dir, "auto_join", transfers_case(0x07 | 4 << 3, 300, {{1, 3, 700, 4}}));
  write(dir, "mode_c_guard", transfers_case(0x07 | 5 << 3, 200, {{7, 0, 400, 0}}));
  write(dir, "all_mode_c_break",
        transfers_case(0x07 | 1 << 3, 100, {{0, 1, 600, 0}, {1, 1, 600, 6}, {7, 0, 30, 0}}));
  write(dir, "repair_saved_part", transfers_case(0x07 | 7 << 3, 256, {{1, 1, 900, 5}}));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_corpus DIR\n");
    return 2;
  }
  const fs::path root = argv[1];
  const struct {
    const char* target;
    void (*make)(const fs::path&);
  } targets[] = {{"header_fuzz", header_seeds}, {"decode_fuzz", decode_seeds},
                 {"config_fuzz", config_seeds}, {"key_fuzz", key_seeds},
                 {"damage_fuzz", damage_seeds}, {"transfers_fuzz", transfers_seeds}};
  for (const auto& t : targets) {
    const fs::path dir = root / t.target;
    fs::remove_all(dir);
    fs::create_directories(dir);
    t.make(dir);
  }
  return 0;
}
