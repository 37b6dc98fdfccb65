// Feeds arbitrary bytes to the tally.ctl reader and looks every key up.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "driver/control_file.h"
#include "driver/settings.h"
#include "common/fatal_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  driver::ControlFile ctl;
  ctl.Parse(std::string_view(reinterpret_cast<const char*>(data), size));
  // Lines have no length limit; an empty one is never kept.
  for (const auto& line : ctl.CtlLines()) {
    if (line.empty()) __builtin_trap();
  }
  try {
    const driver::RunSettings s = driver::TakeSettings(ctl);
    if (s.OriginText.find('_') != std::string::npos) __builtin_trap();
  } catch (const common::Fatal&) {
  }
  return 0;
}
