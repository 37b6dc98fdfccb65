#include "report/ages_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/box_text.h"

namespace report {
namespace {

using results::Flavour;
using results::ItemKind;
using results::PackDate;

platform::LocalTime Sunday5Oct97() {
  platform::LocalTime t;
  t.year = 1997;
  t.month = 10;
  t.day = 5;
  t.weekday = 0;
  t.hour = 9;
  t.minute = 5;
  t.second = 3;
  return t;
}

// Each item's age (run on 5 Oct 97) against the bounds: younger than a
// bound goes below it, as old as a bound goes above it.
TEST(AgesReportTest, CountsItemsIntoBuckets) {
  const std::int32_t today = PackDate(1997, 10, 5);
  const struct {
    int year, month, day;  // the item's date
    std::size_t bucket;    // with 1d 3d 7d 14d 28d older
    std::size_t bucket7;   // with 7d older
  } cases[] = {
      {1997, 10, 6, 0, 0},   // tomorrow: 0 days old
      {1997, 10, 5, 0, 0},   // today
      {1997, 10, 4, 1, 0},   // 1 day
      {1997, 10, 3, 1, 0},   // 2 days
      {1997, 10, 2, 2, 0},   // 3 days
      {1997, 9, 29, 2, 0},   // 6 days
      {1997, 9, 28, 3, 1},   // 7 days
      {1997, 9, 22, 3, 1},   // 13 days
      {1997, 9, 21, 4, 1},   // 14 days
      {1997, 9, 8, 4, 1},    // 27 days
      {1997, 9, 7, 5, 1},    // 28 days
      {1996, 10, 5, 5, 1},   // a year
  };
  for (const auto& c : cases) {
    results::ItemAges ages;
    ages.Add(Flavour::kNormal, ItemKind::kBoxFile, PackDate(c.year, c.month, c.day), 10);
    ages.Add(Flavour::kHold, ItemKind::kFlowFile, PackDate(c.year, c.month, c.day), 0);
    std::vector<BucketTotals> expected(6);
    expected[c.bucket] = {2, 10};
    EXPECT_EQ(expected, CountBuckets(ages, today, DefaultAgeBuckets())) << c.year << "-" << c.month << "-" << c.day;
    std::vector<BucketTotals> expected7(2);
    expected7[c.bucket7] = {2, 10};
    EXPECT_EQ(expected7, CountBuckets(ages, today, {7})) << c.year << "-" << c.month << "-" << c.day;
  }
  EXPECT_EQ(std::vector<BucketTotals>(6), CountBuckets(results::ItemAges(), today, DefaultAgeBuckets()));
}

TEST(AgesReportTest, NamesAndCompactNumbers) {
  EXPECT_EQ("1d", BucketName(DefaultAgeBuckets(), 0));
  EXPECT_EQ("28d", BucketName(DefaultAgeBuckets(), 4));
  EXPECT_EQ("older", BucketName(DefaultAgeBuckets(), 5));
  const struct {
    std::int64_t value;
    const char* count;
    const char* bytes;
  } cases[] = {
      {0, "0", "0"},
      {99999, "99999", "99999"},
      {100000, "100k", "97K"},
      {9999999, "9999k", "9765K"},
      {10240000, "10M", "9M"},
      {9223372036854775807, "9223P", "8191P"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.count, CompactCount(c.value)) << c.value;
    EXPECT_EQ(c.bytes, CompactBytes(c.value)) << c.value;
  }
}

// Three links, worked out by hand (run on 5 Oct 97):
//   2:5020/2.0   a message of today (100), one of 2 days (200), a box
//                file of 30 days (5 000): total 5 300.
//   1:125/111.0  a packet of 10 days (150 000) and its flow file (0):
//                total 150 000, 146K.
//   2:5020/10.3  a message of 7 days (326).
// Largest first: 1:125/111, 2:5020/2, 2:5020/10.3. The total row: 6 items,
// 155 626 bytes (151K); 14d holds 3 items, 150 326 bytes (146K).
results::LinkTable ThreeLinks() {
  results::LinkTable table;
  table.SetToday(PackDate(1997, 10, 5));
  const auto link = [&](const char* text) -> results::LinkTotals& {
    fido::FidoAddress a;
    EXPECT_TRUE(fido::ParseAddress(text, &a));
    return table.FindOrAddLink(a);
  };
  results::LinkTotals& a = link("2:5020/2.0");
  a.NetMail = 300;
  a.Files = 5000;
  a.Ages.Add(Flavour::kNormal, ItemKind::kMessage, PackDate(1997, 10, 5), 100);
  a.Ages.Add(Flavour::kCrash, ItemKind::kMessage, PackDate(1997, 10, 3), 200);
  a.Ages.Add(Flavour::kHold, ItemKind::kBoxFile, PackDate(1997, 9, 5), 5000);
  results::LinkTotals& b = link("1:125/111.0");
  b.ArcMail = 150000;
  b.Ages.Add(Flavour::kNormal, ItemKind::kPacket, PackDate(1997, 9, 25), 150000);
  b.Ages.Add(Flavour::kNormal, ItemKind::kFlowFile, PackDate(1997, 9, 25), 0);
  results::LinkTotals& c = link("2:5020/10.3");
  c.NetMail = 326;
  c.Ages.Add(Flavour::kNormal, ItemKind::kMessage, PackDate(1997, 9, 28), 326);
  return table;
}

TEST(AgesReportTest, TableByHand) {
  const results::LinkTable table = ThreeLinks();
  AgesReportInput in;
  in.table = &table;
  in.now = Sunday5Oct97();
  in.origin = "Example Node";
  const char* const expected[] = {
      " OutBound Tally                                   Sunday, 5 Okt 97, 09:05:03",
      "",
      "                    Age buckets link statistic (items, bytes)",
      "╔═════════════════╤══════╤══════╤══════╤══════╤══════╤══════╤══════╗",
      "║     Address     │Total │  1d  │  3d  │  7d  │ 14d  │ 28d  │older ║",
      "╠═════════════════╪══════╪══════╪══════╪══════╪══════╪══════╪══════╣",
      "║ Total OutBound  │     6│     1│     1│     0│     3│     0│     1║",
      "║                 │  151K│   100│   200│     0│  146K│     0│  5000║",
      "╠═════════════════╪══════╪══════╪══════╪══════╪══════╪══════╪══════╣",
      "║ 1:125/111.0     │     2│     0│     0│     0│     2│     0│     0║",
      "║                 │  146K│     0│     0│     0│  146K│     0│     0║",
      "║ 2:5020/2.0      │     3│     1│     1│     0│     0│     0│     1║",
      "║                 │  5300│   100│   200│     0│     0│     0│  5000║",
      "║ 2:5020/10.3     │     1│     0│     0│     0│     1│     0│     0║",
      "║                 │   326│     0│     0│     0│   326│     0│     0║",
      "╚═════════════════╧══════╧══════╧══════╧══════╧══════╧══════╧══════╝",
  };
  const Report r = BuildAgesReport(in);
  EXPECT_EQ(ReportKind::kAges, r.kind());
  ASSERT_EQ(static_cast<int>(std::size(expected)), r.LineCount());
  for (int k = 1; k <= r.LineCount(); ++k) EXPECT_EQ(Cp437(expected[k - 1]), r.Line(k)) << "line " << k;
  const std::vector<std::string> tail = {"", "--- Tally 1.80beta/OS2", " * Origin: Example Node"};
  EXPECT_EQ(tail, r.tail());
}

// Links that share dates each count their own items: a date falls into
// the same bucket for every link, a date after today is 0 days old, and
// the same day of another month or year is a date of its own.
TEST(AgesReportTest, LinksSharingDates) {
  results::LinkTable table;
  table.SetToday(PackDate(1997, 10, 5));
  const struct {
    const char* address;
    int year, month, day;
    std::int64_t bytes;
  } items[] = {
      {"2:5020/1.0", 1997, 10, 5, 10}, {"2:5020/1.0", 1997, 9, 5, 20}, {"2:5020/1.0", 1997, 10, 6, 40},
      {"2:5020/2.0", 1997, 9, 5, 1},   {"2:5020/2.0", 1997, 10, 4, 2}, {"2:5020/2.0", 1996, 10, 5, 4},
  };
  for (const auto& item : items) {
    fido::FidoAddress a;
    ASSERT_TRUE(fido::ParseAddress(item.address, &a));
    results::LinkTotals& link = table.FindOrAddLink(a);
    link.NetMail += item.bytes;
    link.Ages.Add(Flavour::kNormal, ItemKind::kMessage, PackDate(item.year, item.month, item.day), item.bytes);
  }
  AgesReportInput in;
  in.table = &table;
  in.now = Sunday5Oct97();
  const Report r = BuildAgesReport(in);
  const struct {
    int line;
    const char* text;
  } expected[] = {
      {7, "║ Total OutBound  │     6│     2│     1│     0│     0│     0│     3║"},
      {8, "║                 │    77│    50│     2│     0│     0│     0│    25║"},
      {10, "║ 2:5020/1.0      │     3│     2│     0│     0│     0│     0│     1║"},
      {11, "║                 │    70│    50│     0│     0│     0│     0│    20║"},
      {12, "║ 2:5020/2.0      │     3│     0│     1│     0│     0│     0│     2║"},
      {13, "║                 │     7│     0│     2│     0│     0│     0│     5║"},
  };
  for (const auto& e : expected) EXPECT_EQ(Cp437(e.text), r.Line(e.line)) << "line " << e.line;
}

// With the trends of a history: since when mail waits (the local date of
// that run) and for how many runs the queue has grown; a link the history
// gave nothing for has an empty cell. Other buckets change the columns.
TEST(AgesReportTest, TrendColumnAndOtherBuckets) {
  const results::LinkTable table = ThreeLinks();
  LinkTrends trends;
  fido::FidoAddress a, b;
  ASSERT_TRUE(fido::ParseAddress("2:5020/2.0", &a));
  ASSERT_TRUE(fido::ParseAddress("1:125/111.0", &b));
  trends[b].waiting_since = 874756800;  // 20 Sep 97 12:00 UTC
  trends[b].growing_runs = 6;
  trends[a].waiting_since = 876004200;  // 4 Oct 97 22:30 UTC: 5 Oct at UTC+2
  trends[a].growing_runs = 1;
  AgesReportInput in;
  in.table = &table;
  in.now = Sunday5Oct97();
  in.origin = "o";
  in.buckets = {3, 9999};
  in.trends = &trends;
  in.utc_offset_minutes = 120;
  const char* const expected[] = {
      "╔═════════════════╤══════╤══════╤══════╤══════╤═══════════╗",
      "║     Address     │Total │  3d  │9999d │older │   Trend   ║",
      "╠═════════════════╪══════╪══════╪══════╪══════╪═══════════╣",
      "║ Total OutBound  │     6│     2│     4│     0│           ║",
      "║                 │  151K│   300│  151K│     0│           ║",
      "╠═════════════════╪══════╪══════╪══════╪══════╪═══════════╣",
      "║ 1:125/111.0     │     2│     0│     2│     0│ 20.09.97  ║",
      "║                 │  146K│     0│  146K│     0│ +6 runs   ║",
      "║ 2:5020/2.0      │     3│     2│     1│     0│ 05.10.97  ║",
      "║                 │  5300│   300│  5000│     0│ +1 run    ║",
      "║ 2:5020/10.3     │     1│     0│     1│     0│           ║",
      "║                 │   326│     0│   326│     0│           ║",
      "╚═════════════════╧══════╧══════╧══════╧══════╧═══════════╝",
  };
  const Report r = BuildAgesReport(in);
  ASSERT_EQ(static_cast<int>(std::size(expected)) + 3, r.LineCount());
  for (int k = 4; k <= r.LineCount(); ++k) EXPECT_EQ(Cp437(expected[k - 4]), r.Line(k)) << "line " << k;
}

// The widest report, five bounds and the trend column, fills the 80
// columns exactly; an empty table has its total row alone.
TEST(AgesReportTest, WidestFitsAndEmptyTable) {
  results::LinkTable table;
  table.SetToday(PackDate(1997, 10, 5));
  const LinkTrends trends;
  AgesReportInput in;
  in.table = &table;
  in.now = Sunday5Oct97();
  in.trends = &trends;
  const Report r = BuildAgesReport(in);
  ASSERT_EQ(10, r.LineCount());
  for (int k = 4; k <= r.LineCount(); ++k) EXPECT_EQ(kLineWidth, r.Line(k).size()) << "line " << k;
  EXPECT_EQ(Cp437("║ Total OutBound  │     0│     0│     0│     0│     0│     0│     0│           ║"), r.Line(7));
}

}  // namespace
}  // namespace report
