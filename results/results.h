// What one run found, once the scans are over: the link table, the health
// record, the grand total and when the reports were made. Every output
// reads it; none changes it (the run holds it const).
#ifndef TALLY_RESULTS_RESULTS_H_
#define TALLY_RESULTS_RESULTS_H_

#include <cstdint>
#include <vector>

#include "platform/env.h"
#include "results/health.h"
#include "results/link_table.h"
#include "results/mailer_state.h"
#include "results/outbound_lint.h"

namespace results {

struct Results {
  LinkTable table;
  // Filled only when something shows it (the verbose lines, the JSON
  // report, the check); empty otherwise.
  Health health;
  // Gathered with the health record: the mailer's flags beside the
  // BinkleyTerm-style outbounds, and what no mailer will ever send.
  MailerState mailer_state;
  std::vector<LintFinding> lint;
  std::int64_t grand_total = 0;  // NetMail + ArcMail + Files over all links
  platform::LocalTime generated;  // when the reports were made
};

}  // namespace results

#endif  // TALLY_RESULTS_RESULTS_H_
