// The full-screen program: the capture chosen, the mode question, then the
// transfer as a run from a script without --all decodes it. It sits above
// the batch layer (transfers.h), which calls the hub; the hub calls nothing
// here.
#include <string>
#include <string_view>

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

// C, S or J; any other key is shown and the question asked again.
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
  }
}

}  // namespace

End decode_capture(console::Console& console, Decoder& decoder) {
  decoder.mode = ask_mode(console);
  console.end_line();
  return decode_transfers(console, decoder, false);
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
