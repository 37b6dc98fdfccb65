// Maps the DOS-style paths of the control files onto a POSIX host:
//   1. "\" becomes "/".
//   2. A drive letter "X:" becomes the directory mapped for it (the DriveX
//      key of tally.ctl); an unmapped drive does not exist, and its first
//      use writes one notice naming the missing key.
//   3. Each component is found in its directory through the name index
//      (name_index.h): as written, else without regard to ASCII letter
//      case.
// A relative path is taken relative to the base directory. Failures keep
// the system's reason: a directory that cannot be read is kError with its
// host path; only a name that is not there (or a component that is a
// file) is "not found".
#ifndef TALLY_PLATFORM_HOST_PATH_H_
#define TALLY_PLATFORM_HOST_PATH_H_

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/env.h"
#include "platform/host_fs.h"
#include "platform/name_index.h"

namespace platform {

class HostPaths {
 public:
  using Notice = std::function<void(std::string_view)>;

  // `base_dir` is the host directory that relative paths start from;
  // `notice` receives the console line about an unmapped drive; `fs`
  // answers the questions about the host (outlives this).
  HostPaths(std::string base_dir, Notice notice, HostFs& fs = HostFileSystem());
  ~HostPaths();

  // Paths on drive `letter` live under `host_dir` (relative to the base
  // directory unless it starts with "/").
  void MapDrive(char letter, std::string host_dir);
  // True when drive `letter` (either case) has been mapped.
  bool IsMapped(char letter) const;

  // Splits `dos_path` into its directory and last component and resolves
  // the directory: *host_dir is the existing host directory (no trailing
  // "/"), *last the last component as written. kPathNotFound when a
  // directory on the way does not exist (or is a file); kError when one
  // cannot be looked up.
  Status ResolveDir(std::string_view dos_path, std::string* host_dir, std::string* last);
  // The same without copying the directory: *host_dir points at the
  // resolved directory kept here, valid until the next MapDrive.
  Status ResolveDirRef(std::string_view dos_path, const std::string** host_dir, std::string* last);

  // Resolves a whole path: *host_path is the existing entry (matched in any
  // letter case) or, when none exists, the path with its last component as
  // written. *exists tells which. Fails as ResolveDir does, and with kError
  // when the directory must be read to match the name and cannot be.
  Status ResolveFile(std::string_view dos_path, std::string* host_path, bool* exists);

  // The cached names of the host directories, which the lookups above
  // use and fill.
  NameIndex& names() { return names_; }
  const NameIndex& names() const { return names_; }

 private:
  std::string base_dir_;
  Notice notice_;
  HostFs& fs_;
  std::array<std::string, 26> drives_;
  std::array<bool, 26> noticed_{};
  NameIndex names_;
  // Directories already resolved, keyed by the path's text up to its last
  // separator as the caller wrote it, so that the files of one directory
  // named one after another (the lines of a flow file) skip the mapping;
  // those of paths without a separator ("C:NAME", "NAME") by the mapped
  // root, a NUL and the directory part (no text holds a NUL).
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
  };
  std::unordered_map<std::string, std::string, TextHash, std::equal_to<>> resolved_dirs_;
  // The entries of resolved_dirs_ found last (dir null: none yet).
  struct RecentDir {
    std::string text;
    const std::string* dir = nullptr;
  };
  std::array<RecentDir, 4> recent_dirs_;
  std::size_t next_recent_ = 0;
};

}  // namespace platform

#endif  // TALLY_PLATFORM_HOST_PATH_H_
