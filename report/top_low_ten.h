// The top ten and low ten report: the ten largest links and the ten
// smallest, as two tables, built over the summary's first lines.
#ifndef TALLY_REPORT_TOP_LOW_TEN_H_
#define TALLY_REPORT_TOP_LOW_TEN_H_

#include <cstdint>
#include <string_view>

#include "results/link_table.h"
#include "report/report_lines.h"

namespace report {

// Builds the report into `lines`, which hold the summary of this run, from
// a table sorted by size. Lines 1, 2, 4, 5 and 6 (the summary's title,
// empty line and table head) are kept; LineCount becomes
// 2 * min(10, Count) + 14 and the message tail follows.
void BuildTopLowTen(const results::LinkTable& table, std::int64_t grand_total, std::string_view origin_text,
                    ReportLines& lines);

}  // namespace report

#endif  // TALLY_REPORT_TOP_LOW_TEN_H_
