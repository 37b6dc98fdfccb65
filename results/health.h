// What the outbound scans notice but do not count: attached files that are
// not there, messages that cannot be read, messages passed over because
// they are polls or were sent, bundles that nothing names. The reports
// ignore it; it tells the operator why a total may be smaller than
// expected, and what is stuck.
#ifndef TALLY_RESULTS_HEALTH_H_
#define TALLY_RESULTS_HEALTH_H_

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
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
  // The bundles named here (either may repeat a name): upper-cased host
  // names, and apart from them those whose size the scan told, each as
  // the host stores its name with that size, so that a later pass over
  // the directory need not look them up again.
  std::vector<std::string> names;
  std::vector<std::pair<std::string, std::uint64_t>> sized = {};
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

// Where the scans hand what they notice. Every scan takes one; a run whose
// outputs show no health hands them DiscardHealth, and
// outbound::HealthRecorder fills a Health.
class HealthSink {
 public:
  virtual ~HealthSink() = default;
  // A file named for sending is not there (MissingAttachment's fields).
  virtual void MissingAttachment(std::string_view word, std::string host_path, std::string_view named_in,
                                 const fido::FidoAddress& link) = 0;
  virtual void UnreadableMessage(std::string_view file, std::string reason) = 0;
  virtual void PassedOverPoll() = 0;
  virtual void PassedOverSent() = 0;
  // A waiting item named `path` (as it wrote it); the host stores the file
  // as `found_name`. `counted`: its bytes went into a link's totals.
  virtual void NamedFile(std::string_view path, std::string_view found_name, bool counted) = 0;
  // The same for a file looked up as `found` (its name and size).
  virtual void NamedFile(std::string_view path, const platform::DirEntry& found, bool counted) = 0;
  // An outbound of the mailer's configuration that is not there yet.
  virtual void MissingOutbound(std::string_view dir) = 0;
};

// Drops everything: what the scans pass over costs no memory.
class DiscardHealth final : public HealthSink {
 public:
  void MissingAttachment(std::string_view, std::string, std::string_view, const fido::FidoAddress&) override {}
  void UnreadableMessage(std::string_view, std::string) override {}
  void PassedOverPoll() override {}
  void PassedOverSent() override {}
  void NamedFile(std::string_view, std::string_view, bool) override {}
  void NamedFile(std::string_view, const platform::DirEntry&, bool) override {}
  void MissingOutbound(std::string_view) override {}
};

}  // namespace results

#endif  // TALLY_RESULTS_HEALTH_H_
