// The top ten and low ten report: the ten largest links and the ten
// smallest, as two tables under the same title as the summary's.
#ifndef TALLY_REPORT_TOP_LOW_TEN_H_
#define TALLY_REPORT_TOP_LOW_TEN_H_

#include <cstdint>
#include <string_view>

#include "platform/env.h"
#include "report/report.h"
#include "results/link_table.h"

namespace report {

// The report of `table` (rows in size order), with the date line of `now`
// in its title: 2 * min(10, Count) + 14 body lines and the message tail.
Report BuildTopLowTen(const results::LinkTable& table, std::int64_t grand_total, const platform::LocalTime& now,
                      std::string_view origin_text);

}  // namespace report

#endif  // TALLY_REPORT_TOP_LOW_TEN_H_
