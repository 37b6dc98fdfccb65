// The questions that the host path mapping asks of the host's file system:
// what stands at a host path, and which names a host directory holds.
// Answers keep the system's reason for a failure; every message reads
// "<host path>: <reason>", for example "/home/fido/netmail: Permission
// denied".
#ifndef TALLY_PLATFORM_HOST_FS_H_
#define TALLY_PLATFORM_HOST_FS_H_

#include <functional>
#include <string>
#include <string_view>

#include "platform/env.h"

namespace platform {

enum class HostKind { kFile, kDirectory, kOther };

class HostFs {
 public:
  virtual ~HostFs() = default;

  // What stands at `path`, symbolic links followed. kFileNotFound when
  // nothing does, kPathNotFound when a component on the way is no
  // directory, kError for any other failure (no search permission, a loop
  // of links).
  virtual Status Stat(const std::string& path, HostKind* kind) = 0;

  // Hands the names in directory `dir` to `add`, "." and ".." left out,
  // in the host's order, each with whether the directory itself says it
  // is a regular file (false: something else, or not said). Fails as Stat
  // does; a directory that cannot be read is kError, never an empty list
  // (`add` may have had some names before a read failed).
  using NameSink = std::function<void(std::string_view name, bool regular_file)>;
  virtual Status ListNames(const std::string& dir, const NameSink& add) = 0;
};

// The file system of this host.
HostFs& HostFileSystem();

// The Status of system error number `err` for `host_path`: ENOENT is
// kFileNotFound, ENOTDIR kPathNotFound, EEXIST kExists, anything else
// kError.
Status ErrnoStatus(const std::string& host_path, int err);

// "<host path>: <reason>" with the system's text for "no such file".
Status NotFoundStatus(Code code, const std::string& host_path);

}  // namespace platform

#endif  // TALLY_PLATFORM_HOST_FS_H_
