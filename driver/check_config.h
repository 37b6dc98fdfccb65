// What would stop a run, found before anything is written. One check per
// kind of output (a file replaced or written whole, a *.msg base, a Squish
// base, a JAM base, a tosser's inbound) and per kind of input directory;
// a run makes the output checks through each sink's Preflight before its
// first output, and --check-config makes all of them on a node's whole
// configuration. The checks read, and make and remove one hidden file to
// learn whether a directory takes new files: they change nothing else.
#ifndef TALLY_DRIVER_CHECK_CONFIG_H_
#define TALLY_DRIVER_CHECK_CONFIG_H_

#include <string>
#include <string_view>
#include <vector>

#include "driver/run.h"
#include "platform/env.h"

namespace driver {

// One thing that would stop the run.
struct Problem {
  std::string what;     // the key (or option) that names the output or input
  std::string message;  // the console line the run would end with
  std::string detail;   // where and why, in host terms
};

using Problems = std::vector<Problem>;

// The name of the hidden file that CheckNewFile makes and removes; the
// writers' own temporary names are others.
inline constexpr char kProbeName[] = ".tally-check.tmp";

// Whether a new file can be made in the directory `dir` (DOS-style, may
// end in its separator; empty for the base directory): ok, or the status
// that says why not. Makes the hidden probe file and removes it; a probe
// that is there already (left by a check that was cut short, or another
// check's at this moment) answers yes and is left alone.
platform::Status CheckNewFile(platform::Env& env, std::string_view dir);

// A report text file that is replaced in place (ReportSummary,
// ReportTen): its directory takes new files, it is no directory, and an
// existing file may be written.
void CheckReportFile(platform::Env& env, std::string_view what, std::string_view path, Problems* problems);

// A file written whole under a temporary name and renamed (JSON report,
// status page, metrics): its directory takes new files and it is no
// directory.
void CheckWholeFile(platform::Env& env, std::string_view what, std::string_view path, Problems* problems);

// A *.msg base: its directory is there and takes new files.
void CheckMsgBase(platform::Env& env, std::string_view what, std::string_view dir, Problems* problems);

// A Squish base (`base` without extension): a missing base needs a
// directory that takes new files; an existing one must be writable and fit
// the format (the posting's own checks, read only).
void CheckSquishBase(platform::Env& env, std::string_view what, std::string_view base, Problems* problems);

// A JAM base (`base` without extension), as for Squish.
void CheckJamBase(platform::Env& env, std::string_view what, std::string_view base, Problems* problems);

// A tosser's inbound that takes report packets.
void CheckPacketDir(platform::Env& env, std::string_view what, std::string_view dir, Problems* problems);

// A directory that a scan lists: there (unless it may be missing) and
// readable. `message` is the run's message when it is not.
void CheckScanDir(platform::Env& env, std::string_view what, std::string_view dir, bool may_be_missing,
                  std::string_view message, Problems* problems);

// --check-config: reads tally.ctl (options.ctl_name) and the mailer's,
// binkd's or fidoconfig's file, checks every input directory and every
// output, and prints each problem found on the console, then a last line
// that counts them. Nothing on disk changes. Returns 0 when there is no
// problem, else 1.
int CheckConfig(platform::Env& env, const RunOptions& options);

}  // namespace driver

#endif  // TALLY_DRIVER_CHECK_CONFIG_H_
