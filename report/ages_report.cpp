#include "report/ages_report.h"

#include <algorithm>
#include <cstdio>

#include "common/civil_date.h"
#include "report/layout.h"
#include "report/link_age.h"
#include "report/sorting.h"
#include "report/summary.h"

namespace report {

// Named, not anonymous: the other reports' units keep helpers of the same
// names, and a unity build puts them into one unit.
namespace ages_frame {

// Code page 437 box-drawing characters, as the other reports draw them.
constexpr char kDoubleDownRight = '\xC9';
constexpr char kDoubleDownLeft = '\xBB';
constexpr char kDoubleUpRight = '\xC8';
constexpr char kDoubleUpLeft = '\xBC';
constexpr char kDoubleHorizontal = '\xCD';
constexpr char kDownSingle = '\xD1';
constexpr char kCrossSingle = '\xD8';
constexpr char kUpSingle = '\xCF';
constexpr char kDoubleVerticalRight = '\xCC';
constexpr char kDoubleVerticalLeft = '\xB9';

constexpr std::size_t kAddressWidth = 17;
constexpr std::size_t kNumberWidth = 6;  // one space and five characters
constexpr std::size_t kTrendWidth = 11;  // one space and ten characters

constexpr std::string_view kTotalsLabel = "Total OutBound";

// The columns of one report: their inner widths and titles.
struct Column {
  std::size_t width;
  std::string title;
};

std::vector<Column> Columns(const AgesReportInput& in) {
  std::vector<Column> columns = {{kAddressWidth, "Address"}, {kNumberWidth, "Total"}};
  for (std::size_t i = 0; i <= in.buckets.size(); ++i) columns.push_back({kNumberWidth, BucketName(in.buckets, i)});
  if (in.trends != nullptr) columns.push_back({kTrendWidth, "Trend"});
  return columns;
}

std::string FrameLine(const std::vector<Column>& columns, char left, char joint, char right) {
  std::string line(1, left);
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) line.push_back(joint);
    line.append(columns[i].width, kDoubleHorizontal);
  }
  line.push_back(right);
  return line;
}

std::string Top(const std::vector<Column>& c) { return FrameLine(c, kDoubleDownRight, kDownSingle, kDoubleDownLeft); }
std::string Separator(const std::vector<Column>& c) {
  return FrameLine(c, kDoubleVerticalRight, kCrossSingle, kDoubleVerticalLeft);
}
std::string Bottom(const std::vector<Column>& c) { return FrameLine(c, kDoubleUpRight, kUpSingle, kDoubleUpLeft); }

// Cells that fill their columns, between the outer borders.
std::string JoinCells(const std::vector<std::string>& cells) {
  std::string line(1, kOuterBorder);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) line.push_back(kColumnSeparator);
    line += cells[i];
  }
  line.push_back(kOuterBorder);
  return line;
}

std::string Heading(const std::vector<Column>& columns) {
  // Each title is centred, with the odd space on its right.
  std::vector<std::string> cells;
  for (const Column& c : columns) {
    std::string cell = std::string((c.width - std::min(c.width, c.title.size())) / 2, ' ') + c.title;
    PadRight(cell, c.width);
    cells.push_back(std::move(cell));
  }
  return JoinCells(cells);
}

// A row: the text cell left-aligned after a space, the numbers right-
// aligned after a space, the trend left-aligned after a space.
std::string RowLine(const std::vector<Column>& columns, std::string_view address,
                    const std::vector<std::string>& numbers, std::string_view trend) {
  std::vector<std::string> cells;
  std::string first = " " + std::string(address);
  PadRight(first, columns[0].width);
  cells.push_back(std::move(first));
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    cells.push_back(" " + RightAligned(numbers[i], columns[i + 1].width - 1));
  }
  if (columns.size() > numbers.size() + 1) {
    std::string cell = " " + std::string(trend);
    PadRight(cell, columns.back().width);
    cells.push_back(std::move(cell));
  }
  return JoinCells(cells);
}

std::string Compact(std::int64_t value, std::int64_t step, std::string_view units) {
  if (value <= 99999) return std::to_string(value);
  std::size_t unit = 0;
  while (value > 9999 && unit < units.size()) {
    value /= step;
    ++unit;
  }
  return std::to_string(value) + units[unit - 1];
}

// "DD.MM.YY" of the local date at `utc_seconds`.
std::string LocalDate(std::int64_t utc_seconds, int offset_minutes) {
  const std::int64_t local = utc_seconds + std::int64_t{offset_minutes} * 60;
  std::int64_t days = local / 86400;
  if (local % 86400 < 0) --days;
  const common::CivilDate date = common::CivilFromDays(days);
  char text[32];
  std::snprintf(text, sizeof text, "%02d.%02d.%02d", date.day, date.month,
                static_cast<int>((date.year % 100 + 100) % 100));
  return text;
}

// The two lines of a link's trend cell: since when mail waits, and for
// how many runs the queue has grown.
std::pair<std::string, std::string> TrendCells(const LinkTrendFigures& t, int offset_minutes) {
  std::pair<std::string, std::string> cells;
  if (t.waiting_since) cells.first = LocalDate(*t.waiting_since, offset_minutes);
  if (t.growing_runs > 0) {
    cells.second = "+" + std::to_string(std::min(t.growing_runs, 9999)) + (t.growing_runs == 1 ? " run" : " runs");
  }
  return cells;
}

// The two lines of one row: the items, then their bytes, per column.
void AddRow(Report& report, const std::vector<Column>& columns, std::string_view address,
            const std::vector<BucketTotals>& buckets, const std::pair<std::string, std::string>& trend) {
  BucketTotals total;
  for (const BucketTotals& b : buckets) {
    total.count += b.count;
    total.bytes += b.bytes;
  }
  std::vector<std::string> counts = {CompactCount(total.count)};
  std::vector<std::string> bytes = {CompactBytes(total.bytes)};
  for (const BucketTotals& b : buckets) {
    counts.push_back(CompactCount(b.count));
    bytes.push_back(CompactBytes(b.bytes));
  }
  report.Add(RowLine(columns, address, counts, trend.first));
  report.Add(RowLine(columns, "", bytes, trend.second));
}

}  // namespace ages_frame

AgeBuckets DefaultAgeBuckets() { return {1, 3, 7, 14, 28}; }

std::vector<BucketTotals> CountBuckets(const results::ItemAges& ages, std::int32_t today, const AgeBuckets& bounds) {
  std::vector<BucketTotals> buckets(bounds.size() + 1);
  for (const results::DayTotals& day : ages.Days()) {
    const int age = DaysBetween(day.date, today);
    const auto at = std::upper_bound(bounds.begin(), bounds.end(), age);
    BucketTotals& b = buckets[static_cast<std::size_t>(at - bounds.begin())];
    b.count += day.count;
    b.bytes += day.bytes;
  }
  return buckets;
}

std::string BucketName(const AgeBuckets& bounds, std::size_t i) {
  return i < bounds.size() ? std::to_string(bounds[i]) + "d" : "older";
}

std::string CompactCount(std::int64_t count) { return ages_frame::Compact(count, 1000, "kMGTPE"); }

std::string CompactBytes(std::int64_t bytes) { return ages_frame::Compact(bytes, 1024, "KMGTPE"); }

Report BuildAgesReport(const AgesReportInput& in) {
  const results::LinkTable& table = *in.table;
  const std::vector<ages_frame::Column> columns = ages_frame::Columns(in);

  Report report(ReportKind::kAges);
  // The title line is 76 characters with the date line ending in column 76.
  const std::string date = DateLine(in.now);
  std::string title = " OutBound Tally";
  PadRight(title, 76 - std::min<std::size_t>(76, date.size()));
  report.Add(title + date);
  report.Add("");
  report.Add("                    Age buckets link statistic (items, bytes)");
  report.Add(ages_frame::Top(columns));
  report.Add(ages_frame::Heading(columns));
  report.Add(ages_frame::Separator(columns));

  const LinkView links = BySize(table);
  std::vector<std::vector<BucketTotals>> rows;
  rows.reserve(links.size());
  std::vector<BucketTotals> totals(in.buckets.size() + 1);
  for (const results::LinkTotals* link : links) {
    rows.push_back(CountBuckets(link->Ages, table.Today(), in.buckets));
    for (std::size_t i = 0; i < totals.size(); ++i) {
      totals[i].count += rows.back()[i].count;
      totals[i].bytes += rows.back()[i].bytes;
    }
  }
  ages_frame::AddRow(report, columns, ages_frame::kTotalsLabel, totals, {});
  report.Add(ages_frame::Separator(columns));
  for (std::size_t k = 0; k < links.size(); ++k) {
    std::pair<std::string, std::string> trend;
    if (in.trends != nullptr) {
      const auto found = in.trends->find(links[k]->Address);
      if (found != in.trends->end()) trend = ages_frame::TrendCells(found->second, in.utc_offset_minutes);
    }
    ages_frame::AddRow(report, columns, fido::AddressText(links[k]->Address), rows[k], trend);
  }
  report.Add(ages_frame::Bottom(columns));
  AddMessageTail(report, in.origin);
  return report;
}

}  // namespace report
