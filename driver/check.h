// The monitoring check (--check): one line in the convention of monitoring
// plugins, a status word, what is wrong, and performance data after "|",
// with the exit status 0 OK, 1 WARNING, 2 CRITICAL, 3 UNKNOWN.
#ifndef TALLY_DRIVER_CHECK_H_
#define TALLY_DRIVER_CHECK_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "report/link_age.h"

namespace driver {

inline constexpr int kCheckOk = 0;
inline constexpr int kCheckWarning = 1;
inline constexpr int kCheckCritical = 2;
inline constexpr int kCheckUnknown = 3;

// What a finished run found.
struct CheckFigures {
  std::vector<report::StaleLink> stale;  // the oldest first
  std::size_t orphan_bundles = 0;
  std::size_t missing_attachments = 0;
  std::size_t unreadable_messages = 0;  // unreadable or truncated: their links are missing from the counts
  // Links with a busy flag older than BusyStaleHours with the oldest
  // flag's age in hours, and links whose hold time has passed while the
  // flag stays, in address order.
  std::vector<std::pair<std::string, std::int64_t>> stale_busy;
  std::vector<std::string> expired_holds;
  std::size_t lint = 0;  // outbound lint findings other than orphan bundles (counted above)
  std::int64_t total = 0;  // bytes waiting
  std::size_t links = 0;
  int oldest_days = 0;     // age of the oldest counted item of any link
  int alert_days = 14;
  // Links whose total went up in each of the last GrowingRuns runs that
  // the history kept, in address order.
  std::vector<std::string> growing;
  int growing_runs = 0;
};

// WARNING for stale links, growing links, orphan bundles, missing
// attachments, unreadable messages, stale busy flags, expired holds or lint
// findings; CRITICAL when a link is at least twice
// its threshold old (its own, else alert_days); else OK.
int CheckStatus(const CheckFigures& figures);

// "TALLY WARNING - 2 stale links (2:5020/2 40d not collecting, 1:125/111
// 21d not delivered), 1 orphan bundle | total=21426B links=6 oldest=40d".
// At most five stale links are named.
std::string CheckLine(const CheckFigures& figures);

// The line of a run that could not finish: "TALLY UNKNOWN - <message>".
std::string UnknownLine(std::string_view message);

}  // namespace driver

#endif  // TALLY_DRIVER_CHECK_H_
