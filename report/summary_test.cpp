#include "report/summary.h"

#include <gtest/gtest.h>

#include "tests/support/box_text.h"
#include "report/layout.h"

namespace report {
namespace {

platform::LocalTime Time(int year, int month, int day, int weekday, int hour, int minute, int second) {
  platform::LocalTime t;
  t.year = year;
  t.month = month;
  t.day = day;
  t.weekday = weekday;
  t.hour = hour;
  t.minute = minute;
  t.second = second;
  return t;
}

TEST(SummaryTest, DateLineAndTitleLine) {
  const struct {
    platform::LocalTime now;
    const char* date;
  } cases[] = {
      {Time(1997, 10, 5, 0, 9, 5, 3), "Sunday, 5 Okt 97, 09:05:03"},
      {Time(1997, 9, 24, 3, 23, 59, 59), "Wednesday, 24 Sep 97, 23:59:59"},
      {Time(1997, 1, 6, 1, 0, 0, 0), "Monday, 6 Jan 97, 00:00:00"},
      {Time(2000, 2, 29, 2, 12, 30, 9), "Tuesday, 29 Feb 00, 12:30:09"},
      {Time(2001, 12, 1, 6, 7, 8, 9), "Saturday, 1 Dec 01, 07:08:09"},
      {Time(2005, 11, 10, 4, 10, 0, 0), "Thursday, 10 Nov 05, 10:00:00"},
      {Time(2010, 3, 12, 5, 10, 0, 0), "Friday, 12 Mar 10, 10:00:00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.date, DateLine(c.now));
    const Report lines = BuildSummary(results::LinkTable(), 0, c.now, "o");
    const std::string title = lines.Line(1);
    EXPECT_EQ(76u, title.size()) << c.date;
    EXPECT_EQ(std::string(" OutBound Tally") + std::string(61 - std::string(c.date).size(), ' ') + c.date, title);
  }
}

TEST(SummaryTest, NoLinks) {
  const Report lines = BuildSummary(results::LinkTable(), 0, Time(1997, 10, 5, 0, 9, 5, 3), "Example Node");
  EXPECT_EQ(9, lines.LineCount());
  EXPECT_EQ(FrameSeparator(), lines.Line(7));
  EXPECT_EQ(Cp437("║ Total OutBound  │       0  │       0  │       0  │       0  │  0 │ 100.0% ║"), lines.Line(8));
  EXPECT_EQ(FrameBottom(), lines.Line(9));
  EXPECT_EQ("", lines.Line(10));
  EXPECT_EQ("--- Tally 1.80beta/OS2", lines.Line(11));
  EXPECT_EQ(" * Origin: Example Node", lines.Line(12));
}

// The totals line adds the columns up and may change units where the rows
// do not; its age is the largest the rows show.
TEST(SummaryTest, TotalsLineSumsTheColumns) {
  results::LinkTable table;
  table.SetToday(results::PackDate(1997, 10, 5));
  for (std::uint16_t node = 1; node <= 10; ++node) {
    results::LinkTotals& link = table.FindOrAddLink({2, 5020, node, 0});
    link.ArcMail = 200000;
  }
  table.FindOrAddLink({2, 5020, 4, 0}).OldestDate = results::PackDate(1997, 9, 20);
  table.FindOrAddLink({2, 5020, 8, 0}).OldestDate = results::PackDate(1997, 10, 1);
  const Report lines = BuildSummary(table, ComputeGrandTotal(table), Time(1997, 10, 5, 0, 9, 5, 3), "o");
  EXPECT_EQ(19, lines.LineCount());
  EXPECT_EQ(Cp437("║ 2:5020/4.0      │       0  │ 200 000  │       0  │ 200 000  │ 15 │  10.0% ║"), lines.Line(10));
  EXPECT_EQ(FrameSeparator(), lines.Line(17));
  EXPECT_EQ(Cp437("║ Total OutBound  │       0  │   1 953K │       0  │   1 953K │ 15 │ 100.0% ║"), lines.Line(18));
  EXPECT_EQ(FrameBottom(), lines.Line(19));
}

TEST(SummaryTest, FullTableUsesLines1To252) {
  results::LinkTable table;
  table.SetToday(results::PackDate(1997, 10, 5));
  for (std::uint16_t node = 1; node <= 240; ++node) table.FindOrAddLink({2, 5020, node, 0}).NetMail = node;
  table.FindOrAddLink({2, 5020, 1, 0}).OldestDate = results::PackDate(1990, 1, 1);
  const Report lines = BuildSummary(table, ComputeGrandTotal(table), Time(1997, 10, 5, 0, 9, 5, 3), "o");
  EXPECT_EQ(249, lines.LineCount());
  EXPECT_EQ(Cp437("║ 2:5020/240.0    │     240  │       0  │       0  │     240  │  0 │   0.8% ║"), lines.Line(246));
  EXPECT_EQ(Cp437("║ Total OutBound  │  28 920  │       0  │       0  │  28 920  │ 99 │ 100.0% ║"), lines.Line(248));
  EXPECT_EQ(" * Origin: o", lines.Line(252));
}

}  // namespace
}  // namespace report
