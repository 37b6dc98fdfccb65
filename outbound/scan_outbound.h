// The outbound scan of a run: every style of outbound that the mailer's
// settings name, one after another, into the one link table.
#ifndef TALLY_OUTBOUND_SCAN_OUTBOUND_H_
#define TALLY_OUTBOUND_SCAN_OUTBOUND_H_

#include "fido/address.h"
#include "fido/mailer_ctl.h"
#include "results/health.h"
#include "results/link_table.h"
#include "platform/env.h"

namespace outbound {

// Scans the NetMail directory ("Scanning NetMail directory..." on the
// console), then the file boxes when a file box directory is set
// ("Scanning fileboxes..."), adding into `table`. `own` fills the parts
// that a substitution list address leaves out. What the scans pass over
// goes to `health`. Ends the run as the scans do.
void ScanOutbound(platform::Env& env, const fido::MailerPaths& mailer, const fido::FidoAddress& own,
                  results::LinkTable& table, results::HealthSink& health);

}  // namespace outbound

#endif  // TALLY_OUTBOUND_SCAN_OUTBOUND_H_
