#include "common/fatal_error.h"

namespace common {

void FatalError(std::string_view message, std::string_view detail) {
  throw Fatal{std::string(message), std::string(detail)};
}

std::string PathDetail(std::string_view path, std::string_view reason) {
  if (reason.empty()) return std::string(path);
  if (!path.empty() && reason.starts_with(path)) return std::string(reason);
  return std::string(path) + " -> " + std::string(reason);
}

}  // namespace common
