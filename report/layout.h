// The table layout that both reports share: the frame lines, the link row
// with its size, age and percentage columns, and the message tail that
// closes a posted report. Frame characters are code page 437 bytes (the
// same codes in code page 866); every other character is ASCII.
#ifndef TALLY_REPORT_LAYOUT_H_
#define TALLY_REPORT_LAYOUT_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "results/link_table.h"
#include "report/report.h"

namespace report {

// The code page 437 characters that frame the table rows: the outer border
// and the column separator.
inline constexpr char kOuterBorder = '\xBA';
inline constexpr char kColumnSeparator = '\xB3';

// Sum over all links of NetMail + ArcMail + Files.
std::int64_t ComputeGrandTotal(const results::LinkTable& table);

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

// DayNumber of a DOS packed date.
std::int32_t PackedDayNumber(std::int32_t packed);

// Days from the packed date `oldest` to the packed date `today`, limited
// to 0..99.
int AgeInDays(std::int32_t oldest, std::int32_t today);

// `total` as a share of `grand_total` in tenths of a percent (0..1000),
// rounded exactly with halves up. A grand total of 0 gives 0.
int ShareInTenths(std::int64_t total, std::int64_t grand_total);

// A share in tenths of a percent with one decimal, right-aligned in 5
// characters ("100.0", " 12.3", "  0.0").
std::string ShareText(int tenths);

// What one row of the table shows, before it becomes text: a link's row or
// the summary's totals row.
struct RowValues {
  std::string address;  // "Zone:Net/Node.Point"; "Total OutBound" in the totals row
  std::int64_t netmail = 0;
  std::int64_t arcmail = 0;
  std::int64_t files = 0;
  std::int64_t total = 0;  // netmail + arcmail + files; the grand total in the totals row
  int age = 0;             // days since the oldest waiting item, 0..99
  int share = 0;           // of the grand total, in tenths of a percent (0..1000)

  bool operator==(const RowValues&) const = default;
};

// The values of the row of `link`, its age counted up to `today`.
RowValues LinkValues(const results::LinkTotals& link, std::int32_t today, std::int64_t grand_total);

// The values of the totals row: the column sums over all links of `table`,
// the grand total, the largest age of the rows and the whole share, which
// is 100.0 even when every link is empty.
RowValues TotalsValues(const results::LinkTable& table, std::int64_t grand_total);

inline constexpr std::size_t kColumnCount = 7;
using Cells = std::array<std::string, kColumnCount>;

// The cells between the outer borders, separated by the column separator.
// The first cell is left-aligned after one space, the others right-aligned
// between two spaces; each is padded to its column's width and a longer
// cell is kept whole, moving the rest of the row to the right.
std::string Row(const Cells& cells);

// The row of `values`: 77 characters when its address has at most 16.
std::string RowText(const RowValues& values);

// RowText(LinkValues(link, today, grand_total)).
std::string LinkLine(const results::LinkTotals& link, std::int32_t today, std::int64_t grand_total);

// The four fixed lines that frame the table, 77 characters each.
std::string FrameTop();
std::string FrameHeading();
std::string FrameSeparator();
std::string FrameBottom();

// Adds the message tail: the empty line, the tear line and the origin line
// " * Origin: <origin_text>".
void AddMessageTail(Report& report, std::string_view origin_text);

}  // namespace report

#endif  // TALLY_REPORT_LAYOUT_H_
