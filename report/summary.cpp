#include "report/summary.h"

#include <algorithm>
#include <array>

#include "report/layout.h"
#include "report/sorting.h"

namespace report {

namespace {

constexpr std::array<std::string_view, 7> kWeekdays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                       "Thursday", "Friday", "Saturday"};
constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Okt", "Nov", "Dec"};

std::string TwoDigits(int value) {
  return std::string(1, static_cast<char>('0' + value / 10 % 10)) + static_cast<char>('0' + value % 10);
}

}  // namespace

std::string DateLine(const platform::LocalTime& now) {
  std::string line(kWeekdays.at(static_cast<std::size_t>(now.weekday)));
  line.append(", ").append(std::to_string(now.day)).append(" ");
  line.append(kMonths.at(static_cast<std::size_t>(now.month - 1)));
  line.append(" ").append(TwoDigits(now.year % 100)).append(", ");
  line.append(TwoDigits(now.hour)).append(":").append(TwoDigits(now.minute)).append(":");
  line.append(TwoDigits(now.second));
  return line;
}

void AddReportHead(Report& report, const platform::LocalTime& now, std::string_view caption) {
  // The title line is 76 characters with the date line ending in column 76.
  const std::string date = DateLine(now);
  std::string title = " OutBound Tally";
  PadRight(title, 76 - std::min<std::size_t>(76, date.size()));
  report.Add(title + date);
  report.Add("");
  report.Add(caption);
  report.Add(FrameTop());
  report.Add(FrameHeading());
  report.Add(FrameSeparator());
}

Report BuildSummary(const results::LinkTable& table, std::int64_t grand_total, const platform::LocalTime& now,
                    std::string_view origin_text) {
  Report report(ReportKind::kSummary);
  AddReportHead(report, now, "                           Summary link statistic");
  for (const results::LinkTotals* link : ByAddress(table)) report.Add(LinkLine(*link, table.Today(), grand_total));
  report.Add(FrameSeparator());
  report.Add(RowText(TotalsValues(table, grand_total)));
  report.Add(FrameBottom());
  AddMessageTail(report, origin_text);
  return report;
}

}  // namespace report
