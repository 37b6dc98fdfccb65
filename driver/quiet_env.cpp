#include "driver/quiet_env.h"

namespace driver {

void QuietEnv::Release() {
  if (!holding_) return;
  holding_ = false;
  if (cleared_) inner().ClearConsole();
  for (const std::string& line : lines_) inner().WriteLine(line);
  lines_.clear();
}

void QuietEnv::ClearConsole() {
  if (holding_) {
    cleared_ = true;
  } else {
    inner().ClearConsole();
  }
}

void QuietEnv::WriteLine(std::string_view line) {
  if (holding_) {
    lines_.emplace_back(line);
  } else {
    inner().WriteLine(line);
  }
}

}  // namespace driver
