#include "fido/include_path.h"

#include <algorithm>

#include "common/dos_path.h"
#include "common/text.h"

namespace fido {

namespace {

bool IsAbsolute(std::string_view path) {
  return (!path.empty() && (path[0] == '/' || path[0] == '\\')) || (path.size() >= 2 && path[1] == ':');
}

}  // namespace

std::string IncludedPath(std::string_view including_file, std::string_view name) {
  if (IsAbsolute(name)) return std::string(name);
  std::string path(common::DirOf(including_file));
  return path.append(name);
}

std::string IncludeKey(std::string_view path) {
  std::string key = common::UpperCopy(path);
  std::replace(key.begin(), key.end(), '/', '\\');
  return key;
}

}  // namespace fido
