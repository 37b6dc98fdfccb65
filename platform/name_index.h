// The names of host directories, read once and matched without regard to
// ASCII letter case. A name is tried as written first; when that does not
// exist it is matched against the directory's entries, first match (in the
// host's order) counting. Directory contents read for this are cached for
// the run; creating or removing a file drops its directory's entry or adds
// the name. Once the cached names of a directory have matched a name that
// the host did not hold as written (or served a listing), they alone
// answer: a name that they lack is absent, without asking the host again.
// Failures keep the system's reason: a directory that cannot be read is
// kError with its host path, never an empty directory; only a name that is
// not there is "not found".
#ifndef TALLY_PLATFORM_NAME_INDEX_H_
#define TALLY_PLATFORM_NAME_INDEX_H_

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/env.h"
#include "platform/host_fs.h"

namespace platform {

// The names of one host directory as read once, in the host's order, kept
// compact (one block of text and arrays of numbers: a hash table for
// names, a sorted index for the fixed starts of patterns, each made on
// first use), so that a directory of 100,000 files costs about 26 bytes a
// name.
class DirNames {
 public:
  DirNames() = default;
  explicit DirNames(const std::vector<std::string>& names);

  // Appends `name`, known to be a regular file or not. A name table made
  // already takes it in while it has room; the sorted index is made anew
  // on its next use.
  void Add(std::string_view name, bool regular_file = false);
  // True when the i-th name was listed as a regular file.
  bool IsRegularFile(std::size_t i) const { return regular_[i] != 0; }

  std::size_t size() const { return at_.size(); }
  // The i-th name in the host's order.
  std::string_view Name(std::size_t i) const {
    const std::size_t end = i + 1 < at_.size() ? at_[i + 1] - 1 : blob_.size() - 1;
    return std::string_view(blob_).substr(at_[i], end - at_[i]);
  }
  // The index of `name` as written if the directory holds it, else of the
  // first name (host order) equal to it without regard to case; -1 when
  // there is none.
  std::int64_t Find(std::string_view name) const;
  // Indices, ascending, of the names that may match the DOS `pattern`: all
  // of them when it begins with a wildcard, else those that begin with its
  // text before the first wildcard (any letter case).
  void Candidates(std::string_view pattern, std::vector<std::uint32_t>* out) const;

 private:
  // Orders `sorted_` by lower-cased name, then host order, on first use.
  void Sort() const;
  // Fills `table_` (open addressing, index + 1 per slot, 0 for empty) on
  // first use.
  void Hash() const;
  // Puts the i-th name into `table_`, which has room.
  void Insert(std::size_t i) const;
  // The range of `sorted_` whose names, cut to key.size() characters when
  // `prefix`, equal `key` without regard to case.
  std::pair<std::size_t, std::size_t> Range(std::string_view key, bool prefix) const;

  std::string blob_;  // every name followed by a NUL
  std::vector<std::uint32_t> at_;
  std::vector<std::uint8_t> regular_;
  mutable std::vector<std::uint32_t> sorted_;
  mutable std::vector<std::uint32_t> table_;
};

// The cached names of the host directories that a run has needed, keyed
// by host path.
class NameIndex {
 public:
  // `fs` answers the questions about the host (outlives this).
  explicit NameIndex(HostFs& fs);
  ~NameIndex();
  NameIndex(const NameIndex&) = delete;
  NameIndex& operator=(const NameIndex&) = delete;

  // Finds `name` in host directory `dir`: as written, else without regard
  // to case, and gives the host name. kFileNotFound when it is not there;
  // kError when the name cannot be looked up or the directory cannot be
  // read (a failed read is remembered like a listing until Forget).
  // `absent_as_written`: the caller has just found that `name` as written
  // does not exist, so it is not asked again.
  Status FindEntry(const std::string& dir, std::string_view name, std::string* found,
                   bool absent_as_written = false);

  // True when the entries of `host_dir` have been read into the cache.
  bool IsCached(const std::string& host_dir) const { return entries_.count(host_dir) != 0; }
  // True when the cached entries of `host_dir` answer every lookup there,
  // absent names included, so that trying a name as written first would
  // only cost a system call.
  bool IsTrusted(const std::string& host_dir) const;

  // The cached names of `host_dir`, read now when they are not cached yet.
  // kError (with the reason) when the directory cannot be read. The names
  // stay valid for the holder after Forget.
  Status Names(const std::string& host_dir, std::shared_ptr<const DirNames>* names);

  // Notes a listing of `host_dir` by a pattern; true when one was noted
  // before in this run (a directory listed twice is worth caching).
  bool NoteListed(const std::string& host_dir) { return !listed_.insert(std::hash<std::string>()(host_dir)).second; }
  // True when a listing of `host_dir` by a pattern was noted in this run.
  bool WasListed(const std::string& host_dir) const {
    return listed_.count(std::hash<std::string>()(host_dir)) != 0;
  }

  // Drops what is cached about the entries of `host_dir`.
  void Forget(const std::string& host_dir);
  // Tells the cache that the regular file `host_path` was just created under that
  // name: cached names of its directory gain it, so that the cache keeps
  // showing what tally did without reading the directory again. (A holder
  // of the names from before keeps them as they were.)
  void NoteCreated(const std::string& host_path);

 private:
  struct DirCache;
  DirCache& CacheFor(const std::string& dir);
  // The cache of `dir`, or null when its names have not been read.
  DirCache* Cached(const std::string& dir);

  // Whether `path` exists: kOk, kFileNotFound, or the failure to ask.
  Status Exists(const std::string& path);

  HostFs& fs_;
  // The names of each directory that needed a case-insensitive match or
  // was listed more than once.
  std::unordered_map<std::string, std::unique_ptr<DirCache>> entries_;
  // The directories last looked up, so that the lookups of a few
  // directories in turn (the lines of a flow file name bundles in the
  // outbound and files elsewhere) skip the map. A null cache: free.
  struct Recent {
    std::string dir;
    DirCache* cache = nullptr;
  };
  mutable std::array<Recent, 2> recent_;
  mutable std::size_t next_recent_ = 0;
  // The cache of `dir` from recent_ or the map (remembered in recent_),
  // or null.
  DirCache* Lookup(const std::string& dir) const;
  // Remembers `cache` as that of `dir` in recent_.
  void Remember(const std::string& dir, DirCache* cache) const;
  // Directories listed by a pattern in this run, by the hash of their
  // path: a hub lists thousands of box directories once each. (Two paths
  // of one hash only make the second one's listing read from the cache.)
  std::unordered_set<std::size_t> listed_;
  std::string join_;  // a joined path, kept for its buffer
};

}  // namespace platform

#endif  // TALLY_PLATFORM_NAME_INDEX_H_
