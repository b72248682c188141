// The fixture of the encoder tests: the encoder run on a chosen file.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "encoder/encoder.h"
#include "frontend/config.h"
#include "frontend/run_end.h"
#include "platform/files/dosfs.h"
#include "support/test_support.h"

namespace test {

class EncoderTest : public TempDirTest {
 protected:
  // Runs the encoder as if `typed_name` had been chosen at the prompt, with
  // `keys` answering the description prompt.
  int encode(const std::string& typed_name, std::string_view keys = "") {
    namespace dosfs = platform::dosfs;
    screen = std::make_unique<ScriptedConsole>();
    screen->keys.type(keys);
    encoder = encoder::Encoder{};
    encoder.config = config;
    encoder.typed_name = typed_name;
    dosfs::Search search;
    EXPECT_EQ(search.first_match(typed_name, dosfs::kAnyEntry), platform::DosError::None)
        << typed_name;
    encoder.record = search.record();
    if (after_search) after_search();
    return frontend::run_end::run_program(
        screen->console, [&] { return encoder::write_send_files(screen->console, encoder); });
  }
  int find_row(std::string_view text) const { return screen->find_row(text); }
  std::string last_row() const { return screen->last_row(); }

  // Runs between the search and the encoder, to change the file found.
  std::function<void()> after_search;
  frontend::config::EncoderConfig config;
  encoder::Encoder encoder;
  std::unique_ptr<ScriptedConsole> screen;
};

}  // namespace test
