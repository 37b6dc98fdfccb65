#include "common/dos_path.h"

namespace common {

std::string WithSeparator(std::string_view dir) {
  std::string result(dir);
  if (result.empty() || (result.back() != '\\' && result.back() != '/')) result.push_back('\\');
  return result;
}

std::string_view DirOf(std::string_view path) {
  const std::size_t sep = path.find_last_of("\\/:");
  return sep == std::string_view::npos ? std::string_view() : path.substr(0, sep + 1);
}

}  // namespace common
