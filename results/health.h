// What the outbound scans notice but do not count: attached files that are
// not there, messages that cannot be read, messages passed over because
// they are polls or were sent, bundles that nothing names. The reports
// ignore it; it tells the operator why a total may be smaller than
// expected, and what is stuck.
#ifndef TALLY_RESULTS_HEALTH_H_
#define TALLY_RESULTS_HEALTH_H_

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fido/address.h"
#include "platform/env.h"

namespace results {

// A file named for sending that does not exist, or whose directory does
// not (it adds 0 bytes).
struct MissingAttachment {
  std::string word;       // the path as written in the subject or list line
  std::string host_path;  // where it was looked for on the host; empty when not known
  std::string named_in;   // the message file (or "TOBESENT.$$$" list) that names it
  fido::FidoAddress link;  // whose item names it
};

// A message file of the NetMail directory that could not be read.
struct UnreadableMessage {
  std::string file;    // the message file, as the scan named it
  std::string reason;  // why: the system's reason, or what is wrong with its contents
};

// An ArcMail bundle that lies beside files that are sent but that no
// waiting message, flow file or "TOBESENT.$$$" line names: it will never
// leave.
struct OrphanBundle {
  std::string path;  // the directory as the naming items wrote it, then the name as the host stores it
  std::uint64_t size = 0;
  platform::LocalTime written;
};

// The files that waiting items name, by directory, gathered while the
// scans run so that the orphan search lists only the directories that
// sent files come from.
struct NamedDir {
  std::string dir;              // as the first naming item wrote it, with its separator
  bool counted = false;         // a file named from here was counted
  std::set<std::string> names;  // upper-cased host names of the files named here
};

struct Health {
  std::vector<MissingAttachment> missing_attachments;
  std::vector<UnreadableMessage> unreadable_messages;
  std::int64_t passed_over_poll = 0;  // messages whose subject is "Poll"
  std::int64_t passed_over_sent = 0;  // messages marked Sent
  std::vector<OrphanBundle> orphan_bundles;  // filled by FindOrphanBundles after the scans
  // Keyed by the directory upper-cased with "\" separators.
  std::map<std::string, NamedDir> named_dirs;
  // Paths that waiting items name (as written) whose file the host stores
  // under a name that differs in letter case alone; paths on a drive
  // letter left out.
  std::vector<std::string> case_only_names;
  // Outbound directories of the mailer's configuration that are not there
  // yet (its tosser makes them with the first mail), taken as empty; as
  // the configuration wrote them.
  std::vector<std::string> missing_outbounds;
};

}  // namespace results

#endif  // TALLY_RESULTS_HEALTH_H_
