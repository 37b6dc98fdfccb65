#include "driver/options.h"

#include <string_view>

namespace driver {

namespace {

// An option sets its flag, or, without one, takes a value. Options with
// no short form have the short name 0.
struct OptionSpec {
  std::string_view long_name;
  char short_name;
  bool Options::*flag;
  std::optional<std::string> Options::*value;
};

constexpr OptionSpec kOptions[] = {
    {"config", 'c', nullptr, &Options::config},
    {"dry-run", 'n', &Options::dry_run, nullptr},
    {"verbose", 'v', &Options::verbose, nullptr},
    {"quiet", 'q', &Options::quiet, nullptr},
    {"help", 'h', &Options::help, nullptr},
    {"version", 'V', &Options::version, nullptr},
    {"json", 0, nullptr, &Options::json},
    {"html", 0, nullptr, &Options::html},
    {"prometheus", 0, nullptr, &Options::prometheus},
    {"alert-days", 0, nullptr, &Options::alert_days},
    {"check", 0, &Options::check, nullptr},
    {"check-config", 0, &Options::check_config, nullptr},
    {"history", 0, nullptr, &Options::history},
};

bool TakesValue(const OptionSpec& spec) { return spec.flag == nullptr; }

void Set(const OptionSpec& spec, std::string value, Options* options) {
  if (TakesValue(spec)) {
    options->*spec.value = std::move(value);
  } else {
    options->*spec.flag = true;
  }
}

// The option that `name` names: itself, or the one long option that it is
// a prefix of. Null, with `*error` set, for none or several.
const OptionSpec* FindLong(std::string_view name, std::string* error) {
  const OptionSpec* found = nullptr;
  int matches = 0;
  std::string candidates;
  for (const OptionSpec& spec : kOptions) {
    if (spec.long_name == name) return &spec;
    if (!name.empty() && spec.long_name.starts_with(name)) {
      found = &spec;
      ++matches;
      candidates += " '--" + std::string(spec.long_name) + "'";
    }
  }
  if (matches == 1) return found;
  const std::string option = "'--" + std::string(name) + "'";
  *error = matches == 0 ? "unrecognized option " + option
                        : "option " + option + " is ambiguous; possibilities:" + candidates;
  return nullptr;
}

const OptionSpec* FindShort(char c) {
  for (const OptionSpec& spec : kOptions) {
    if (spec.short_name != 0 && spec.short_name == c) return &spec;
  }
  return nullptr;
}

}  // namespace

bool ParseOptions(const std::vector<std::string>& args, Options* options, std::string* error) {
  *options = Options();
  bool options_end = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options_end || arg.size() < 2 || arg[0] != '-') {
      *error = "unexpected argument '" + arg + "'";
      return false;
    }
    if (arg == "--") {
      options_end = true;
      continue;
    }
    if (arg[1] == '-') {
      const std::size_t equals = arg.find('=');
      const std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
      const OptionSpec* spec = FindLong(name, error);
      if (spec == nullptr) return false;
      const std::string full = "'--" + std::string(spec->long_name) + "'";
      std::string value;
      if (equals != std::string::npos) {
        if (!TakesValue(*spec)) {
          *error = "option " + full + " doesn't allow an argument";
          return false;
        }
        value = arg.substr(equals + 1);
      } else if (TakesValue(*spec)) {
        if (i + 1 == args.size()) {
          *error = "option " + full + " requires an argument";
          return false;
        }
        value = args[++i];
      }
      Set(*spec, std::move(value), options);
      continue;
    }
    // A group of short options; one that takes a value takes the rest of
    // the group, or the next argument.
    for (std::size_t k = 1; k < arg.size(); ++k) {
      const OptionSpec* spec = FindShort(arg[k]);
      if (spec == nullptr) {
        *error = std::string("invalid option -- '") + arg[k] + "'";
        return false;
      }
      if (!TakesValue(*spec)) {
        Set(*spec, {}, options);
        continue;
      }
      std::string value = arg.substr(k + 1);
      if (value.empty()) {
        if (i + 1 == args.size()) {
          *error = std::string("option requires an argument -- '") + arg[k] + "'";
          return false;
        }
        value = args[++i];
      }
      Set(*spec, std::move(value), options);
      break;
    }
  }
  int days;
  if (options->alert_days && !ParseAlertDays(*options->alert_days, &days)) {
    *error = "invalid number of days '" + *options->alert_days + "' for '--alert-days' (1 to 9999)";
    return false;
  }
  return true;
}

bool ParseAlertDays(std::string_view text, int* days) {
  if (text.empty() || text.size() > 4) return false;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value < 1) return false;
  *days = value;
  return true;
}

bool IsHistoryCommand(const std::vector<std::string>& args) { return !args.empty() && args[0] == "history"; }

bool ParseHistoryCommand(const std::vector<std::string>& args, HistoryCommand* command, std::string* error) {
  *command = HistoryCommand();
  bool options_end = false;
  bool have_link = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options_end || arg.empty() || arg[0] != '-' || arg == "-") {
      if (have_link) {
        *error = "unexpected argument '" + arg + "'";
        return false;
      }
      command->link = arg;
      have_link = true;
      continue;
    }
    if (arg == "--") {
      options_end = true;
      continue;
    }
    if (arg == "--json") {
      command->json = true;
      continue;
    }
    std::string name = arg;
    std::optional<std::string> value;
    const std::size_t equals = arg.find('=');
    if (arg.starts_with("--") && equals != std::string::npos) {
      name = arg.substr(0, equals);
      value = arg.substr(equals + 1);
    } else if (arg.starts_with("-c") && arg.size() > 2) {
      name = "-c";
      value = arg.substr(2);
    }
    if (name != "-c" && name != "--config" && name != "--history" && name != "--runs") {
      *error = "unrecognized option '" + arg + "' for 'history'";
      return false;
    }
    if (!value) {
      if (i + 1 == args.size()) {
        *error = "option '" + name + "' requires an argument";
        return false;
      }
      value = args[++i];
    }
    if (name == "--history") {
      command->history = *value;
    } else if (name == "--runs") {
      int runs = 0;
      if (!ParseAlertDays(*value, &runs)) {
        *error = "invalid number of runs '" + *value + "' for '--runs' (1 to 9999)";
        return false;
      }
      command->runs = runs;
    } else {
      command->config = *value;
    }
  }
  return true;
}

std::string Usage() {
  return "Usage: tally [-n] [-v] [-q] [-c FILE] [--json FILE] [--html FILE]\n"
         "             [--prometheus FILE] [--alert-days N] [--history FILE]\n"
         "       tally --check [-c FILE] [--alert-days N]\n"
         "       tally --check-config [-c FILE]\n"
         "       tally history [-c FILE | --history FILE] [--runs N] [--json] [LINK]\n"
         "       tally -h | -V\n"
         "Sums what waits in a FidoNet outbound, per link, and writes the "
         "reports that\n"
         "tally.ctl names.\n"
         "\n"
         "  -c, --config FILE  read FILE (a directory: its tally.ctl) instead of\n"
         "                     tally.ctl in the current directory; relative paths\n"
         "                     start from that file's directory\n"
         "  -n, --dry-run      print both reports on standard output; write "
         "and post nothing\n"
         "  -v, --verbose      diagnostics on standard error: host paths, "
         "drive mappings\n"
         "  -q, --quiet        print nothing when the run succeeds\n"
         "      --json FILE    also write the results as JSON to FILE ('-': standard\n"
         "                     output, the console held back as with -q)\n"
         "      --html FILE    also write the status page as HTML to FILE ('-' as\n"
         "                     for --json)\n"
         "      --prometheus FILE\n"
         "                     also write the metrics for node_exporter's textfile\n"
         "                     collector to FILE ('-' as for --json)\n"
         "      --alert-days N a link whose oldest item is N days old is stale\n"
         "                     (default: AlertDays of tally.ctl, else 14)\n"
         "      --history FILE keep the run in the history database FILE (in place of\n"
         "                     History of tally.ctl)\n"
         "      --check        write and post nothing; print one line for monitoring\n"
         "                     and exit 0 OK, 1 WARNING, 2 CRITICAL, 3 UNKNOWN\n"
         "      --check-config read tally.ctl and the mailer's files, check every input\n"
         "                     directory and every output, list every problem and\n"
         "                     exit 0 (none) or 1; write and post nothing\n"
         "  -h, --help         show this help and exit\n"
         "  -V, --version      show the version and exit\n"
         "\n"
         "Exit status: 0 after Done., 1 after an error, 2 for a command line "
         "error.\n"
         "See tally(1) and tally.ctl(5).\n";
}

}  // namespace driver
