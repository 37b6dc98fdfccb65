// Maps the DOS-style paths of the control files onto a Windows host, where
// they are used as written: "\" and "/" both separate, letter case is the
// file system's business, and a drive letter names the real drive unless a
// DriveX key maps it to a directory (a mailer tree that was moved, the
// example node). A relative path starts from the base directory. The
// mapping is text only; it is built on every host so that its rules are
// tested everywhere.
#ifndef TALLY_PLATFORM_PATH_WINDOWS_H_
#define TALLY_PLATFORM_PATH_WINDOWS_H_

#include <array>
#include <string>
#include <string_view>

namespace platform {

class WindowsPaths {
 public:
  // `base_dir` is the directory that relative paths start from; empty or
  // ".": the current directory of the process.
  explicit WindowsPaths(std::string base_dir);

  // Paths on drive `letter` live under `host_dir` (relative to the base
  // directory unless it is absolute).
  void MapDrive(char letter, std::string host_dir);

  // The host path of `dos_path`; empty for an empty path.
  std::string Map(std::string_view dos_path) const;

  // True when `path` names its own start: a drive ("C:"), a root ("\",
  // "C:\") or a UNC share ("\\server").
  static bool IsAbsolute(std::string_view path);

 private:
  std::string base_dir_;
  std::array<std::string, 26> drives_;
};

// The position just past the last separator of host path `path` (after
// "X:" when there is none): where its last component starts.
std::size_t LastComponentAt(std::string_view path);

}  // namespace platform

#endif  // TALLY_PLATFORM_PATH_WINDOWS_H_
