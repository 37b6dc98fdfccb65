// Diagnostic lines for people (-v), on standard error: where on the host
// the paths of tally.ctl and of the mailer's control file lead. Without
// -v nothing is written and nothing is asked of the Env.
#ifndef TALLY_DRIVER_VERBOSE_H_
#define TALLY_DRIVER_VERBOSE_H_

#include <map>
#include <string>
#include <string_view>

#include <vector>

#include "results/health.h"
#include "results/mailer_state.h"
#include "results/outbound_lint.h"
#include "platform/env.h"
#include "report/link_age.h"

namespace driver {

// `path` as the host writes paths, for -v and the JSON report: on a host
// without drive letters a path that starts with none has each "\" as "/"
// (that is how the host path mapping reads it), so that a directory that
// binkd or fidoconfig names and the file name joined to it read as one
// host path; a path on a drive ("C:\FIDO\BSO"), and every path on a
// host with drive letters, stays as written.
std::string HostStyle(std::string_view path);

// `health` with the paths that name files and directories (where a file
// was named, the host paths, the unreadable messages, the orphan bundles,
// the outbounds not there yet) written as HostStyle writes them; the words
// of subjects and lists stay as written. The counts of passed-over
// messages are kept; the named files by directory and the names in another
// letter case, which the passes after the scans read and nothing shows,
// are left out.
results::Health HostStyle(const results::Health& health);

class Verbose {
 public:
  Verbose(platform::Env& env, bool on) : env_(env), on_(on) {}

  // Writes "tally: " + `text`.
  void Say(std::string_view text);

  // Drive `letter` has been mapped: "drive C: -> /home/fido/drive_c/".
  void Drive(char letter);

  // "WHAT PATH -> HOSTPATH" for DOS-style `path`. A path on a drive that
  // leads nowhere on this host (not mapped where drives must be) is named
  // as such without resolving it, which would write the Env's console
  // notice about the drive earlier than the run does.
  void Place(std::string_view what, std::string_view path);

  // What the scans passed over or found stuck: each attached file not
  // found, each unreadable message, the Poll and Sent counts (when a NetMail
  // directory was scanned), each outbound not there yet, each orphan bundle
  // and each link at least `alert_days` (or its own LinkAlertDays) old, with
  // whether it is not collecting or not delivered and what its oldest item
  // is. A link with a name in `link_names` is named beside its address.
  void Health(const results::Health& health, const std::vector<report::StaleLink>& stale, int alert_days,
              bool netmail_scanned, const std::map<fido::FidoAddress, std::string>& link_names = {});

  // The mailer's flags per link (busy flags with their age and whether
  // they are stale, a hold with its time and whether it has passed, binkd's
  // tries with the last error), then each lint finding with its code.
  void QueueState(const results::MailerState& state, const std::vector<results::LintFinding>& lint,
                  const std::map<fido::FidoAddress, std::string>& link_names = {});

  bool on() const { return on_; }

 private:
  platform::Env& env_;
  bool on_;
};

}  // namespace driver

#endif  // TALLY_DRIVER_VERBOSE_H_
