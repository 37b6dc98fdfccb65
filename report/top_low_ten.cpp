#include "report/top_low_ten.h"

#include <algorithm>

#include "report/layout.h"
#include "report/sorting.h"
#include "report/summary.h"

namespace report {

Report BuildTopLowTen(const results::LinkTable& table, std::int64_t grand_total, const platform::LocalTime& now,
                      std::string_view origin_text) {
  const LinkView links = BySize(table);
  const std::size_t count = links.size();
  const std::size_t shown = std::min<std::size_t>(10, count);

  Report report(ReportKind::kTopLowTen);
  AddReportHead(report, now, "                           Top ten link statistic");
  for (std::size_t i = 0; i < shown; ++i) report.Add(LinkLine(*links[i], table.Today(), grand_total));
  report.Add(FrameBottom());
  report.Add("");
  report.Add("");
  report.Add("                           Low ten link statistic");
  report.Add(FrameTop());
  report.Add(FrameHeading());
  report.Add(FrameSeparator());
  // The low table keeps the size order: the smallest link of all comes last.
  for (std::size_t i = count - shown; i < count; ++i) report.Add(LinkLine(*links[i], table.Today(), grand_total));
  report.Add(FrameBottom());
  AddMessageTail(report, origin_text);
  return report;
}

}  // namespace report
