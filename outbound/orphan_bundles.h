// Bundles that will never leave: ArcMail-named files in a directory that
// sent files come from, which no waiting message, flow file or
// "TOBESENT.$$$" line names. In an ArcMail-attach outbound these are
// bundles whose message was lost.
#ifndef TALLY_OUTBOUND_ORPHAN_BUNDLES_H_
#define TALLY_OUTBOUND_ORPHAN_BUNDLES_H_

#include <string_view>

#include "results/health.h"
#include "platform/env.h"

namespace outbound {

// Notes that a waiting item named `path` (as it wrote it) and that the host
// stores that file as `found_name`. `counted`: the file's bytes went into a
// link's totals, which makes its directory one to search. A path whose
// last part differs from the stored name in letter case alone (and that
// is not on a drive letter) goes into health.case_only_names too.
void NoteNamedFile(results::Health& health, std::string_view path, std::string_view found_name, bool counted);

// Lists the bundles of every directory that a counted file came from
// (names only; a directory that two spellings lead to counts once) and adds its
// ArcMail-named files that nothing named to health.orphan_bundles, sorted
// by path. A directory that cannot be listed any more is passed over: the
// search only advises.
void FindOrphanBundles(platform::Env& env, results::Health& health);

}  // namespace outbound

#endif  // TALLY_OUTBOUND_ORPHAN_BUNDLES_H_
