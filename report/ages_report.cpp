#include "report/ages_report.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <span>

#include "common/civil_date.h"
#include "report/layout.h"
#include "report/link_age.h"
#include "report/sorting.h"
#include "report/text_append.h"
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

// `text`, then spaces up to `width` characters; a longer text is kept whole.
void AppendLeft(TextBuffer& line, std::string_view text, std::size_t width) {
  line.append(text);
  if (text.size() < width) line.append(width - text.size(), ' ');
}

// Spaces, then `text`, up to `width` characters; a longer text is kept whole.
void AppendRight(TextBuffer& line, std::string_view text, std::size_t width) {
  if (text.size() < width) line.append(width - text.size(), ' ');
  line.append(text);
}

// Room for any 64-bit count in decimal with a unit after it.
using CompactText = std::array<char, 24>;

// `value` in at most five characters into `text`, dividing by `step`
// while more than four digits remain and naming the division by `units`.
std::string_view CompactInto(CompactText& text, std::int64_t value, std::int64_t step, std::string_view units) {
  std::size_t unit = 0;
  if (value > 99999) {
    while (value > 9999 && unit < units.size()) {
      value /= step;
      ++unit;
    }
  }
  char* end = std::to_chars(text.data(), text.data() + text.size() - 1, value).ptr;
  if (unit > 0) *end++ = units[unit - 1];
  return {text.data(), static_cast<std::size_t>(end - text.data())};
}

constexpr std::string_view kCountUnits = "kMGTPE";
constexpr std::string_view kByteUnits = "KMGTPE";

// One line of a row, the items (`bytes` false) or their bytes: the text
// cell left-aligned after a space, the total and each bucket right-aligned
// after a space, the trend left-aligned after a space when the report has
// its column. Written in place: the report has two of them per link.
std::string RowLine(const std::vector<Column>& columns, std::string_view address, const BucketTotals& total,
                    std::span<const BucketTotals> buckets, bool bytes, std::string_view trend) {
  const std::int64_t step = bytes ? 1024 : 1000;
  const std::string_view units = bytes ? kByteUnits : kCountUnits;
  CompactText text;
  TextBuffer line;
  line.reserve(kLineWidth);
  line.push_back(kOuterBorder);
  line.push_back(' ');
  AppendLeft(line, address, columns[0].width - 1);
  for (std::size_t i = 0; i <= buckets.size(); ++i) {
    const BucketTotals& cell = i == 0 ? total : buckets[i - 1];
    line.push_back(kColumnSeparator);
    line.push_back(' ');
    AppendRight(line, CompactInto(text, bytes ? cell.bytes : cell.count, step, units), columns[i + 1].width - 1);
  }
  if (columns.size() > buckets.size() + 2) {
    line.push_back(kColumnSeparator);
    line.push_back(' ');
    AppendLeft(line, trend, columns.back().width - 1);
  }
  line.push_back(kOuterBorder);
  return line.Take();
}

// "DD.MM.YY" of the local date at `utc_seconds`.
std::string LocalDate(std::int64_t utc_seconds, int offset_minutes) {
  const std::int64_t local = utc_seconds + std::int64_t{offset_minutes} * 60;
  const common::CivilDate date = common::CivilFromDays(common::SplitDaySeconds(local).days);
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
            std::span<const BucketTotals> buckets, const std::pair<std::string, std::string>& trend) {
  BucketTotals total;
  for (const BucketTotals& b : buckets) {
    total.count += b.count;
    total.bytes += b.bytes;
  }
  report.Add(RowLine(columns, address, total, buckets, false, trend.first));
  report.Add(RowLine(columns, "", total, buckets, true, trend.second));
}

// The bucket of `bounds` for an item dated `date`, today being the day
// numbered `today_number` (PackedDayNumber).
std::size_t BucketOf(std::int32_t date, std::int32_t today_number, const AgeBuckets& bounds) {
  const int age = std::max(0, today_number - PackedDayNumber(date));
  return static_cast<std::size_t>(std::upper_bound(bounds.begin(), bounds.end(), age) - bounds.begin());
}

// BucketOf each date, found once per date for a whole report: the links
// of a hub share most of their dates. A date is a DOS packed date, so 16
// bits tell it.
class DateBuckets {
 public:
  DateBuckets(std::int32_t today, const AgeBuckets& bounds)
      : today_number_(PackedDayNumber(today)), bounds_(bounds), known_(bounds.size() < kUnknown ? 65536 : 0, kUnknown) {}

  std::size_t operator()(std::int32_t date) {
    if (known_.empty()) return BucketOf(date, today_number_, bounds_);
    std::uint8_t& bucket = known_[static_cast<std::uint16_t>(date)];
    if (bucket == kUnknown) bucket = static_cast<std::uint8_t>(BucketOf(date, today_number_, bounds_));
    return bucket;
  }

 private:
  static constexpr std::uint8_t kUnknown = 0xFF;
  std::int32_t today_number_;
  const AgeBuckets& bounds_;
  std::vector<std::uint8_t> known_;  // per packed date its bucket, kUnknown until found
};

// Adds the items of `ages` to `buckets`, each into the bucket that
// `bucket_of` tells for its date.
template <typename BucketOfDate>
void CountInto(std::span<BucketTotals> buckets, const results::ItemAges& ages, BucketOfDate&& bucket_of) {
  for (const results::DayTotals& day : ages.Days()) {
    BucketTotals& b = buckets[bucket_of(day.date)];
    b.count += day.count;
    b.bytes += day.bytes;
  }
}

}  // namespace ages_frame

AgeBuckets DefaultAgeBuckets() { return {1, 3, 7, 14, 28}; }

std::vector<BucketTotals> CountBuckets(const results::ItemAges& ages, std::int32_t today, const AgeBuckets& bounds) {
  std::vector<BucketTotals> buckets(bounds.size() + 1);
  const std::int32_t today_number = PackedDayNumber(today);
  ages_frame::CountInto(buckets, ages,
                        [&](std::int32_t date) { return ages_frame::BucketOf(date, today_number, bounds); });
  return buckets;
}

std::string BucketName(const AgeBuckets& bounds, std::size_t i) {
  return i < bounds.size() ? std::to_string(bounds[i]) + "d" : "older";
}

std::string CompactCount(std::int64_t count) {
  ages_frame::CompactText text;
  return std::string(ages_frame::CompactInto(text, count, 1000, ages_frame::kCountUnits));
}

std::string CompactBytes(std::int64_t bytes) {
  ages_frame::CompactText text;
  return std::string(ages_frame::CompactInto(text, bytes, 1024, ages_frame::kByteUnits));
}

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
  // Every link's buckets in one block, a row of `width` per link.
  const std::size_t width = in.buckets.size() + 1;
  ages_frame::DateBuckets bucket_of(table.Today(), in.buckets);
  std::vector<BucketTotals> rows(links.size() * width);
  std::vector<BucketTotals> totals(width);
  for (std::size_t k = 0; k < links.size(); ++k) {
    const std::span<BucketTotals> row(rows.data() + k * width, width);
    ages_frame::CountInto(row, links[k]->Ages, bucket_of);
    for (std::size_t i = 0; i < width; ++i) {
      totals[i].count += row[i].count;
      totals[i].bytes += row[i].bytes;
    }
  }
  ages_frame::AddRow(report, columns, ages_frame::kTotalsLabel, totals, {});
  report.Add(ages_frame::Separator(columns));
  std::string address;
  for (std::size_t k = 0; k < links.size(); ++k) {
    std::pair<std::string, std::string> trend;
    if (in.trends != nullptr) {
      const auto found = in.trends->find(links[k]->Address);
      if (found != in.trends->end()) trend = ages_frame::TrendCells(found->second, in.utc_offset_minutes);
    }
    address.clear();
    AppendAddress(address, links[k]->Address);
    ages_frame::AddRow(report, columns, address, std::span(rows.data() + k * width, width), trend);
  }
  report.Add(ages_frame::Bottom(columns));
  AddMessageTail(report, in.origin);
  return report;
}

}  // namespace report
