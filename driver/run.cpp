#include "driver/run.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/fatal_error.h"
#include "common/version.h"
#include "driver/check.h"
#include "driver/control_file.h"
#include "driver/outbound_keys.h"
#include "driver/outputs.h"
#include "driver/settings.h"
#include "driver/style_lines.h"
#include "driver/verbose.h"
#include "fido/binkd_config.h"
#include "fido/mailer_ctl.h"
#include "outbound/health_recorder.h"
#include "outbound/mailer_state.h"
#include "outbound/orphan_bundles.h"
#include "outbound/other_styles.h"
#include "outbound/outbound_lint.h"
#include "outbound/scan_outbound.h"
#include "report/ages_report.h"
#include "report/layout.h"
#include "report/link_age.h"
#include "report/summary.h"
#include "report/top_low_ten.h"
#include "results/results.h"

namespace driver {

namespace {

constexpr char kNotice[] = "Free software: sums what waits in a FidoNet outbound, per link.";

void ShowBanner(platform::Env& env) {
  env.ClearConsole();
  env.WriteLine("");
  env.WriteLine(std::string("Arcmail Attach style Outbound analyzer.  ") + std::string(common::kVersionText));
  env.WriteLine(kNotice);
  env.WriteLine("");
}

// The scans, in their fixed order, into one table; what they pass over
// goes to `health`.
void Scan(platform::Env& env, Verbose& verbose, const RunSettings& s, results::LinkTable& table,
          results::HealthSink& health) {
  if (s.other_mailer) {
    // These mailers keep no NetMail directory: tally.ctl (or binkd's
    // configuration) must name at least one outbound.
    CheckOutboundGiven(s.styles);
  } else {
    outbound::ScanOutbound(env, s.mailer, s.own_address, table, health);
  }
  if (!s.styles.empty()) {
    AnnounceStyles(env, verbose, s.styles);
    outbound::ScanOtherStyles(env, s.styles, s.own_address, table, health);
  }
}

// True when the ages report goes somewhere: it is made only then.
bool AgesReportWanted(const ReportOutputs& o) {
  return !o.file.empty() || !o.msg_base.empty() || !o.squish_base.empty() || !o.jam_base.empty();
}

// The BinkleyTerm-style roots of the run, each with its zone.
std::vector<outbound::BsoRoot> BsoRoots(const RunSettings& s) {
  std::vector<outbound::BsoRoot> roots;
  for (const outbound::OutboundDir& dir : s.styles.Dirs("Outbound")) {
    roots.push_back({dir.path, dir.default_zone != 0 ? dir.default_zone : s.own_address.Zone});
  }
  return roots;
}

// What lies beside the queues, read after the scans in a pass of its own:
// the bundles that nothing names, the mailer's flags and what no mailer
// will ever send. The three read one listing of each directory.
void ReadQueueState(platform::Env& env, const RunSettings& s, results::Results& r) {
  const std::vector<outbound::BsoRoot> roots = BsoRoots(s);
  outbound::QueueListings listings(env, roots);
  outbound::FindOrphanBundles(env, r.health, listings);
  r.mailer_state = outbound::ReadMailerState(env, listings, s.busy_stale_hours);
  outbound::LintInput lint;
  lint.bso_roots = roots;
  for (const outbound::OutboundDir& dir : s.styles.Dirs("AmigaOutbound")) lint.other_dirs.push_back(dir.path);
  lint.alert_days = s.alert_days;
  lint.link_alert_days = &s.link_alert_days;
  lint.case_sensitive_host = platform::ThisHostFamily() == platform::HostFamily::kPosix;
  r.lint = outbound::LintOutbound(env, lint, r.health, listings);
}

// The run; with --check, the check's line and status in *check.
void Run(platform::Env& env, const RunOptions& options, CheckOutcome* check) {
  ShowBanner(env);
  Verbose verbose(env, options.verbose);
  const RunSettings s = LoadSettings(env, options);
  const Sinks sinks = MakeOutputs(env, options, s, check);
  // What the scans pass over is gathered only when something shows it
  // (long boxes report nothing).
  const bool want_health =
      options.verbose || std::any_of(sinks.begin(), sinks.end(), [](const auto& sink) { return sink->ReadsHealth(); });

  // The scans fill the results; from here on they are read-only.
  const results::Results results = [&] {
    results::Results r;
    r.table.ComputeToday(env.Now());
    // The health record is filled only when something shows it.
    results::DiscardHealth discard;
    outbound::HealthRecorder recorder(r.health);
    Scan(env, verbose, s, r.table, want_health ? static_cast<results::HealthSink&>(recorder) : discard);
    if (want_health) ReadQueueState(env, s, r);
    r.grand_total = report::ComputeGrandTotal(r.table);
    r.generated = env.Now();
    return r;
  }();
  if (want_health) {
    verbose.Health(results.health, report::StaleLinks(results.table, s.alert_days, s.link_alert_days), s.alert_days,
                   !s.other_mailer, s.link_names);
    verbose.QueueState(results.mailer_state, results.lint, s.link_names);
  }

  // The console keeps its steps; each report sorts its own view, and is
  // built only when some sink reads its lines.
  const auto read = [&sinks](report::ReportKind kind) {
    return std::any_of(sinks.begin(), sinks.end(), [kind](const auto& sink) { return sink->ReadsReport(kind); });
  };
  env.WriteLine("Sorting data by address...");
  env.WriteLine("Creating summary report...");
  const report::Report summary =
      read(report::ReportKind::kSummary)
          ? report::BuildSummary(results.table, results.grand_total, results.generated, s.origin)
          : report::Report(report::ReportKind::kSummary);
  // Nothing is written unless every output can take its part.
  PreflightOutputs(env, sinks);
  for (const auto& sink : sinks) sink->TakeReport(summary);
  env.WriteLine("Sorting data by size...");
  env.WriteLine("Creating top ten & low ten report...");
  const report::Report top_low_ten =
      read(report::ReportKind::kTopLowTen)
          ? report::BuildTopLowTen(results.table, results.grand_total, results.generated, s.origin)
          : report::Report(report::ReportKind::kTopLowTen);
  for (const auto& sink : sinks) sink->TakeReport(top_low_ten);
  // The history records the run now, so that the ages report and the JSON
  // report can show its trends.
  // A history that cannot be written costs the run nothing but a finding
  // beside the outbound's lint.
  std::optional<report::LinkTrends> trends;
  std::vector<results::LintFinding> step_lint;
  for (const auto& sink : sinks) {
    RecordOutcome given = sink->Record(RunResult{results, s});
    if (given.trends) trends = std::move(given.trends);
    step_lint.insert(step_lint.end(), given.lint.begin(), given.lint.end());
  }
  const RunResult run{results, s, trends ? &*trends : nullptr, step_lint.empty() ? nullptr : &step_lint};
  if (AgesReportWanted(s.ages)) {
    env.WriteLine("Creating ages report...");
    report::AgesReportInput ages;
    ages.table = &results.table;
    ages.now = results.generated;
    ages.origin = s.origin;
    ages.buckets = s.age_buckets;
    ages.trends = run.trends;
    ages.utc_offset_minutes = env.UtcOffsetMinutes(results.generated);
    const report::Report ages_report = report::BuildAgesReport(ages);
    for (const auto& sink : sinks) sink->TakeReport(ages_report);
  }
  for (const auto& sink : sinks) sink->Finish(run);

  env.WriteLine("");
  env.WriteLine("Done.");
}

}  // namespace

int RunTally(platform::Env& env, const RunOptions& options) {
  // The check's line goes past a held console; a check whose console is
  // not held (a test's) prints it there.
  platform::Env& check_out = options.held != nullptr ? options.held->inner() : env;
  try {
    CheckOutcome check;
    Run(env, options, &check);
    if (!options.check) return 0;
    check_out.WriteLine(check.line);
    return check.status;
  } catch (const common::Fatal& fatal) {
    if (options.check) {
      check_out.WriteLine(UnknownLine(fatal.message));
      env.WriteError("tally: " + (fatal.detail.empty() ? fatal.message : fatal.detail));
      return kCheckUnknown;
    }
    // Standard output that carries the JSON report carries nothing else.
    if (options.held != nullptr) options.held->Release(options.json == "-" || options.html == "-" || options.prometheus == "-");
    env.WriteLine("");
    env.WriteLine(fatal.message + "\a");
    env.WriteError("tally: " + (fatal.detail.empty() ? fatal.message : fatal.detail));
    return 1;
  }
}

}  // namespace driver
