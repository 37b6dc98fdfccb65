// The summary report: every link in address order, one row each, and a
// totals line.
#ifndef TALLY_REPORT_SUMMARY_H_
#define TALLY_REPORT_SUMMARY_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "results/link_table.h"
#include "platform/env.h"
#include "report/report_lines.h"

namespace report {

// "Sunday, 5 Okt 97, 09:05:03" for the local time `now` (October is "Okt").
std::string DateLine(const platform::LocalTime& now);

// Builds the summary into lines 1 to Count + 12 of `lines` from a table
// sorted by address, with the date line of `now` in its title, and sets
// LineCount to Count + 9 (the bottom frame line); the message tail follows.
void BuildSummary(const results::LinkTable& table, std::int64_t grand_total, const platform::LocalTime& now,
                  std::string_view origin_text, ReportLines& lines);

}  // namespace report

#endif  // TALLY_REPORT_SUMMARY_H_
