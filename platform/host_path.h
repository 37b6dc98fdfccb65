// Maps the DOS-style paths of the control files onto a POSIX host:
//   1. "\" becomes "/".
//   2. A drive letter "X:" becomes the directory mapped for it (the DriveX
//      key of tally.ctl); an unmapped drive does not exist, and its first
//      use writes one notice naming the missing key.
//   3. Each component is tried as written; when that does not exist it is
//      matched without regard to ASCII letter case against the directory's
//      entries, first match counting. Directory contents read for this are
//      cached for the run; creating or removing a file drops its
//      directory's entry.
// A relative path is taken relative to the base directory. Failures keep
// the system's reason: a directory that cannot be read is kError with its
// host path, never an empty directory; only a name that is not there (or a
// component that is a file) is "not found".
#ifndef TALLY_PLATFORM_HOST_PATH_H_
#define TALLY_PLATFORM_HOST_PATH_H_

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/env.h"
#include "platform/host_fs.h"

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

  // Splits `dos_path` into its directory and last component and resolves
  // the directory: *host_dir is the existing host directory (no trailing
  // "/"), *last the last component as written. kPathNotFound when a
  // directory on the way does not exist (or is a file); kError when one
  // cannot be looked up.
  Status ResolveDir(std::string_view dos_path, std::string* host_dir, std::string* last);

  // Resolves a whole path: *host_path is the existing entry (matched in any
  // letter case) or, when none exists, the path with its last component as
  // written. *exists tells which. Fails as ResolveDir does, and with kError
  // when the directory must be read to match the name and cannot be.
  Status ResolveFile(std::string_view dos_path, std::string* host_path, bool* exists);

  // Finds `name` in host directory `dir`: as written, else without regard
  // to case, and gives the host name. kFileNotFound when it is not there;
  // kError when the name cannot be looked up or the directory cannot be
  // read (a failed read is remembered like a listing until Forget).
  Status FindEntry(const std::string& dir, std::string_view name, std::string* found);

  // True when the entries of `host_dir` have been read into the cache.
  bool IsCached(const std::string& host_dir) const { return entries_.count(host_dir) != 0; }

  // Drops what is cached about the entries of `host_dir`.
  void Forget(const std::string& host_dir);

 private:
  struct DirCache;
  DirCache& CacheFor(const std::string& dir);

  // Whether `path` exists: kOk, kFileNotFound, or the failure to ask.
  Status Exists(const std::string& path);

  std::string base_dir_;
  Notice notice_;
  HostFs& fs_;
  std::array<std::string, 26> drives_;
  std::array<bool, 26> noticed_{};
  // Lower-cased names of each directory that needed a case-insensitive
  // match, mapped to the first matching host name.
  std::unordered_map<std::string, std::unique_ptr<DirCache>> entries_;
  // Directory paths already resolved, keyed by the mapped path as written.
  std::unordered_map<std::string, std::string> resolved_dirs_;
};

}  // namespace platform

#endif  // TALLY_PLATFORM_HOST_PATH_H_
