#include "driver/quiet_env.h"

namespace driver {

void QuietEnv::Release(bool to_errors) {
  if (!holding_) return;
  holding_ = false;
  to_errors_ = to_errors;
  if (cleared_ && !to_errors_) inner().ClearConsole();
  for (const std::string& line : lines_) WriteLine(line);
  lines_.clear();
}

void QuietEnv::ClearConsole() {
  if (holding_) {
    cleared_ = true;
  } else if (!to_errors_) {
    inner().ClearConsole();
  }
}

void QuietEnv::WriteLine(std::string_view line) {
  if (holding_) {
    lines_.emplace_back(line);
  } else if (to_errors_) {
    inner().WriteError(line);
  } else {
    inner().WriteLine(line);
  }
}

}  // namespace driver
