// One step of a link's trend: from what the history kept about the link
// after its last listed run, and the link's total now, the figures of this
// run and what to keep for the next. The history stores the kept state per
// link, so that a run reads one row per link instead of the link's whole
// series.
#ifndef TALLY_HISTORY_TREND_H_
#define TALLY_HISTORY_TREND_H_

#include <cstdint>
#include <optional>

#include "history/history.h"

namespace history {

// What the history keeps per link between runs.
struct LinkState {
  std::int64_t last_run = 0;  // id of the latest run that listed the link
  std::int64_t last_total = 0;
  int growing_runs = 0;
  std::optional<std::int64_t> waiting_since;
  std::optional<std::int64_t> last_empty;
};

// The run recorded before this one.
struct PreviousRun {
  std::int64_t id = 0;
  std::int64_t time = 0;
};

struct TrendStep {
  LinkTrend trend;
  LinkState state;  // to keep, with last_run = run_id
};

// The step for a link with `total` bytes waiting at run `run_id` of time
// `time`. `state` is none for a link the history does not know; `previous`
// is none at the first run; `week_total` is the link's total at the run a
// week back (none without such a run). A link that the previous run did
// not list had nothing waiting then.
TrendStep NextTrend(std::int64_t total, std::int64_t run_id, std::int64_t time,
                    const std::optional<LinkState>& state, const std::optional<PreviousRun>& previous,
                    std::optional<std::int64_t> week_total);

}  // namespace history

#endif  // TALLY_HISTORY_TREND_H_
