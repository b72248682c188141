// The full-screen program: the capture chosen, the mode question, then the
// transfers as a run from a script with --all decodes them, each after the
// first only when the operator asks for it, and a repair the operator may
// take in place of a failed decoding's end. It sits above the batch layer
// (transfers.h, damage_report.h), which calls the hub; the hub calls nothing
// here, and reaches the repair's offer through decoder.offer_repair.
#include <optional>
#include <string>
#include <string_view>

#include "decoder/damage_report.h"
#include "decoder/decoder.h"
#include "decoder/transfers.h"
#include "frontend/file_prompt.h"

namespace decoder {

namespace {

namespace config = frontend::config;
namespace console = platform::console;
namespace file_prompt = frontend::file_prompt;
namespace run_end = frontend::run_end;
using run_end::End;

constexpr int kAnswerColumn = 24;
constexpr int kAnswerRow = 12;
constexpr uint8_t kAnswerMark = 0xFA;  // a small centred dot

uint8_t upper_case(uint8_t key) {
  return key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key;
}

// C, S, J or A; any other key is shown and the question asked again. A
// chooses the form from the capture, as a run from a script does by default.
Mode ask_mode(console::Console& console) {
  console.end_line();
  console.write_line("Yapp(C) or (S)tandard ");
  console.write("or (J)oin to previous: ");
  console.write(static_cast<char>(kAnswerMark));
  console.end_line();
  for (;;) {
    console.go_to(kAnswerColumn, kAnswerRow);
    console.wait_until_key_pressed();
    console.clear_to_end_of_line();
    const uint8_t key = upper_case(console.read_key());
    console.go_to(kAnswerColumn, kAnswerRow);
    console.write(static_cast<char>(key));
    console.end_line();
    if (key == 'C') return Mode::YappC;
    if (key == 'S') return Mode::Standard;
    if (key == 'J') return Mode::Join;
    if (key == 'A') return Mode::Auto;
  }
}

// `offer` on a line of its own, then one key, not shown: true for `letter`
// in either case. An extended key (0, then its code) is another key, its
// code taken with it.
bool offer_taken(console::Console& console, std::string_view offer, char letter) {
  if (console.column() != 1) console.end_line();
  console.write(offer);
  console.wait_until_key_pressed();
  const uint8_t key = console.read_key();
  if (key == 0) static_cast<void>(console.read_key());
  console.end_line();
  return key != 0 && upper_case(key) == static_cast<uint8_t>(letter);
}

// The line that offers the repair --repair would make of the capture, as
// `asked` stood before its decoding, and the operator's answer; false, with
// nothing shown, when there is no repair that is proved.
bool repair_chosen(console::Console& console, const Decoder& asked) {
  const std::optional<std::string> tokens = damage::proven_repair(asked);
  if (!tokens) return false;
  std::string offer =
      "Press R to repair (" + *tokens + ") and decode again, any other key to go on";
  if (offer.size() >= console::kColumns) {
    offer = "Press R to repair the capture and decode again, any other key to go on";
  }
  return offer_taken(console, offer, 'R');
}

// The line that offers the next of the `further` transfers the capture
// holds, and the operator's answer; the next one's lines below an empty one.
bool next_chosen(console::Console& console, int64_t further) {
  const std::string offer =
      further == 1 ? "1 more transfer follows: press N to decode it, any other key to end"
                   : std::to_string(further) +
                         " more transfers follow: press N to decode the next, any other key to end";
  if (!offer_taken(console, offer, 'N')) return false;
  console.end_line();
  return true;
}

}  // namespace

End decode_capture(console::Console& console, Decoder& decoder) {
  decoder.mode = ask_mode(console);
  console.end_line();
  // The run as it stands before the decoding, for a repair of it.
  const Decoder asked = decoder;
  bool offered = false;
  decoder.offer_repair = [&] {
    offered = true;
    return repair_chosen(console, asked);
  };
  // Each further transfer as --all decodes it, once the operator asks for it.
  End end = decode_transfers(console, decoder, true,
                             [&](int64_t further) { return next_chosen(console, further); });
  // A decoding of the first transfer that failed without a break report:
  // the offer now, below what it showed and above its stop.
  const bool repair =
      decoder.repair_taken ||
      (!offered && decoder.start == 0 && is_decode_failure(end) && repair_chosen(console, asked));
  if (!repair) return end;
  console.end_line();
  Decoder repaired = asked;
  return damage::decode_with_repair(console, repaired);
}

int run(console::Console& console, std::string_view config_file) {
  return run_end::run_program(console, [&] {
    config::DecoderConfig config;
    std::string capture_name = file_prompt::choose_capture_file(console, config, config_file);
    Decoder decoder = make_decoder(config, std::move(capture_name));
    return decode_capture(console, decoder);
  });
}

int run(console::Console& console) {
  return run(console, config::kFileName);
}

}  // namespace decoder
