// Reads the mailer's flags that lie beside a BinkleyTerm-style queue, as
// binkd and BinkleyTerm-style mailers write them, without changing any:
//   NNNNnnnn.bsy, .csy  a session or call in progress (empty; its age is
//                       that of its last write)
//   NNNNnnnn.hld        binkd: no call before this time, a decimal number
//                       of seconds since 1970-01-01 UTC
//   NNNNnnnn.try        binkd: good sessions (16 bits), failed sessions
//                       (16 bits), both little-endian, a length byte and
//                       the last session's error text
// in zone directories, and "0000pppp.EXT" in point directories.
#ifndef TALLY_OUTBOUND_MAILER_STATE_H_
#define TALLY_OUTBOUND_MAILER_STATE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "outbound/bso_dirs.h"
#include "platform/env.h"
#include "results/mailer_state.h"

namespace outbound {

// The time in a ".hld" file: leading blanks, an optional sign and decimal
// digits, read as binkd reads it (what follows is ignored). Empty when
// there is no number or it does not fit.
std::optional<std::int64_t> ParseHoldFile(std::string_view text);

// A ".try" file. Fewer than four bytes read as no sessions, as binkd reads
// them. The error text is every byte after the length byte (binkd writes
// the whole text but keeps only the low eight bits of its length), control
// characters made "?".
results::TryRecord ParseTryFile(std::string_view bytes);

// The flags of every root's zone and point directories (not the siblings
// that no mailer uses), per link in address order. A busy flag is stale
// when it is more than `busy_stale_hours` hours old at `now`; a hold has
// expired when its time is not later than `now`. Directories or flags
// that cannot be read are passed over: this only advises.
results::MailerState ReadMailerState(platform::Env& env, const std::vector<BsoRoot>& roots, int busy_stale_hours);
// The same from the directories and listings of `listings`, which the lint
// and the orphan search read too.
results::MailerState ReadMailerState(platform::Env& env, QueueListings& listings, int busy_stale_hours);

}  // namespace outbound

#endif  // TALLY_OUTBOUND_MAILER_STATE_H_
