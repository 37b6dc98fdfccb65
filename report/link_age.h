// How old what waits for a link is, without the reports' cap at 99 days:
// for the JSON report, the verbose lines and the monitoring check, which
// name the links that have not collected their mail for days.
#ifndef TALLY_REPORT_LINK_AGE_H_
#define TALLY_REPORT_LINK_AGE_H_

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "results/link_table.h"

namespace report {

// Days from the link's oldest waiting item to `today`; none for a link
// that holds only box files, whose items carry no date.
std::optional<int> OldestAgeDays(const results::LinkTotals& link, std::int32_t today);

// Days from the link's oldest counted item of any kind and flavour (a box
// file, a file a flow file names, ...) to `today`; none for a link that
// holds no item.
std::optional<int> OldestItemAgeDays(const results::LinkTotals& link, std::int32_t today);

// Days from DOS packed date `date` to `today`, never negative.
int DaysBetween(std::int32_t date, std::int32_t today);

// "YYYY-MM-DD" of a DOS packed date.
std::string IsoDate(std::int32_t packed);

struct StaleLink {
  std::string address;  // as in the reports: "Zone:Net/Node.Point"
  std::int32_t oldest = 0;  // DOS packed date
  int age_days = 0;
  // Hold mail is among the oldest: the link does not poll ("not
  // collecting"). Otherwise mail that we are to deliver waits: our calls
  // fail ("not delivered").
  bool not_collecting = false;
  int alert_days = 0;  // the link's own threshold; 0: the run's AlertDays
  results::ItemKind oldest_kind = results::ItemKind::kMessage;  // what the oldest item is
  results::Flavour oldest_flavour = results::Flavour::kNormal;
  fido::FidoAddress link{};
};

// Thresholds of single links (LinkAlertDays) that differ from AlertDays.
using LinkAlertDays = std::map<fido::FidoAddress, int>;

// "not collecting" or "not delivered".
std::string_view StaleKind(const StaleLink& link);

// The links whose oldest counted item of any kind is at least `alert_days`
// days old (or its own threshold in `per_link`), the oldest first (equal
// ages in address order).
std::vector<StaleLink> StaleLinks(const results::LinkTable& table, int alert_days,
                                  const LinkAlertDays& per_link = {});

}  // namespace report

#endif  // TALLY_REPORT_LINK_AGE_H_
