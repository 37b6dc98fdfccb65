// How old what waits for a link is, without the reports' cap at 99 days:
// for the JSON report, the verbose lines and the monitoring check, which
// name the links that have not collected their mail for days.
#ifndef TALLY_REPORT_LINK_AGE_H_
#define TALLY_REPORT_LINK_AGE_H_

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "results/link_table.h"

namespace report {

// Days from the link's oldest waiting item to `today`; none for a link
// that holds only box files, whose items carry no date.
std::optional<int> OldestAgeDays(const results::LinkTotals& link, std::int32_t today);

// "YYYY-MM-DD" of a DOS packed date.
std::string IsoDate(std::int32_t packed);

struct StaleLink {
  std::string address;  // as in the reports: "Zone:Net/Node.Point"
  std::int32_t oldest = 0;  // DOS packed date
  int age_days = 0;
  int alert_days = 0;  // the days after which this link is stale; 0: the run's
  fido::FidoAddress link{};
};

// Days after which a link is stale, for the links that have their own.
using LinkAlertDays = std::map<fido::FidoAddress, int>;

// The links whose oldest waiting item is at least their alert days old
// (`per_link`'s, else `alert_days`), the oldest first (equal ages in
// address order).
std::vector<StaleLink> StaleLinks(const results::LinkTable& table, int alert_days,
                                  const LinkAlertDays& per_link = {});

}  // namespace report

#endif  // TALLY_REPORT_LINK_AGE_H_
