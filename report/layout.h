// The table layout that both reports share: the frame lines (code page
// 437), the link row with its size, age and percentage columns, and the
// message tail that closes a posted report.
#ifndef TALLY_REPORT_LAYOUT_H_
#define TALLY_REPORT_LAYOUT_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "outbound/link_table.h"
#include "report/report_lines.h"

namespace report {

// Sum over all links of NetMail + ArcMail + Files.
std::int64_t ComputeGrandTotal(const outbound::LinkTable& table);

// Appends spaces to `s` until it has `width` characters; never cuts.
void PadRight(std::string& s, std::size_t width);

// An 8-character size: digits right-aligned in 7 with one space before the
// last three, then the unit " ", "K", "M", "G" or "T".
std::string FormatSize(std::int64_t bytes);

// A day count whose differences are exact from 1980 to February 2100.
std::int32_t DayNumber(std::int32_t year, int month, int day);

// The row of `link`; *age receives the age column's value (0..99).
std::string LinkLine(const outbound::LinkTotals& link, std::int32_t today, std::int64_t grand_total, int* age);

// Stores the frame lines.
std::string FrameTop();
std::string FrameHeading();
std::string FrameSeparator();
std::string FrameBottom();

// Stores the empty line, the tear line and the origin line after LineCount.
void StoreMessageTail(ReportLines& lines, std::string_view origin_text);

}  // namespace report

#endif  // TALLY_REPORT_LAYOUT_H_
