// The command line: options in the GNU and POSIX forms, parsed before
// anything is read.
#ifndef TALLY_DRIVER_OPTIONS_H_
#define TALLY_DRIVER_OPTIONS_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace driver {

struct Options {
  std::optional<std::string> config;  // -c FILE: the tally.ctl to read
  bool dry_run = false;               // -n: print the reports, write nothing
  bool verbose = false;               // -v: diagnostics on standard error
  bool quiet = false;                 // -q: no console output on success
  bool help = false;                  // -h
  bool version = false;               // -V
  std::optional<std::string> json;    // --json FILE: the JSON report ("-": standard output)
  std::optional<std::string> html;        // --html FILE: the status page ("-": standard output)
  std::optional<std::string> prometheus;  // --prometheus FILE: the metrics ("-": standard output)
  std::optional<std::string> alert_days;  // --alert-days N: days after which a link is stale
  bool check = false;                 // --check: one line for monitoring, exit 0..3
  bool check_config = false;          // --check-config: list every problem of the configuration
  std::optional<std::string> history;  // --history FILE: the history database
};

// `tally history [options] [LINK]`: what the history holds.
struct HistoryCommand {
  std::optional<std::string> config;   // -c FILE: the tally.ctl whose History key names the database
  std::optional<std::string> history;  // --history FILE: the database itself
  bool json = false;                   // --json: a JSON document instead of the table
  int runs = 24;                       // --runs N: how many of the latest runs
  std::string link;                    // the link's address; empty: the whole node
};

// True when `args` (after the program's name) start the history command.
bool IsHistoryCommand(const std::vector<std::string>& args);

// Parses the arguments after "history". On a usage error returns false
// with `*error` set to one line.
bool ParseHistoryCommand(const std::vector<std::string>& args, HistoryCommand* command, std::string* error);

// Reads a number of days for AlertDays: a whole number from 1 to 9999.
bool ParseAlertDays(std::string_view text, int* days);

// Parses `args`, the arguments after the program's name: short options
// (alone or grouped, "-nv", with the argument attached, "-cFILE", or as the
// next argument), long options and unambiguous prefixes of them
// ("--config=FILE", "--config FILE", "--dry"), and "--", which ends the
// options. The program takes no other arguments. On a usage error returns
// false with `*error` set to one line without the program's name.
bool ParseOptions(const std::vector<std::string>& args, Options* options, std::string* error);

// The text that --help prints, lines ending in "\n".
std::string Usage();

// The line printed after a usage error.
inline constexpr char kUsageHint[] = "Try 'tally --help' for more information.";

}  // namespace driver

#endif  // TALLY_DRIVER_OPTIONS_H_
