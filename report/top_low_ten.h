// The top ten and low ten report, built over the summary's first lines.
#ifndef TALLY_REPORT_TOP_LOW_TEN_H_
#define TALLY_REPORT_TOP_LOW_TEN_H_

#include <cstdint>
#include <string_view>

#include "outbound/link_table.h"
#include "report/report_lines.h"

namespace report {

// Builds the report into `lines`, which hold the summary of this run, from
// a table sorted by size.
void BuildTopLowTen(const outbound::LinkTable& table, std::int64_t grand_total, std::string_view origin_text,
                    ReportLines& lines);

}  // namespace report

#endif  // TALLY_REPORT_TOP_LOW_TEN_H_
