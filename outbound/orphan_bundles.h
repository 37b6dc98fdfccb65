// Bundles that will never leave: ArcMail-named files in a directory that
// sent files come from, which no waiting message, flow file or
// "TOBESENT.$$$" line names. In an ArcMail-attach outbound these are
// bundles whose message was lost.
#ifndef TALLY_OUTBOUND_ORPHAN_BUNDLES_H_
#define TALLY_OUTBOUND_ORPHAN_BUNDLES_H_

#include <string_view>

#include "outbound/bso_dirs.h"
#include "results/health.h"
#include "platform/env.h"

namespace outbound {

// Lists every directory that a counted file came from once (names only; a
// directory that two spellings lead to counts once; health.named_dirs as
// HealthRecorder fills it) and adds its ArcMail-named files that nothing
// named to health.orphan_bundles, sorted by path. A directory that cannot be listed any more is passed over: the
// search only advises.
void FindOrphanBundles(platform::Env& env, results::Health& health);
// The same with the listings of `listings`, which the other passes beside
// the queue read too.
void FindOrphanBundles(platform::Env& env, results::Health& health, QueueListings& listings);

}  // namespace outbound

#endif  // TALLY_OUTBOUND_ORPHAN_BUNDLES_H_
