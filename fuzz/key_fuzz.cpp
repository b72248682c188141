// Arbitrary bytes as terminal input to the key decoder, in both encodings:
// every key consumes part of the input and nothing beyond it, a complete
// input is always used up, the codes of a key have one of the shapes DOS keys
// have, and input that arrives in pieces decodes as it does in one piece
// (the pieces follow each other without a pause, so no sequence times out).
//
// Input: a flags byte (bit 0: UTF-8), a count of pieces (low 3 bits) and that
// many piece lengths, then the bytes typed.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "platform/console/key_decoder.h"

namespace {

namespace key_decoder = platform::key_decoder;

using fuzz::check;
using key_decoder::decode_key;
using key_decoder::DecodedKey;
using key_decoder::Encoding;

constexpr size_t kMaxInput = 256;
// Inputs up to this length are also tried split at every position.
constexpr size_t kAllSplitsUpTo = 32;
constexpr uint8_t kEsc = 0x1B;

// Scan codes an extended key may carry: the function, cursor and editing keys,
// and 3 for Ctrl-@ (NUL).
const std::set<uint8_t> kScanCodes = {3,  59, 60, 61, 62, 63, 64, 65, 66, 67,  68, 71,
                                      72, 73, 75, 77, 79, 80, 81, 82, 83, 133, 134};

std::string show(std::string_view input) {
  return "input \"" + fuzz::escaped(input) + "\"";
}

// One key's codes: none (swallowed or dropped), one code other than 0, or 0
// followed by a known scan code.
void check_shape(const DecodedKey& key, std::string_view input, Encoding encoding) {
  const platform::key_decoder::KeyCodes& codes = key.codes;
  check(codes.size() <= 2, "a key gives at most two codes", [&] { return show(input); });
  if (codes.size() == 2) {
    check(codes[0] == 0 && kScanCodes.count(codes[1]) != 0, "two codes are 0 and a known scan code",
          [&] { return show(input); });
  }
  if (codes.size() == 1)
    check(codes[0] != 0, "a 0 is always followed by its scan code", [&] { return show(input); });

  const auto first = static_cast<uint8_t>(input[0]);
  if (first == kEsc) {
    if (key.consumed == 1) {
      check(codes.size() == 1 && codes[0] == 27, "a lone Esc gives 27",
            [&] { return show(input); });
    }
    return;
  }
  if (first >= 0x80 && encoding == Encoding::Utf8) {
    // A character of the code page, never one that reads as a control key.
    check(codes.empty() || (codes.size() == 1 && codes[0] >= 0x20 && codes[0] != 0x7F),
          "a UTF-8 character gives one printable code or none", [&] { return show(input); });
    check(key.consumed <= 4, "a UTF-8 character takes at most four bytes",
          [&] { return show(input); });
    return;
  }
  // A plain byte is one key of its own.
  uint8_t want[2] = {first, 0};
  size_t wanted = 1;
  if (first == 0) {
    want[1] = 3;
    wanted = 2;
  }
  if (first == '\r' || first == '\n') want[0] = 13;
  if (first == 8 || first == 127) want[0] = 8;
  check(key.consumed == 1 && std::equal(codes.begin(), codes.end(), want, want + wanted),
        "a plain byte gives its own key", [&] { return show(input); });
}

DecodedKey checked_decode(std::string_view input, bool may_continue, Encoding encoding) {
  const DecodedKey key = decode_key(input, may_continue, encoding);
  check(key.consumed <= input.size(), "a key never consumes more than the input",
        [&] { return show(input); });
  if (input.empty()) {
    check(key.consumed == 0 && key.codes.empty(), "empty input gives no key");
    return key;
  }
  if (key.incomplete) {
    check(may_continue, "only input that may continue is incomplete", [&] { return show(input); });
    check(key.consumed == 0 && key.codes.empty(), "an incomplete key takes nothing",
          [&] { return show(input); });
    return key;
  }
  check(key.consumed > 0, "a complete key makes progress", [&] { return show(input); });
  check_shape(key, input, encoding);
  if (may_continue) {
    // What was decided without waiting must not depend on the input ending here.
    const DecodedKey final_key = decode_key(input, false, encoding);
    check(final_key.consumed == key.consumed && final_key.codes == key.codes,
          "a key decided while input may continue is the same once it has ended",
          [&] { return show(input); });
  }
  return key;
}

// Decodes `pending` as the terminal does between reads: key after key until
// the rest is incomplete. Appends the codes; leaves the undecoded rest.
void decode_pending(std::string& pending, bool may_continue, Encoding encoding,
                    std::vector<uint8_t>& codes) {
  size_t done = 0;
  while (done < pending.size()) {
    const DecodedKey key =
        checked_decode(std::string_view(pending).substr(done), may_continue, encoding);
    if (key.incomplete) break;
    codes.insert(codes.end(), key.codes.begin(), key.codes.end());
    done += key.consumed;
  }
  pending.erase(0, done);
}

std::vector<uint8_t> decode_whole(std::string_view input, Encoding encoding) {
  std::string pending(input);
  std::vector<uint8_t> codes;
  codes.reserve(2 * input.size());  // a byte gives two codes at most
  decode_pending(pending, false, encoding, codes);
  check(pending.empty(), "complete input is used up", [&] { return show(input); });
  return codes;
}

// The pieces arrive one after another, each while more may come; at the end
// the wait for more times out.
std::vector<uint8_t> decode_in_pieces(std::string_view input, const std::vector<size_t>& cuts,
                                      Encoding encoding) {
  std::string pending;
  pending.reserve(input.size());
  std::vector<uint8_t> codes;
  codes.reserve(2 * input.size());
  size_t at = 0;
  for (size_t cut : cuts) {
    pending.append(input.substr(at, cut - at));
    at = cut;
    decode_pending(pending, true, encoding, codes);
  }
  pending.append(input.substr(at));
  decode_pending(pending, true, encoding, codes);
  decode_pending(pending, false, encoding, codes);
  check(pending.empty(), "input in pieces is used up", [&] { return show(input); });
  return codes;
}

void check_pieces(std::string_view input, const std::vector<size_t>& cuts, Encoding encoding,
                  const std::vector<uint8_t>& whole) {
  const auto where = [&] {
    std::string text;
    for (size_t cut : cuts) text += " " + std::to_string(cut);
    return text;
  };
  check(decode_in_pieces(input, cuts, encoding) == whole,
        "input in pieces gives the codes of the whole",
        [&] { return show(input) + ", cut at" + where(); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputReader in({data, size});
  const Encoding encoding = (in.byte() & 1) != 0 ? Encoding::Utf8 : Encoding::Bytes;
  const size_t pieces = in.byte() & 7;
  std::vector<size_t> lengths;
  for (size_t i = 0; i < pieces; ++i) lengths.push_back(in.byte());
  const fuzz::Bytes typed = in.rest(kMaxInput);
  const std::string input(typed.begin(), typed.end());

  const std::vector<uint8_t> whole = decode_whole(input, encoding);
  check(decode_in_pieces(input, {}, encoding) == whole,
        "input that may continue gives the codes of the whole", [&] { return show(input); });

  std::vector<size_t> cuts;
  size_t at = 0;
  for (size_t length : lengths) {
    at = std::min(at + length, input.size());
    cuts.push_back(at);
  }
  check_pieces(input, cuts, encoding, whole);
  if (input.size() <= kAllSplitsUpTo) {
    for (size_t cut = 1; cut < input.size(); ++cut) check_pieces(input, {cut}, encoding, whole);
  }
  return 0;
}
