#include "history/trend.h"

namespace history {

TrendStep NextTrend(std::int64_t total, std::int64_t run_id, std::int64_t time,
                    const std::optional<LinkState>& state, const std::optional<PreviousRun>& previous,
                    std::optional<std::int64_t> week_total) {
  // Whether the kept state describes the previous run: otherwise the link
  // was not listed then, so nothing waited for it.
  const bool listed_before = previous && state && state->last_run == previous->id;
  const std::int64_t previous_total = listed_before ? state->last_total : 0;

  TrendStep step;
  LinkTrend& t = step.trend;
  t.total = total;
  if (previous) t.change_since_previous = total - previous_total;
  if (week_total) t.change_since_week = total - *week_total;
  if (previous && total > previous_total) t.growing_runs = (listed_before ? state->growing_runs : 0) + 1;

  if (total > 0) {
    // The series goes on when mail waited at the previous run too.
    t.waiting_since = previous_total > 0 ? state->waiting_since : time;
    if (!t.waiting_since) t.waiting_since = time;
  }
  if (total == 0) {
    t.last_empty = time;
  } else if (previous && previous_total == 0) {
    t.last_empty = previous->time;
  } else if (state) {
    t.last_empty = state->last_empty;
  }

  step.state.last_run = run_id;
  step.state.last_total = total;
  step.state.growing_runs = t.growing_runs;
  step.state.waiting_since = t.waiting_since;
  step.state.last_empty = t.last_empty;
  return step;
}

}  // namespace history
