// The directories of a BinkleyTerm-style outbound for the passes that read
// what lies beside the queue (the mailer's flags, the lint): the root's
// zone directories, siblings "<root>.EXT" that look like zone directories
// but that no mailer uses, and the point directories in both; their
// listings, which those passes and the orphan search share; a table of
// names for the bundles they match. Also the age of a listed file in
// seconds, from local clock readings.
#ifndef TALLY_OUTBOUND_BSO_DIRS_H_
#define TALLY_OUTBOUND_BSO_DIRS_H_

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fido/address.h"
#include "outbound/bso_scan.h"
#include "platform/env.h"

namespace outbound {

struct BsoDir {
  std::string path;  // ends with a separator
  std::uint16_t zone = 0;
  // False for a sibling "<root>.EXT" whose extension is a hex number but
  // not the three digits of a zone other than 0 and the root's own: a
  // mailer never looks there.
  bool zone_used = true;
  std::optional<fido::FidoAddress> node;  // of a point directory "NNNNnnnn.PNT"
};

// A BinkleyTerm-style root and the zone it holds.
struct BsoRoot {
  std::string path;
  std::uint16_t zone = 0;
};

// The directories of the outbound rooted at `root` (zone `default_zone`),
// the root first, each zone directory followed by its point directories.
// A directory reached before (its DirIdKey in `seen`) is left out. A
// directory that cannot be listed adds nothing: these passes only advise.
std::vector<BsoDir> ListBsoDirs(platform::Env& env, std::string_view root, std::uint16_t default_zone,
                                ScannedDirs& seen);

// The directories that the passes beside the queue read (the mailer's
// flags, the lint, the orphan search), each listed once for all of them,
// by name only: a pass looks up (Env::FindFile) or opens only the files
// whose size, time or contents it needs.
class QueueListings {
 public:
  // The directories of `roots` (ListBsoDirs, each once); none are listed
  // yet.
  QueueListings(platform::Env& env, const std::vector<BsoRoot>& roots);

  const std::vector<BsoDir>& bso_dirs() const { return bso_dirs_; }
  // The DirIdKeys of bso_dirs().
  const ScannedDirs& bso_keys() const { return bso_keys_; }

  // The files of directory `dir` (ends with a separator; DirIdKey `key`)
  // in the host's order, every kind (hidden and system ones too, no
  // directories), listed on first use: a spelling that leads to a
  // directory listed before gets that listing. An entry whose size and
  // time the listing did not tell has `described` false. Empty when the
  // directory cannot be listed.
  const std::vector<platform::DirEntry>& Entries(const std::string& dir, const std::string& key) {
    return List(dir, key).files;
  }
  const std::vector<platform::DirEntry>& Entries(const std::string& dir) { return Entries(dir, DirIdKey(env_, dir)); }

 private:
  // One listing: the files, and apart from them the directories (for the
  // point directories of a zone directory).
  struct Listed {
    std::vector<platform::DirEntry> files;
    std::vector<platform::DirEntry> dirs;
  };
  const Listed& List(const std::string& dir, const std::string& key);

  platform::Env& env_;
  std::vector<BsoDir> bso_dirs_;
  ScannedDirs bso_keys_;
  std::map<std::string, Listed> listed_;
};

// Names with a number each, looked up by exact name or, when made so,
// without regard to ASCII letter case: one flat table, no allocation per
// name, for the tens of thousands of bundles of an outbound. The names are
// views: what they point to must outlive the table.
class NameTable {
 public:
  explicit NameTable(bool ignore_case, std::size_t expected = 0);
  // The first number given for a name stays.
  void Add(std::string_view name, std::uint64_t value);
  // The number of `name`; null when it is not in the table.
  const std::uint64_t* Find(std::string_view name) const;

 private:
  // The first 16 bytes of a name in two words (upper-cased when the
  // table ignores case, zeros past its end) and its length: most names
  // are compared and hashed by these alone.
  struct Key {
    std::uint64_t head = 0;
    std::uint64_t tail = 0;
    std::size_t size = 0;
  };
  struct Slot {
    const char* data = nullptr;  // null: free
    Key key;
    std::uint64_t value = 0;
  };
  Key KeyOf(std::string_view name) const;
  static std::size_t Hash(const Key& key);
  bool Same(const Slot& slot, const Key& key, std::string_view name) const;
  void Grow();

  bool ignore_case_;
  std::size_t used_ = 0;
  std::vector<Slot> slots_;  // a power of two, at most half used
};

// `entry` of directory `dir` with its size and time: as listed when the
// listing told them, else looked up. False when the lookup fails (the
// file went away since the listing).
bool Described(platform::Env& env, const std::string& dir, const platform::DirEntry& entry, platform::DirEntry* out);

// Splits "NNNNnnnn.EXT" into its eight hex digits and its extension.
bool SplitHexFileName(std::string_view name, std::uint32_t* number, std::string_view* ext);

// The first `limit` bytes of `path` (all of a shorter file); false when
// it cannot be opened or read.
bool ReadFileHead(platform::Env& env, const std::string& path, std::size_t limit, std::string* text);

// Seconds since 1970-01-01 of the local clock reading `t`, as if it were UTC.
std::int64_t LocalClockSeconds(const platform::LocalTime& t);
// The clock reading of LocalClockSeconds' `seconds` (hundredths 0).
platform::LocalTime LocalTimeOfSeconds(std::int64_t seconds);

// Seconds from `then` to `now`; 0 when `then` is later.
std::int64_t AgeSeconds(const platform::LocalTime& then, const platform::LocalTime& now);

}  // namespace outbound

#endif  // TALLY_OUTBOUND_BSO_DIRS_H_
