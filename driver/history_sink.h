// The history of runs as an output: once the summary and the top and low
// ten are written and posted, the run's figures go into the history
// database that History (or --history) names, and the trends it gives
// back go to the verbose lines, the ages report and the JSON report. A history that cannot be written costs the
// run nothing: one line on standard error, and the run ends as it would.
// Also `tally history [LINK]`, which prints what the history holds.
#ifndef TALLY_DRIVER_HISTORY_SINK_H_
#define TALLY_DRIVER_HISTORY_SINK_H_

#include <memory>
#include <string>
#include <vector>

#include "driver/outputs.h"
#include "history/history.h"
#include "platform/env.h"
#include "results/results.h"

namespace driver {

// Seconds since 1970 UTC of the local time `t` on the host's clock.
std::int64_t UtcSeconds(platform::Env& env, const platform::LocalTime& t);

// The record of a run: the node's totals and health counts and one record
// per link, in address order, with its address always written with the
// point ("2:5020/1.0").
history::RunRecord MakeRunRecord(platform::Env& env, const results::Results& results, const std::string& node);

// The host path of the database that `settings` name; false, with
// *message set, when it cannot be had.
bool HistoryHostPath(platform::Env& env, const HistorySettings& settings, std::string* host, std::string* message);

// Records the run into the history. `verbose` adds a line per link with
// its trend.
std::unique_ptr<Sink> MakeHistorySink(platform::Env& env, bool verbose);

// The links of `results` (in address order) that the history at host
// path `path` saw growing for at least `runs` runs at its latest run. A
// history that cannot be read gives none, with one line on standard error.
std::vector<std::string> GrowingLinks(platform::Env& env, const std::string& path, const results::Results& results,
                                      int runs);

// `tally history [LINK]`: the latest runs of the node or of LINK from the
// database at host path `path`, as text or JSON, through `env`. Returns
// the exit status: 0, or 1 with a line on standard error.
int ShowHistory(platform::Env& env, const std::string& path, const std::string& link, bool json, int runs);

}  // namespace driver

#endif  // TALLY_DRIVER_HISTORY_SINK_H_
