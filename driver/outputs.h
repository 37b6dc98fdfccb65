// Where a run's results go. Each output is one sink: it is handed each
// report as soon as the report is made, then the whole frozen result. The
// list of a run's sinks is made from the settings and the options in one
// place, MakeOutputs; a new output is one sink and one line there.
#ifndef TALLY_DRIVER_OUTPUTS_H_
#define TALLY_DRIVER_OUTPUTS_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "driver/check_config.h"
#include "driver/run.h"
#include "driver/settings.h"
#include "platform/env.h"
#include "report/ages_report.h"
#include "report/report.h"
#include "results/outbound_lint.h"
#include "results/results.h"

namespace driver {

// Everything a sink may read once the reports are out.
struct RunResult {
  const results::Results& results;
  const RunSettings& settings;
  // Per link what the history says at this run, once the run is recorded;
  // null without a history, in a run that records none, or when the
  // history could not be written.
  const report::LinkTrends* trends = nullptr;
  // What the run's own steps found wrong (a history that could not be
  // written), listed after the outbound's lint; null when there is none.
  const std::vector<results::LintFinding>* step_lint = nullptr;
};

// What recording the run gives back: the trends, and a finding when the
// record failed.
struct RecordOutcome {
  std::optional<report::LinkTrends> trends;
  std::vector<results::LintFinding> lint;
};

// What --check prints and returns.
struct CheckOutcome {
  std::string line;
  int status = 0;
};

class Sink {
 public:
  virtual ~Sink() = default;
  // True when the sink reads the health record: the scans gather it only
  // when some sink (or the verbose lines) shows it.
  virtual bool ReadsHealth() const { return false; }
  // True when TakeReport reads the lines of the report of `kind`. A report
  // that no sink reads is not built: the sinks take it without lines.
  virtual bool ReadsReport(report::ReportKind /*kind*/) const { return true; }
  // One report, in the order the reports are made (report.kind() tells
  // which).
  virtual void TakeReport(const report::Report& /*report*/) {}
  // Once the summary and the top and low ten are out, before the reports
  // that show trends are made: a sink that keeps the run (the history)
  // records it and gives back the trends it computed, or a finding when it
  // could not; others give none.
  virtual RecordOutcome Record(const RunResult& /*run*/) { return {}; }
  // The whole result, after the last report.
  virtual void Finish(const RunResult& /*run*/) {}
  // Adds to *problems what would make this sink fail, found before anything
  // is written (see check_config.h); a sink that writes nothing adds none.
  virtual void Preflight(Problems* /*problems*/) {}
};

using Sinks = std::vector<std::unique_ptr<Sink>>;

// The sinks of a run, in the order in which they take each report: the
// text file, the *.msg base, the Squish base; the console in a dry run
// (unless the JSON, the page or the metrics go there); the JSON report;
// the HTML status page; the Prometheus metrics; the check's line into
// *check.
Sinks MakeOutputs(platform::Env& env, const RunOptions& options, const RunSettings& settings, CheckOutcome* check);

// Asks every sink what would make it fail and ends the run with the first
// such output's own message before anything is written; the others follow
// on standard error.
void PreflightOutputs(platform::Env& env, const Sinks& sinks);

}  // namespace driver

#endif  // TALLY_DRIVER_OUTPUTS_H_
