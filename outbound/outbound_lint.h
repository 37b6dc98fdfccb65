// The outbound lint: files in the outbound that no mailer will ever send,
// each with a reason code (results/outbound_lint.h). It reads listings and
// a few files and changes nothing. What it looks for:
//   empty-bundle    an ArcMail bundle of 0 bytes (in BinkleyTerm-style and
//                   Amiga-style outbounds; not among the bundles of a
//                   directory that sent bundles come from, which would
//                   cost a lookup per bundle)
//   tic-file-gone   a ".tic" file whose "File" is not beside it
//   old-temporary   "*.pkttmp", "*.tmp", "*.$$$" (not "TOBESENT.$$$")
//                   more than a day old
//   wrong-zone      a flow file or packet in a sibling "<root>.EXT" that no
//                   mailer takes for a zone directory (not three hex
//                   digits, zone 0, or the root's own zone), or a packet
//                   whose header is addressed to another zone
//   no-such-point   a flow file or packet in a point directory named for
//                   point 0 or a number above 65535
//   case-only-name  on a host whose names are case-sensitive, a path that
//                   a waiting item names whose file is stored in another
//                   letter case (health.case_only_names: tally still counts
//                   it; a mailer that matches exactly does not find it)
//   old-empty-poll  an empty flow file at least the link's alert days old
//   orphan-bundle   the orphan bundles of the health record
#ifndef TALLY_OUTBOUND_OUTBOUND_LINT_H_
#define TALLY_OUTBOUND_OUTBOUND_LINT_H_

#include <map>
#include <string>
#include <vector>

#include "fido/address.h"
#include "outbound/mailer_state.h"
#include "platform/env.h"
#include "results/health.h"
#include "results/outbound_lint.h"

namespace outbound {

struct LintInput {
  std::vector<BsoRoot> bso_roots;
  // Directories of other styles (Amiga-style); the directories that sent
  // bundles come from (the health record's) are added to these.
  std::vector<std::string> other_dirs;
  int alert_days = 14;
  const std::map<fido::FidoAddress, int>* link_alert_days = nullptr;  // a link's own alert days
  bool case_sensitive_host = true;
};

// The zone a packet header is addressed to: the FTS-0001 destination zone
// when set, else that of a type 2+ header whose capability word is valid;
// 0 when the header tells none (not packet type 2, or shorter than a
// header).
std::uint16_t PacketDestZone(std::string_view header);

// Every finding in the directories of `in` and the health record, sorted
// by code and path. Directories that cannot be listed, and files that
// cannot be read, are passed over.
std::vector<results::LintFinding> LintOutbound(platform::Env& env, const LintInput& in, const results::Health& health);
// The same with the directories and listings of `listings` (of
// in.bso_roots), which the other passes beside the queue read too.
std::vector<results::LintFinding> LintOutbound(platform::Env& env, const LintInput& in, const results::Health& health,
                                               QueueListings& listings);

}  // namespace outbound

#endif  // TALLY_OUTBOUND_OUTBOUND_LINT_H_
