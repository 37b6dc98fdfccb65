#include "driver/run.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "common/fatal_error.h"
#include "common/version.h"
#include "driver/check.h"
#include "driver/control_file.h"
#include "driver/outbound_keys.h"
#include "driver/outputs.h"
#include "driver/settings.h"
#include "driver/verbose.h"
#include "fido/binkd_config.h"
#include "fido/mailer_ctl.h"
#include "outbound/mailer_state.h"
#include "outbound/orphan_bundles.h"
#include "outbound/other_styles.h"
#include "outbound/outbound_lint.h"
#include "outbound/scan_outbound.h"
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

// The scans, in their fixed order, into one table and health record; the
// health record is filled only when `want_health`.
void Scan(platform::Env& env, const RunSettings& s, bool want_health, results::LinkTable& table,
          results::Health& health) {
  if (s.other_mailer) {
    // These mailers keep no NetMail directory: tally.ctl (or binkd's
    // configuration) must name at least one outbound.
    CheckOutboundGiven(s.styles);
  } else if (want_health) {
    outbound::ScanOutbound(env, s.mailer, s.own_address, table, health);
  } else {
    outbound::ScanOutbound(env, s.mailer, s.own_address, table);
  }
  if (!s.styles.empty()) {
    outbound::ScanOtherStyles(env, s.styles, s.own_address, table, want_health ? &health : nullptr);
  }
  if (want_health) outbound::FindOrphanBundles(env, health);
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
// the mailer's flags and what no mailer will ever send.
void ReadQueueState(platform::Env& env, const RunSettings& s, results::Results& r) {
  r.mailer_state = outbound::ReadMailerState(env, BsoRoots(s), s.busy_stale_hours);
  outbound::LintInput lint;
  lint.bso_roots = BsoRoots(s);
  for (const outbound::OutboundDir& dir : s.styles.Dirs("AmigaOutbound")) lint.other_dirs.push_back(dir.path);
  lint.alert_days = s.alert_days;
  lint.link_alert_days = &s.link_alert_days;
  lint.case_sensitive_host = platform::ThisHostFamily() == platform::HostFamily::kPosix;
  r.lint = outbound::LintOutbound(env, lint, r.health);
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
    Scan(env, s, want_health, r.table, r.health);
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

  // The console keeps its steps; each report sorts its own view.
  env.WriteLine("Sorting data by address...");
  env.WriteLine("Creating summary report...");
  const report::Report summary = report::BuildSummary(results.table, results.grand_total, results.generated,
                                                      s.origin);
  for (const auto& sink : sinks) sink->TakeReport(summary);
  env.WriteLine("Sorting data by size...");
  env.WriteLine("Creating top ten & low ten report...");
  const report::Report top_low_ten = report::BuildTopLowTen(results.table, results.grand_total, results.generated,
                                                            s.origin);
  for (const auto& sink : sinks) sink->TakeReport(top_low_ten);
  const RunResult run{results, s};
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
