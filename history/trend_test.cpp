#include "history/trend.h"

#include <gtest/gtest.h>

namespace history {
namespace {

using Opt = std::optional<std::int64_t>;

// One step of a link's series: what was kept, what the run saw, what must
// come out.
TEST(NextTrendTest, Steps) {
  const PreviousRun prev{7, 7000};
  const LinkState waiting{7, 100, 2, 5000, 4000};     // listed at the previous run, mail waiting
  const LinkState stale{5, 100, 2, 5000, 4000};       // last listed before the previous run
  const LinkState emptied{7, 0, 0, std::nullopt, 7000};  // listed empty at the previous run
  struct Case {
    const char* what;
    std::int64_t total;
    std::optional<LinkState> state;
    std::optional<PreviousRun> previous;
    Opt week_total;
    Opt change;
    Opt week_change;
    int growing;
    Opt waiting_since;
    Opt last_empty;
  } cases[] = {
      {"first run, mail waiting", 50, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0,
       8000, std::nullopt},
      {"first run, empty", 0, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0,
       std::nullopt, 8000},
      {"new link", 50, std::nullopt, prev, 0, 50, 50, 1, 8000, 7000},
      {"grows on", 150, waiting, prev, 20, 50, 130, 3, 5000, 4000},
      {"stays level", 100, waiting, prev, std::nullopt, 0, std::nullopt, 0, 5000, 4000},
      {"shrinks but waits", 10, waiting, prev, 300, -90, -290, 0, 5000, 4000},
      {"empties", 0, waiting, prev, 100, -100, -100, 0, std::nullopt, 8000},
      {"back after a run not listed", 30, stale, prev, std::nullopt, 30, std::nullopt, 1, 8000, 7000},
      {"back after a run listed empty", 30, emptied, prev, std::nullopt, 30, std::nullopt, 1, 8000, 7000},
  };
  for (const Case& c : cases) {
    const TrendStep step = NextTrend(c.total, 8, 8000, c.state, c.previous, c.week_total);
    SCOPED_TRACE(c.what);
    EXPECT_EQ(step.trend.total, c.total);
    EXPECT_EQ(step.trend.change_since_previous, c.change);
    EXPECT_EQ(step.trend.change_since_week, c.week_change);
    EXPECT_EQ(step.trend.growing_runs, c.growing);
    EXPECT_EQ(step.trend.waiting_since, c.waiting_since);
    EXPECT_EQ(step.trend.last_empty, c.last_empty);
    EXPECT_EQ(step.state.last_run, 8);
    EXPECT_EQ(step.state.last_total, c.total);
    EXPECT_EQ(step.state.growing_runs, c.growing);
    EXPECT_EQ(step.state.waiting_since, c.waiting_since);
    EXPECT_EQ(step.state.last_empty, c.last_empty);
  }
}

}  // namespace
}  // namespace history
