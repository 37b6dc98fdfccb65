// What the status outputs (the HTML page, the Prometheus metrics) read of
// one run: the frozen results and the few settings that shape them.
#ifndef TALLY_REPORT_STATUS_INPUT_H_
#define TALLY_REPORT_STATUS_INPUT_H_

#include <array>
#include <string>
#include <vector>

#include "platform/env.h"
#include "report/cp866.h"
#include "report/link_age.h"
#include "results/results.h"

namespace report {

// The days at which a link's oldest item moves into the next age band.
using AgeBands = std::array<int, 4>;
inline constexpr AgeBands kDefaultAgeBands = {7, 14, 21, 28};

struct StatusInput {
  const results::Results* results = nullptr;
  int utc_offset_minutes = 0;  // of results->generated
  std::string node;            // the own address as tally.ctl writes it
  std::string origin;          // the origin text, "_" already spaces
  int alert_days = 14;
  // Links whose own threshold (LinkAlertDays) differs from alert_days;
  // none: alert_days holds for every link.
  const LinkAlertDays* link_alert_days = nullptr;
  AgeBands age_bands = kDefaultAgeBands;
  CodePage code_page = CodePage::k437;  // of the node's text
};

// The links at least their threshold old, as StaleLinks gives them.
inline std::vector<StaleLink> StaleLinksOf(const StatusInput& in) {
  static const LinkAlertDays kNone;
  return StaleLinks(in.results->table, in.alert_days, in.link_alert_days != nullptr ? *in.link_alert_days : kNone);
}

// The band of a link whose oldest item is `age_days` old: 0 below the
// first bound, up to 4 at or beyond the last.
inline int AgeBand(const AgeBands& bands, int age_days) {
  int band = 0;
  for (const int bound : bands) band += age_days >= bound ? 1 : 0;
  return band;
}

}  // namespace report

#endif  // TALLY_REPORT_STATUS_INPUT_H_
