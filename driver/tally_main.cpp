#include "driver/tally_main.h"

#include <filesystem>
#include <string_view>

#include "common/version.h"
#include "driver/options.h"
#include "driver/quiet_env.h"
#include "driver/run.h"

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

}  // namespace

int TallyMain(const std::vector<std::string>& args, const EnvFactory& make_env) {
  Options options;
  std::string error;
  if (!ParseOptions(args, &options, &error)) {
    const std::unique_ptr<platform::Env> env = make_env({});
    env->WriteError("tally: " + error);
    env->WriteError(kUsageHint);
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
    }
    return 0;
  }

  platform::HostEnvOptions host;
  RunOptions run;
  run.dry_run = options.dry_run;
  run.verbose = options.verbose;
  if (options.config) {
    // Relative paths start where the control file is, as if tally had been
    // started there.
    const std::filesystem::path config(*options.config);
    host.base_dir = config.parent_path().string();
    run.ctl_name = config.filename().string();
  }
  // What the Env writes of its own accord (the notice about a drive that is
  // not mapped) goes to the run's console, held back with it under -q.
  platform::Env* console = nullptr;
  host.notice = [&console](std::string_view line) { console->WriteLine(line); };
  const std::unique_ptr<platform::Env> env = make_env(std::move(host));
  QuietEnv quiet(*env);
  console = env.get();
  if (options.quiet) {
    console = &quiet;
    run.held = &quiet;
  }
  return RunTally(*console, run);
}

int TallyMain(const std::vector<std::string>& args) {
  return TallyMain(args, [](platform::HostEnvOptions options) { return platform::NewHostEnv(std::move(options)); });
}

}  // namespace driver
