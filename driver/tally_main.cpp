#include "driver/tally_main.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>

#include "common/version.h"
#include "common/fatal_error.h"
#include "driver/check.h"
#include "driver/check_config.h"
#include "driver/history_sink.h"
#include "driver/options.h"
#include "driver/quiet_env.h"
#include "driver/run.h"
#include "driver/settings.h"

#ifndef TALLY_BUILD_SYSTEM
#define TALLY_BUILD_SYSTEM "unknown system"
#endif

namespace driver {

namespace {

// Writes `text`, lines ending in "\n", to the console of `env`.
void WriteLines(platform::Env& env, std::string_view text) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    env.WriteLine(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
}

// `tally history`: 0, 1 after an error, 2 for a command line error.
int HistoryMain(const std::vector<std::string>& args, const EnvFactory& make_env) {
  HistoryCommand command;
  std::string error;
  if (!ParseHistoryCommand(std::vector<std::string>(args.begin() + 1, args.end()), &command, &error)) {
    const std::unique_ptr<platform::Env> env = make_env({});
    env->WriteError("tally: " + error);
    env->WriteError(kUsageHint);
    return 2;
  }
  platform::HostEnvOptions host;
  std::string ctl_name = "tally.ctl";
  if (command.config) {
    const std::filesystem::path config(*command.config);
    host.base_dir = std::filesystem::absolute(config).parent_path().string();
    ctl_name = config.filename().string();
  }
  const std::unique_ptr<platform::Env> env = make_env(std::move(host));
  HistorySettings settings;
  if (command.history) {
    settings.file = *command.history;
    settings.host_file = true;
  } else {
    try {
      settings = LoadHistorySettings(*env, ctl_name);
    } catch (const common::Fatal& fatal) {
      env->WriteError("tally: " + (fatal.detail.empty() ? fatal.message : fatal.detail));
      return 1;
    }
    if (settings.file.empty()) {
      env->WriteError("tally: history: tally.ctl names no History file (or give --history FILE)");
      return 1;
    }
  }
  std::string path, message;
  if (!HistoryHostPath(*env, settings, &path, &message)) {
    env->WriteError("tally: " + message);
    return 1;
  }
  return ShowHistory(*env, path, command.link, command.json, command.runs);
}

}  // namespace

int TallyMain(const std::vector<std::string>& args, const EnvFactory& make_env) {
  if (IsHistoryCommand(args)) return HistoryMain(args, make_env);
  Options options;
  std::string error;
  if (ParseOptions(args, &options, &error)) {
    // The outputs that may go to standard output: only one can.
    const std::pair<const char*, const std::optional<std::string>*> outputs[] = {
        {"--json", &options.json}, {"--html", &options.html}, {"--prometheus", &options.prometheus}};
    std::string to_stdout;
    if (options.check && options.check_config) error = "options '--check' and '--check-config' do not go together";
    for (const auto& [name, value] : outputs) {
      if (!error.empty()) break;
      if (options.check && value->has_value()) {
        error = std::string("option '--check' writes nothing and does not go with '") + name + "'";
        break;
      }
      if (*value != "-") continue;
      if (!to_stdout.empty()) {
        error = "options '" + to_stdout + " -' and '" + name + " -' cannot both write to standard output";
        break;
      }
      to_stdout = name;
    }
  }
  if (!error.empty()) {
    const std::unique_ptr<platform::Env> env = make_env({});
    env->WriteError("tally: " + error);
    env->WriteError(kUsageHint);
    // A monitoring system reads 2 as CRITICAL: a check that cannot run is
    // UNKNOWN.
    const auto options_end = std::find(args.begin(), args.end(), "--");
    if (std::find(args.begin(), options_end, "--check") != options_end) {
      env->WriteLine(UnknownLine(error));
      return kCheckUnknown;
    }
    return 2;
  }
  if (options.help || options.version) {
    const std::unique_ptr<platform::Env> env = make_env({});
    if (options.help) {
      WriteLines(*env, Usage());
    } else {
      // The version text is the one of the banner and the tear line.
      env->WriteLine("tally " + std::string(common::kVersionText));
      env->WriteLine("built for " TALLY_BUILD_SYSTEM);
      env->WriteLine(common::kCopyrightText);
      env->WriteLine(common::kLicenceText);
    }
    return 0;
  }

  platform::HostEnvOptions host;
  RunOptions run;
  run.dry_run = options.dry_run || options.check;
  run.verbose = options.verbose;
  run.check = options.check;
  run.quiet = options.quiet;
  run.json = options.json;
  if (options.history) run.history = std::filesystem::absolute(*options.history).string();
  // A file named on the command line is where the shell is, not where -c
  // makes relative paths of tally.ctl start.
  run.html = options.html;
  run.prometheus = options.prometheus;
  for (std::optional<std::string>* file : {&run.json, &run.html, &run.prometheus}) {
    if (options.config && *file && **file != "-") **file = std::filesystem::absolute(**file).string();
  }
  int days;
  if (options.alert_days && ParseAlertDays(*options.alert_days, &days)) run.alert_days = days;
  if (options.config) {
    // Relative paths start where the control file is, as if tally had been
    // started there. A directory stands for the tally.ctl in it.
    std::filesystem::path config(*options.config);
    std::error_code ignored;
    if (std::filesystem::is_directory(config, ignored)) config /= "tally.ctl";
    host.base_dir = std::filesystem::absolute(config).parent_path().string();
    run.ctl_name = config.filename().string();
  } else {
    // Host paths in messages are whole: cron's mail has no current
    // directory to read them from.
    std::error_code unknown;
    host.base_dir = std::filesystem::current_path(unknown).string();
  }
  if (options.check_config) {
    const std::unique_ptr<platform::Env> env = make_env(std::move(host));
    return CheckConfig(*env, run);
  }
  // What the Env writes of its own accord (the notice about a drive that is
  // not mapped) goes to the run's console, held back with it under -q.
  platform::Env* console = nullptr;
  host.notice = [&console](std::string_view line) { console->WriteLine(line); };
  const std::unique_ptr<platform::Env> env = make_env(std::move(host));
  QuietEnv quiet(*env);
  console = env.get();
  // The console is held back for -q, and when standard output carries
  // something else: the JSON report or the check's line.
  if (options.quiet || options.check || options.json == "-" || options.html == "-" || options.prometheus == "-") {
    console = &quiet;
    run.held = &quiet;
    // Standard output carries the JSON alone: the console that is not
    // held back goes to standard error.
    if (!options.quiet && !options.check) quiet.Release(true);
  }
  return RunTally(*console, run);
}

int TallyMain(const std::vector<std::string>& args) {
  return TallyMain(args, [](platform::HostEnvOptions options) { return platform::NewHostEnv(std::move(options)); });
}

}  // namespace driver
