// The console of a run from a script: no screen and no keys. Its input has
// ended from the start (a program that asks for a key meets the run-time
// error of an ended input), and when the program ends it writes every line
// the program wrote, those that scrolled off the screen first, as plain
// lines: rows joined where the text wrapped, blanks at the end and empty
// lines left out, no bell and no control sequence.
#pragma once

#include <functional>
#include <limits>
#include <string>
#include <string_view>

#include "platform/console/console.h"
#include "platform/console/screen_text.h"

namespace platform::batch_backend {

class BatchBackend final : public console::Backend {
 public:
  // Code page 437 beyond ASCII goes out as UTF-8 when `utf8`, else as ASCII
  // stand-ins.
  // `out` gives false when it could not write all of the text.
  BatchBackend(std::function<bool(std::string_view)> out, bool utf8);

  bool wait_for_input() override { return false; }
  bool key_waiting() override { return true; }
  uint8_t take_key() override;
  void show(const console::Screen&, bool) override {}
  unsigned shows_to_pass_by() const override { return std::numeric_limits<unsigned>::max(); }
  void finish(const console::Screen& screen) override;
  void scrolling(const console::Screen& screen) override;

  // True when the lines could not all be written.
  bool output_failed() const { return output_failed_; }

 private:
  std::function<bool(std::string_view)> out_;
  const screen_text::Glyphs* glyphs_;  // made once for every run
  std::string scrolled_;               // the lines that left the screen, as they will be written
  std::string carried_;                // the start of a line whose rows are still wrapping
  bool finished_ = false;
  bool output_failed_ = false;
};

// The lines of a screen as BatchBackend writes them. `carried` is the start of
// the first row's line, from rows that scrolled off before it.
std::string plain_lines(const console::Screen& screen, const screen_text::Glyphs& glyphs,
                        std::string carried = {});

}  // namespace platform::batch_backend
