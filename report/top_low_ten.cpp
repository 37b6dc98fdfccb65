#include "report/top_low_ten.h"

#include <algorithm>

#include "report/layout.h"

namespace report {

void BuildTopLowTen(const results::LinkTable& table, std::int64_t grand_total, std::string_view origin_text,
                    ReportLines& lines) {
  const std::vector<results::LinkTotals>& links = table.Links();
  const std::size_t count = links.size();
  const std::size_t shown = std::min<std::size_t>(10, count);

  lines.Set(3, "                           Top ten link statistic");
  int k = 7;
  for (std::size_t i = 0; i < shown; ++i) lines.Set(k++, LinkLine(links[i], table.Today(), grand_total));
  lines.Set(k++, FrameBottom());
  lines.Set(k++, "");
  lines.Set(k++, "");
  lines.Set(k++, "                           Low ten link statistic");
  lines.Set(k++, FrameTop());
  lines.Set(k++, FrameHeading());
  lines.Set(k++, FrameSeparator());
  // The low table keeps the size order: the smallest link of all comes last.
  for (std::size_t i = count - shown; i < count; ++i) lines.Set(k++, LinkLine(links[i], table.Today(), grand_total));
  lines.Set(k, FrameBottom());
  lines.SetLineCount(k);
  StoreMessageTail(lines, origin_text);
}

}  // namespace report
