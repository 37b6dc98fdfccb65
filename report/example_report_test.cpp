// The two reports of a small example node, from the link table to the
// report files, compared with the whole expected text.
#include <gtest/gtest.h>

#include "platform/test_env.h"
#include "tests/support/box_text.h"
#include "report/layout.h"
#include "report/report_file.h"
#include "report/sorting.h"
#include "report/summary.h"
#include "report/top_low_ten.h"
#include "tests/support/temp_dir.h"

namespace report {
namespace {

constexpr char kSummary[] =
    " OutBound Tally                                   Sunday, 5 Okt 97, 09:05:03\n"
    "\n"
    "                           Summary link statistic\n"
    "╔═════════════════╤══════════╤══════════╤══════════╤══════════╤════╤════════╗\n"
    "║     Address     │ NetMail  │ ArcMail  │  Files   │ Summary  │D/H │   %%   ║\n"
    "╠═════════════════╪══════════╪══════════╪══════════╪══════════╪════╪════════╣\n"
    "║ 1:234/56.0      │  12 345  │   1 024K │       0  │   1 036K │  3 │  99.8% ║\n"
    "║ 1:234/567.8     │   2 000  │       0  │       0  │   2 000  │ 99 │   0.2% ║\n"
    "╠═════════════════╪══════════╪══════════╪══════════╪══════════╪════╪════════╣\n"
    "║ Total OutBound  │  14 345  │   1 024K │       0  │   1 038K │ 99 │ 100.0% ║\n"
    "╚═════════════════╧══════════╧══════════╧══════════╧══════════╧════╧════════╝\n";

constexpr char kTopLowTen[] =
    " OutBound Tally                                   Sunday, 5 Okt 97, 09:05:03\n"
    "\n"
    "                           Top ten link statistic\n"
    "╔═════════════════╤══════════╤══════════╤══════════╤══════════╤════╤════════╗\n"
    "║     Address     │ NetMail  │ ArcMail  │  Files   │ Summary  │D/H │   %%   ║\n"
    "╠═════════════════╪══════════╪══════════╪══════════╪══════════╪════╪════════╣\n"
    "║ 1:234/56.0      │  12 345  │   1 024K │       0  │   1 036K │  3 │  99.8% ║\n"
    "║ 1:234/567.8     │   2 000  │       0  │       0  │   2 000  │ 99 │   0.2% ║\n"
    "╚═════════════════╧══════════╧══════════╧══════════╧══════════╧════╧════════╝\n"
    "\n"
    "\n"
    "                           Low ten link statistic\n"
    "╔═════════════════╤══════════╤══════════╤══════════╤══════════╤════╤════════╗\n"
    "║     Address     │ NetMail  │ ArcMail  │  Files   │ Summary  │D/H │   %%   ║\n"
    "╠═════════════════╪══════════╪══════════╪══════════╪══════════╪════╪════════╣\n"
    "║ 1:234/56.0      │  12 345  │   1 024K │       0  │   1 036K │  3 │  99.8% ║\n"
    "║ 1:234/567.8     │   2 000  │       0  │       0  │   2 000  │ 99 │   0.2% ║\n"
    "╚═════════════════╧══════════╧══════════╧══════════╧══════════╧════╧════════╝\n";

constexpr char kTail[] =
    "\n"
    "--- Tally 1.80beta/OS2\n"
    " * Origin: Example Node\n";

// Lines first to last, each followed by `eol`.
std::string Join(const Report& lines, int first, int last, std::string_view eol) {
  std::string text;
  for (int k = first; k <= last; ++k) text += lines.Line(k) + std::string(eol);
  return text;
}

std::string WithCrLf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

TEST(ExampleReportTest, BothReportsAndTheirFiles) {
  testing_support::ScopedTempDir dir;
  platform::TestEnv env(dir.path());
  platform::LocalTime now;
  now.year = 1997;
  now.month = 10;
  now.day = 5;
  now.weekday = 0;
  now.hour = 9;
  now.minute = 5;
  now.second = 3;

  // Met in the other order, so that the address sort has work to do.
  results::LinkTable table;
  table.ComputeToday(now);
  results::LinkTotals& point = table.FindOrAddLink({1, 234, 567, 8});
  point.NetMail = 2000;
  point.OldestDate = results::PackDate(1997, 6, 7);  // 120 days before
  results::LinkTotals& node = table.FindOrAddLink({1, 234, 56, 0});
  node.NetMail = 12345;
  node.ArcMail = 1048576;
  node.OldestDate = results::PackDate(1997, 10, 2);

  const std::int64_t grand_total = ComputeGrandTotal(table);
  EXPECT_EQ(1062921, grand_total);
  const Report summary = BuildSummary(table, grand_total, now, "Example Node");
  const Report& lines = summary;
  ASSERT_EQ(11, lines.LineCount());
  EXPECT_EQ(Cp437(std::string(kSummary) + kTail), Join(lines, 1, 14, "\n"));
  WriteReportFile(env, "SUMMARY.RPT", lines);
  EXPECT_EQ(WithCrLf(Cp437(kSummary)), testing_support::ReadHostFile(dir.Path("SUMMARY.RPT")));

  const Report ten = BuildTopLowTen(table, grand_total, now, "Example Node");
  ASSERT_EQ(18, ten.LineCount());
  EXPECT_EQ(Cp437(std::string(kTopLowTen) + kTail), Join(ten, 1, 21, "\n"));
  WriteReportFile(env, "TEN.RPT", ten);
  EXPECT_EQ(WithCrLf(Cp437(kTopLowTen)), testing_support::ReadHostFile(dir.Path("TEN.RPT")));

  EXPECT_EQ("Reporting to SUMMARY.RPT...\nReporting to TEN.RPT...\n", env.console());
}

}  // namespace
}  // namespace report
