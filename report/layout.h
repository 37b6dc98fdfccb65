// The table layout that both reports share: the frame lines, the link row
// with its size, age and percentage columns, and the message tail that
// closes a posted report. Frame characters are code page 437 bytes (the
// same codes in code page 866); every other character is ASCII.
#ifndef TALLY_REPORT_LAYOUT_H_
#define TALLY_REPORT_LAYOUT_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "outbound/link_table.h"
#include "report/report_lines.h"

namespace report {

// The code page 437 characters that frame the table rows: the outer border
// and the column separator.
inline constexpr char kOuterBorder = '\xBA';
inline constexpr char kColumnSeparator = '\xB3';

// Sum over all links of NetMail + ArcMail + Files.
std::int64_t ComputeGrandTotal(const outbound::LinkTable& table);

// Appends spaces to `s` until it has `width` characters; never cuts.
void PadRight(std::string& s, std::size_t width);

// `text` right-aligned in `width` characters; a longer text is kept whole.
std::string RightAligned(std::string text, std::size_t width);

// An 8-character size for a count of at least 0: while the value is above
// 999 999 it is divided by 1024 and the unit steps through " ", "K", "M",
// "G", "T", "P"; the digits, with one space before the last three, are
// right-aligned in 7 characters and the unit follows.
std::string FormatSize(std::int64_t bytes);

// A day count whose differences are exact from 1 January 1980 to
// 28 February 2100 (2100 counts as a leap year).
std::int32_t DayNumber(std::int32_t year, int month, int day);

// Days from the packed date `oldest` to the packed date `today`, limited
// to 0..99.
int AgeInDays(std::int32_t oldest, std::int32_t today);

// `total` as a share of `grand_total` in percent, rounded exactly to one
// decimal with halves up, right-aligned in 5 characters ("100.0",
// " 12.3"). A grand total of 0 gives "  0.0".
std::string PercentText(std::int64_t total, std::int64_t grand_total);

// The row of `link` (77 characters when its address text has at most 16);
// *age receives the age column's value (0..99).
std::string LinkLine(const outbound::LinkTotals& link, std::int32_t today, std::int64_t grand_total, int* age);

// The four fixed lines that frame the table, 77 characters each.
std::string FrameTop();
std::string FrameHeading();
std::string FrameSeparator();
std::string FrameBottom();

// Stores the empty line, the tear line and the origin line
// " * Origin: <origin_text>" as lines LineCount + 1 to LineCount + 3.
void StoreMessageTail(ReportLines& lines, std::string_view origin_text);

}  // namespace report

#endif  // TALLY_REPORT_LAYOUT_H_
