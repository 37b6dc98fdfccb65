// One run of tally, from the banner to "Done.".
#ifndef TALLY_DRIVER_RUN_H_
#define TALLY_DRIVER_RUN_H_

#include <optional>
#include <string>

#include "driver/quiet_env.h"
#include "platform/env.h"

namespace driver {

// How a run goes beyond the default one.
struct RunOptions {
  // The control file, relative to the Env's base directory.
  std::string ctl_name = "tally.ctl";
  // Print both reports to the console instead of writing and posting them.
  bool dry_run = false;
  // Diagnostics on standard error: host paths, drive mappings.
  bool verbose = false;
  // The run's console when it is held back (set when `env` is this
  // QuietEnv): an error releases it before the error's lines, and a dry
  // run prints its reports past it.
  QuietEnv* held = nullptr;
  // --json FILE: the JSON report's file, in place of tally.ctl's
  // JSONReport; "-" for the console (which should then be held back).
  std::optional<std::string> json;
  // -q: nothing on the console on success; a dry run prints no report.
  bool quiet = false;
  // --html FILE and --prometheus FILE, in place of HTMLReport and
  // PrometheusFile; "-" for the console (which should then be held back).
  std::optional<std::string> html;
  std::optional<std::string> prometheus;
  // --alert-days N, in place of tally.ctl's AlertDays.
  std::optional<int> alert_days;
  // --history FILE, in place of tally.ctl's History (a host path).
  std::optional<std::string> history;
  // --check: a dry run that prints one line for monitoring past the held
  // console and returns 0 to 3 (3 after a fatal error).
  bool check = false;
};

// Runs the whole job through `env`. Returns the exit status: 0 after
// "Done.", 1 after a fatal error (its message written after an empty line
// and followed by BEL, then one line on standard error that says what
// failed in host terms). With `check` the status and line of the check.
int RunTally(platform::Env& env, const RunOptions& options = {});

}  // namespace driver

#endif  // TALLY_DRIVER_RUN_H_
