// The directories of a BinkleyTerm-style outbound for the passes that read
// what lies beside the queue (the mailer's flags, the lint): the root's
// zone directories, siblings "<root>.EXT" that look like zone directories
// but that no mailer uses, and the point directories in both. Also the
// age of a listed file in seconds, from local clock readings.
#ifndef TALLY_OUTBOUND_BSO_DIRS_H_
#define TALLY_OUTBOUND_BSO_DIRS_H_

#include <cstdint>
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

// The directories of the outbound rooted at `root` (zone `default_zone`),
// the root first, each zone directory followed by its point directories.
// A directory reached before (its DirIdKey in `seen`) is left out. A
// directory that cannot be listed adds nothing: these passes only advise.
std::vector<BsoDir> ListBsoDirs(platform::Env& env, std::string_view root, std::uint16_t default_zone,
                                ScannedDirs& seen);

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
