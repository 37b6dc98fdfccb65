// What the outbound scans notice but do not count: attached files that are
// not there, messages that cannot be read, messages passed over because
// they are polls or were sent. The reports ignore it; it tells the
// operator why a total may be smaller than expected.
#ifndef TALLY_OUTBOUND_HEALTH_H_
#define TALLY_OUTBOUND_HEALTH_H_

#include <cstdint>
#include <string>
#include <vector>

namespace outbound {

// A file named for sending that does not exist, or whose directory does
// not (it adds 0 bytes).
struct MissingAttachment {
  std::string word;       // the path as written in the subject or list line
  std::string host_path;  // where it was looked for on the host; empty when not known
  std::string named_in;   // the message file (or "TOBESENT.$$$" list) that names it
};

// A message file of the NetMail directory that could not be read.
struct UnreadableMessage {
  std::string file;    // the message file, as the scan named it
  std::string reason;  // why: the system's reason, or what is wrong with its contents
};

struct Health {
  std::vector<MissingAttachment> missing_attachments;
  std::vector<UnreadableMessage> unreadable_messages;
  std::int64_t passed_over_poll = 0;  // messages whose subject is "Poll"
  std::int64_t passed_over_sent = 0;  // messages marked Sent
};

// The host path at the front of a failed lookup's message ("<host path>:
// <reason>"); empty when the message has none.
inline std::string LookupHostPath(const std::string& message) {
  const std::size_t colon = message.rfind(": ");
  return colon == std::string::npos ? std::string() : message.substr(0, colon);
}

}  // namespace outbound

#endif  // TALLY_OUTBOUND_HEALTH_H_
