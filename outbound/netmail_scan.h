// The NetMail scan: lists the *.msg files of the NetMail directory, reads
// each, and accounts every outbound message (not "Poll", not Sent) into
// the link table: a plain message's own bytes as NetMail, a file-attach
// message's attached files as ArcMail or other files.
#ifndef TALLY_OUTBOUND_NETMAIL_SCAN_H_
#define TALLY_OUTBOUND_NETMAIL_SCAN_H_

#include <string>

#include "fido/stored_msg.h"
#include "results/health.h"
#include "results/link_table.h"
#include "platform/env.h"

namespace outbound {

// Scans `net_mail_dir` (ends in "\"). Writes the notice "NetMail directory
// is empty!" when no *.msg file is there (the run goes on). Ends the run
// with "Error scanning NetMail directory." when it cannot be listed, and "Error checking <word>." when
// an attached file cannot be looked up for a reason other than its absence.
// What it passes over (unreadable messages, polls, sent messages, missing
// attached files) goes to `health`.
void ScanNetMail(platform::Env& env, const std::string& net_mail_dir, results::LinkTable& table,
                 results::HealthSink& health);

// Accounts the message in `header` into `table`. Attached files that are
// not there go to `health`, as named in
// `message_file`.
void AccountMessage(platform::Env& env, const fido::MsgHeader& header, results::LinkTable& table, results::HealthSink& health,
                    const std::string& message_file = {});

}  // namespace outbound

#endif  // TALLY_OUTBOUND_NETMAIL_SCAN_H_
