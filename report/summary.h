// The summary report: every link in address order, one row each, and a
// totals line.
#ifndef TALLY_REPORT_SUMMARY_H_
#define TALLY_REPORT_SUMMARY_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/env.h"
#include "report/report.h"
#include "results/link_table.h"

namespace report {

// "Sunday, 5 Okt 97, 09:05:03" for the local time `now` (October is "Okt").
std::string DateLine(const platform::LocalTime& now);

// How many lines AddReportHead adds.
inline constexpr std::size_t kReportHeadLines = 6;

// Adds the six lines that open both reports: the title with the date line
// of `now`, an empty line, `caption`, and the table's frame head.
void AddReportHead(Report& report, const platform::LocalTime& now, std::string_view caption);

// The summary of `table` (rows in address order), with the date line of
// `now` in its title: Count + 9 body lines and the message tail.
Report BuildSummary(const results::LinkTable& table, std::int64_t grand_total, const platform::LocalTime& now,
                    std::string_view origin_text);

}  // namespace report

#endif  // TALLY_REPORT_SUMMARY_H_
