#include "report/layout.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>

#include "tests/support/box_text.h"

namespace report {

// Shows the values in a failure message.
void PrintTo(const RowValues& v, std::ostream* os) {
  *os << "{" << v.address << ", " << v.netmail << ", " << v.arcmail << ", " << v.files << ", " << v.total << ", "
      << v.age << ", " << v.share << "}";
}

namespace {

using results::LinkTotals;
using results::PackDate;

LinkTotals Link(fido::FidoAddress address, std::int64_t netmail, std::int64_t arcmail, std::int64_t files,
                std::int32_t oldest) {
  LinkTotals link;
  link.Address = address;
  link.NetMail = netmail;
  link.ArcMail = arcmail;
  link.Files = files;
  link.OldestDate = oldest;
  return link;
}

// Puts `links` into `table` in their order.
void Fill(results::LinkTable& table, const std::vector<LinkTotals>& links) {
  for (const LinkTotals& link : links) table.FindOrAddLink(link.Address) = link;
}

TEST(LayoutTest, FormatSize) {
  const struct {
    std::int64_t bytes;
    const char* text;
  } cases[] = {
      {0, "      0 "},
      {999, "    999 "},
      {1000, "  1 000 "},
      {12345, " 12 345 "},
      {999999, "999 999 "},
      {1000000, "    976K"},
      {1048576, "  1 024K"},
      {1023999999, "999 999K"},
      {1024000000, "    976M"},
      {2147483647, "  2 047M"},
      // Beyond 32 bits the units go on.
      {4294967296LL, "  4 096M"},
      {1048575999999LL, "999 999M"},
      {1048576000000LL, "    976G"},
      {1073741824000LL, "  1 000G"},
      {1099511627776000LL, "  1 000T"},
      {1073741824000000LL, "    976T"},
      {1099511627776000000LL, "    976P"},
      {std::numeric_limits<std::int64_t>::max(), "  8 191P"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text, FormatSize(c.bytes)) << c.bytes;
}

TEST(LayoutTest, PadRightNeverCuts) {
  std::string s = "ab";
  PadRight(s, 5);
  EXPECT_EQ("ab   ", s);
  PadRight(s, 3);
  EXPECT_EQ("ab   ", s);
}

// Consecutive days differ by exactly one over the whole range of packed
// dates the formula covers.
TEST(LayoutTest, DayNumberCountsEveryDayFrom1980To2100) {
  using namespace std::chrono;
  const sys_days last = year{2100} / February / 28;
  std::int32_t previous = DayNumber(1980, 1, 1);
  for (sys_days d = sys_days{year{1980} / January / 2}; d <= last; d += days{1}) {
    const year_month_day ymd{d};
    const std::int32_t current =
        DayNumber(int{ymd.year()}, static_cast<int>(unsigned{ymd.month()}), static_cast<int>(unsigned{ymd.day()}));
    ASSERT_EQ(previous + 1, current) << int{ymd.year()} << "-" << unsigned{ymd.month()} << "-" << unsigned{ymd.day()};
    previous = current;
  }
}

TEST(LayoutTest, AgeIsDaysUpTo99) {
  const struct {
    std::int32_t oldest, today;
    int age;
  } cases[] = {
      {PackDate(1997, 10, 5), PackDate(1997, 10, 5), 0},
      {PackDate(1997, 10, 2), PackDate(1997, 10, 5), 3},
      {PackDate(1996, 2, 28), PackDate(1996, 3, 1), 2},  // leap year
      {PackDate(1997, 2, 28), PackDate(1997, 3, 1), 1},
      {PackDate(1999, 12, 31), PackDate(2000, 1, 1), 1},
      {PackDate(1997, 6, 28), PackDate(1997, 10, 5), 99},
      {PackDate(1997, 6, 27), PackDate(1997, 10, 5), 99},  // 100 days
      {PackDate(1997, 1, 22), PackDate(1997, 10, 5), 99},  // 256 days
      {PackDate(1996, 12, 9), PackDate(1997, 10, 5), 99},  // 300 days
      {PackDate(1980, 1, 1), PackDate(2100, 2, 28), 99},
  };
  for (const auto& c : cases) EXPECT_EQ(c.age, AgeInDays(c.oldest, c.today)) << c.oldest << " " << c.today;
}

TEST(LayoutTest, PercentRoundsHalvesUpExactly) {
  const struct {
    std::int64_t total, grand;
    const char* text;
  } cases[] = {
      {1, 1, "100.0"},
      {1062921, 1062921, "100.0"},
      {1060921, 1062921, " 99.8"},
      {2000, 1062921, "  0.2"},
      {1, 10000000, "  0.0"},
      {0, 5, "  0.0"},
      {0, 0, "  0.0"},  // every link empty
      {1225, 10000, " 12.3"},
      {12249, 100000, " 12.2"},
      {5, 10000, "  0.1"},
      {4, 10000, "  0.0"},
      {9995, 10000, "100.0"},
      {9994, 10000, " 99.9"},
      {427, 1000, " 42.7"},
      // Exact at 64-bit sizes, where a double cannot tell these apart.
      {980000000000000000LL, 8000000000000000000LL, " 12.3"},
      {979999999999999999LL, 8000000000000000000LL, " 12.2"},
      {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::max(), "100.0"},
      {std::numeric_limits<std::int64_t>::max() / 2, std::numeric_limits<std::int64_t>::max(), " 50.0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.text, ShareText(ShareInTenths(c.total, c.grand))) << c.total << " / " << c.grand;
  }
}

TEST(LayoutTest, LinkRows) {
  const std::int32_t today = PackDate(1997, 10, 5);
  const struct {
    LinkTotals link;
    std::int64_t grand;
    int age;
    const char* row;
  } cases[] = {
      {Link({1, 234, 56, 0}, 12345, 1048576, 0, PackDate(1997, 10, 2)), 1062921, 3,
       "║ 1:234/56.0      │  12 345  │   1 024K │       0  │   1 036K │  3 │  99.8% ║"},
      {Link({1, 234, 567, 8}, 2000, 0, 0, PackDate(1997, 6, 7)), 1062921, 99,
       "║ 1:234/567.8     │   2 000  │       0  │       0  │   2 000  │ 99 │   0.2% ║"},
      {Link({2, 5020, 1, 0}, 0, 0, 0, today), 0, 0,
       "║ 2:5020/1.0      │       0  │       0  │       0  │       0  │  0 │   0.0% ║"},
      // 16 characters fill the column.
      {Link({1, 2345, 6789, 1234}, 0, 0, 3000000000LL, today), 3000000000LL, 0,
       "║ 1:2345/6789.1234│       0  │       0  │   2 861M │   2 861M │  0 │ 100.0% ║"},
      // 17 characters move the rest one place to the right.
      {Link({12, 2345, 6789, 1234}, 7, 0, 0, today), 14, 0,
       "║ 12:2345/6789.1234│       7  │       0  │       0  │       7  │  0 │  50.0% ║"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Cp437(c.row), LinkLine(c.link, today, c.grand));
    EXPECT_EQ(c.age, LinkValues(c.link, today, c.grand).age) << c.row;
  }
}

// The values a row shows, apart from their text: the totals row sums the
// columns, takes the largest age and is always the whole, even when every
// link is empty and each link's share is 0.
TEST(LayoutTest, RowValues) {
  results::LinkTable table;
  table.SetToday(PackDate(1997, 10, 5));
  Fill(table, {Link({1, 234, 56, 0}, 12345, 1048576, 0, PackDate(1997, 10, 2)),
               Link({1, 234, 567, 8}, 2000, 0, 7, PackDate(1997, 6, 7))});
  EXPECT_EQ((RowValues{"1:234/56.0", 12345, 1048576, 0, 1060921, 3, 998}),
            LinkValues(table.Links()[0], table.Today(), 1062928));
  const RowValues totals = TotalsValues(table, 1062928);
  EXPECT_EQ((RowValues{"Total OutBound", 14345, 1048576, 7, 1062928, 99, 1000}), totals);
  EXPECT_EQ(Cp437("║ Total OutBound  │  14 345  │   1 024K │       7  │   1 038K │ 99 │ 100.0% ║"), RowText(totals));

  results::LinkTable empty_links;
  Fill(empty_links, {Link({2, 5020, 1, 0}, 0, 0, 0, 0)});
  EXPECT_EQ(0, LinkValues(empty_links.Links()[0], empty_links.Today(), 0).share);
  EXPECT_EQ(1000, TotalsValues(empty_links, 0).share);
  EXPECT_EQ(0, TotalsValues(results::LinkTable(), 0).age);
}

// Cells sit in the columns of the frame: the first after one space, the
// others right-aligned between two spaces; nothing is cut.
TEST(LayoutTest, RowPadsCellsToTheColumns) {
  EXPECT_EQ(Cp437("║ a               │        b │        c │        d │        e │  f │      g ║"),
            Row({"a", "b", "c", "d", "e", "f", "g"}));
  EXPECT_EQ(Cp437("║ 0123456789abcdefgh│ 12345678901 │        c │        d │        e │ 123 │ 1234567 ║"),
            Row({"0123456789abcdefgh", "12345678901", "c", "d", "e", "123", "1234567"}));
  EXPECT_EQ(FrameTop().size(), Row({"", "", "", "", "", "", ""}).size());
}

TEST(LayoutTest, FrameLines) {
  EXPECT_EQ(Cp437("╔═════════════════╤══════════╤══════════╤══════════╤══════════╤════╤════════╗"), FrameTop());
  EXPECT_EQ(Cp437("║     Address     │ NetMail  │ ArcMail  │  Files   │ Summary  │D/H │   %%   ║"),
            FrameHeading());
  EXPECT_EQ(Cp437("╠═════════════════╪══════════╪══════════╪══════════╪══════════╪════╪════════╣"),
            FrameSeparator());
  EXPECT_EQ(Cp437("╚═════════════════╧══════════╧══════════╧══════════╧══════════╧════╧════════╝"), FrameBottom());
  // The bytes themselves, so that the converter cannot hide a fault.
  EXPECT_EQ(std::string("\xC8") + std::string(17, '\xCD') + "\xCF", FrameBottom().substr(0, 19));
  EXPECT_EQ(77u, FrameHeading().size());
}

TEST(LayoutTest, MessageTailFollowsTheBody) {
  Report report;
  for (int k = 0; k < 9; ++k) report.Add("body");
  AddMessageTail(report, "Example Node");
  EXPECT_EQ("", report.Line(10));
  EXPECT_EQ("--- Tally 1.80beta/OS2", report.Line(11));
  EXPECT_EQ(" * Origin: Example Node", report.Line(12));
  EXPECT_EQ(9, report.LineCount());
  EXPECT_EQ(12u, report.PostingLines().size());

  // The origin line keeps its first 80 characters.
  const std::string origin69(69, 'o');
  for (const std::string& origin : {origin69, origin69 + "xyz"}) {
    Report tailed;
    AddMessageTail(tailed, origin);
    EXPECT_EQ(" * Origin: " + origin69, tailed.tail().back());
  }
}

TEST(LayoutTest, GrandTotalSumsEveryCount) {
  results::LinkTable table;
  EXPECT_EQ(0, ComputeGrandTotal(table));
  Fill(table, {Link({1, 1, 1, 0}, 1, 20, 300, 0), Link({1, 1, 2, 0}, 2147483647, 2147483647, 4000, 0)});
  EXPECT_EQ(4294971615LL, ComputeGrandTotal(table));
}

}  // namespace
}  // namespace report
