// The BinkleyTerm-style outbound: a root directory for the default zone,
// sibling directories "<root>.ZZZ" (three hex digits) for other zones,
// files "NNNNnnnn.EXT" (net and node in hex) of each node, and point
// directories "NNNNnnnn.PNT" holding "0000pppp.EXT" files of its points.
#ifndef TALLY_OUTBOUND_BSO_SCAN_H_
#define TALLY_OUTBOUND_BSO_SCAN_H_

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "results/health.h"
#include "results/link_table.h"
#include "platform/env.h"

namespace outbound {

// Directories scanned so far in a run, by DirIdKey, so that a zone
// directory that two roots lead to is counted once.
using ScannedDirs = std::set<std::string>;

// The key of directory `dir` in ScannedDirs: upper case, "\" separators.
std::string DirKey(std::string_view dir);

// The key of directory `dir` by what it is (Env::DirectoryId), so that two
// spellings of one directory, or a symbolic link to it, give one key; the
// text key (DirKey) when the directory cannot be looked up.
std::string DirIdKey(platform::Env& env, std::string_view dir);

// Adds every packet, flow file (with the files it names) and request of
// the outbound rooted at `root` to `table`; the root holds zone
// `default_zone`. Names are matched without regard to letter case. Ends
// the run with "Error scanning <dir>." when the root cannot be listed
// (a root that is not there included) and as AccountOutFile does, into
// whose `health` the files that flow files name go.
void ScanBsoRoot(platform::Env& env, std::string_view root, std::uint16_t default_zone, results::LinkTable& table,
                 ScannedDirs& scanned, results::HealthSink& health);

}  // namespace outbound

#endif  // TALLY_OUTBOUND_BSO_SCAN_H_
