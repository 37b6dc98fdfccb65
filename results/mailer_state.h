// The mailer's own state beside a BinkleyTerm-style queue, per link: busy
// flags ("NNNNnnnn.bsy" while a session runs, ".csy" while a call is
// made), the time a link is held until (".hld", binkd) and the count of
// good and failed sessions with the last error (".try", binkd). Read only;
// the mailer owns these files.
#ifndef TALLY_RESULTS_MAILER_STATE_H_
#define TALLY_RESULTS_MAILER_STATE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fido/address.h"
#include "platform/env.h"

namespace results {

// One busy flag of a link.
struct BusyFlag {
  std::string kind;  // "bsy" or "csy", as the mailer names the flag
  std::string path;  // the flag as found: its directory, then the name as the host stores it
  platform::LocalTime written;
  std::int64_t age_seconds = 0;  // since its last write; 0 for a flag written after now
  bool stale = false;            // older than the busy flags' limit: its mailer is gone
};

// binkd's ".try" record: sessions since the count was reset.
struct TryRecord {
  int good = 0;
  int failed = 0;
  std::string last_error;  // the text of the last session's end; may be empty
};

struct LinkMailerState {
  fido::FidoAddress link;
  std::vector<BusyFlag> busy;
  // From ".hld": the time in seconds since 1970-01-01 UTC that no call is
  // made before, and the same as a local time.
  std::optional<std::int64_t> hold_until;
  platform::LocalTime hold_until_local;
  bool hold_expired = false;  // that time has passed, yet the flag is still there
  std::optional<TryRecord> tries;

  bool HasStaleBusy() const {
    for (const BusyFlag& flag : busy) {
      if (flag.stale) return true;
    }
    return false;
  }
};

struct MailerState {
  int busy_stale_hours = 12;          // the limit the flags were judged by
  std::vector<LinkMailerState> links;  // in address order, only links with some state
};

}  // namespace results

#endif  // TALLY_RESULTS_MAILER_STATE_H_
