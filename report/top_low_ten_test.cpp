#include "report/top_low_ten.h"

#include <gtest/gtest.h>

#include "report/layout.h"
#include "report/summary.h"

namespace report {
namespace {

const platform::LocalTime kNow = {1997, 10, 5, 0, 9, 5, 3, 0};

// A table of `n` links sorted by size: link i is node i with 1000 - i
// bytes.
results::LinkTable SizeSortedTable(int n) {
  results::LinkTable table;
  table.SetToday(results::PackDate(1997, 10, 5));
  for (int i = 1; i <= n; ++i) {
    table.FindOrAddLink({1, 1, static_cast<std::uint16_t>(i), 0}).NetMail = 1000 - i;
  }
  return table;
}

// Names the lines 1 to LineCount in short: "#i" for the row of node
// i, frame lines by kind, "_" for an empty line, other texts as they are.
std::string Describe(const Report& lines) {
  std::string out;
  for (int k = 1; k <= lines.LineCount(); ++k) {
    const std::string& line = lines.Line(k);
    const std::string row_start = std::string(1, kOuterBorder) + " 1:1/";
    std::string tag;
    if (line.empty()) {
      tag = "_";
    } else if (line == FrameTop()) {
      tag = "top";
    } else if (line == FrameHeading()) {
      tag = "head";
    } else if (line == FrameSeparator()) {
      tag = "sep";
    } else if (line == FrameBottom()) {
      tag = "bottom";
    } else if (line.starts_with(" OutBound Tally") && line.ends_with(DateLine(kNow))) {
      tag = "title";
    } else if (line == "                           Top ten link statistic") {
      tag = "TOP10";
    } else if (line == "                           Low ten link statistic") {
      tag = "LOW10";
    } else if (line.starts_with(row_start)) {
      tag = "#" + line.substr(row_start.size(), line.find('.') - row_start.size());
    } else {
      tag = line;
    }
    out += (k > 1 ? " " : "") + tag;
  }
  return out;
}

TEST(TopLowTenTest, TablesForEachNumberOfLinks) {
  const struct {
    int links;
    int line_count;
    const char* report;
  } cases[] = {
      {0, 14, "title _ TOP10 top head sep bottom _ _ LOW10 top head sep bottom"},
      {1, 16, "title _ TOP10 top head sep #1 bottom _ _ LOW10 top head sep #1 bottom"},
      {10, 34,
       "title _ TOP10 top head sep #1 #2 #3 #4 #5 #6 #7 #8 #9 #10 bottom _ _ LOW10 top head sep "
       "#1 #2 #3 #4 #5 #6 #7 #8 #9 #10 bottom"},
      {15, 34,
       "title _ TOP10 top head sep #1 #2 #3 #4 #5 #6 #7 #8 #9 #10 bottom _ _ LOW10 top head sep "
       "#6 #7 #8 #9 #10 #11 #12 #13 #14 #15 bottom"},
      {25, 34,
       "title _ TOP10 top head sep #1 #2 #3 #4 #5 #6 #7 #8 #9 #10 bottom _ _ LOW10 top head sep "
       "#16 #17 #18 #19 #20 #21 #22 #23 #24 #25 bottom"},
  };
  for (const auto& c : cases) {
    const results::LinkTable table = SizeSortedTable(c.links);
    const Report lines = BuildTopLowTen(table, ComputeGrandTotal(table), kNow, "o");
    ASSERT_EQ(c.line_count, lines.LineCount()) << c.links << " links";
    EXPECT_EQ(c.report, Describe(lines)) << c.links << " links";
    EXPECT_EQ("", lines.Line(c.line_count + 1));
    EXPECT_EQ("--- Tally 1.80beta/OS2", lines.Line(c.line_count + 2));
    EXPECT_EQ(" * Origin: o", lines.Line(c.line_count + 3));
  }
}

// Every row's share is of the grand total, not of the rows shown.
TEST(TopLowTenTest, SharesAreOfTheGrandTotal) {
  results::LinkTable table = SizeSortedTable(25);
  const Report lines = BuildTopLowTen(table, 100000, kNow, "o");
  EXPECT_EQ(LinkLine(table.Links()[0], table.Today(), 100000), lines.Line(7));
  EXPECT_EQ(LinkLine(table.Links()[24], table.Today(), 100000), lines.Line(33));
  EXPECT_NE(std::string::npos, lines.Line(33).find("  1.0% "));
}

}  // namespace
}  // namespace report
