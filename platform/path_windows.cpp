/*
 * Turns DOS paths into host paths as text only: Map sends a path with a drive letter through the
 * per-letter table that MapDrive fills, and any other relative path through the base directory.
 * Both steps rely on Join to put exactly one separator between the parts.
 */
#include "platform/path_windows.h"

#include "common/text.h"

namespace platform {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool HasDrive(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

// `dir` and `rest` with one separator between them.
std::string Join(std::string dir, std::string_view rest) {
  if (rest.empty()) return dir;
  // No separator goes after a bare "X:", so Join("C:", "FIDO") gives "C:FIDO" and keeps it
  // drive-relative. A separator already at either end is also not doubled.
  if (!dir.empty() && !IsSeparator(dir.back()) && !(dir.size() == 2 && dir[1] == ':') && !IsSeparator(rest[0])) {
    dir.push_back('\\');
  }
  dir.append(rest);
  return dir;
}

}  // namespace

// "." is stored as empty, so Map returns relative paths unchanged instead of prefixing ".\".
WindowsPaths::WindowsPaths(std::string base_dir) : base_dir_(base_dir == "." ? std::string() : std::move(base_dir)) {}

bool WindowsPaths::IsAbsolute(std::string_view path) {
  return HasDrive(path) || (!path.empty() && IsSeparator(path[0]));
}

void WindowsPaths::MapDrive(char letter, std::string host_dir) {
  const char upper = common::UpperAsciiChar(letter);
  if (upper < 'A' || upper > 'Z') return;
  // "D:\" keeps its separator: "D:" alone would be D's current directory.
  while (host_dir.size() > 1 && IsSeparator(host_dir.back()) && !(host_dir.size() == 3 && host_dir[1] == ':')) {
    host_dir.pop_back();
  }
  if (!host_dir.empty() && !IsAbsolute(host_dir)) host_dir = Join(base_dir_, host_dir);
  drives_[upper - 'A'] = std::move(host_dir);
}

std::string WindowsPaths::Map(std::string_view dos_path) const {
  if (dos_path.empty()) return {};
  if (HasDrive(dos_path)) {
    // HasDrive has checked for an ASCII letter, so the index is 0 to 25.
    const std::string& mapped = drives_[common::UpperAsciiChar(dos_path[0]) - 'A'];
    if (mapped.empty()) return std::string(dos_path);
    // "C:\FIDO" and the drive-relative "C:FIDO" both start in the mapped
    // directory.
    std::string_view rest = dos_path.substr(2);
    while (!rest.empty() && IsSeparator(rest[0])) rest.remove_prefix(1);
    return Join(mapped, rest);
  }
  // A path starting with a separator is returned as written, with no drive mapping or base
  // directory applied.
  if (IsSeparator(dos_path[0]) || base_dir_.empty()) return std::string(dos_path);
  return Join(base_dir_, dos_path);
}

std::size_t LastComponentAt(std::string_view path) {
  const std::size_t sep = path.find_last_of("\\/");
  if (sep != std::string_view::npos) return sep + 1;
  // For "C:name" the last component starts at index 2.
  return HasDrive(path) ? 2 : 0;
}

}  // namespace platform
