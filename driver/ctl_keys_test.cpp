#include "driver/ctl_keys.h"

#include <gtest/gtest.h>

namespace driver {
namespace {

// Each slip that would set nothing gets its line; a clean file none.
TEST(CtlKeysTest, LintNamesFileLineAndSlip) {
  const struct {
    std::string text;
    std::vector<std::string> warnings;
  } cases[] = {
      {"Mailer T-Mail\r\nMailerCtl t.ctl\r\n; ReportSumary x\r\nDriveC /c\r\ndrivec /c2\r\n", {"tally.ctl:5: key drivec is given again; this line replaces the earlier one"}},
      {"Mailer T-Mail\r\n\r\nReportSumary a.txt\r\n",
       {"tally.ctl:3: unknown key ReportSumary (did you mean ReportSummary?)"}},
      {"reportten a\r\nOrigni o\r\nFrobnicate 1\r\n",
       {"tally.ctl:2: unknown key Origni (did you mean Origin?)", "tally.ctl:3: unknown key Frobnicate"}},
      {"  Address 2:5020/1\r\n", {"tally.ctl:1: key Address is indented; a key starts the line, so this line sets nothing"}},
      {"Mailer=T-Mail\r\n",
       {"tally.ctl:1: Mailer is joined to its value by '='; separate them by a space: Mailer T-Mail"}},
      {"Origin a\r\nAddress 1:2/3\r\nORIGIN b\r\n",
       {"tally.ctl:3: key ORIGIN is given again; this line replaces the earlier one"}},
      // Keys that stand on many lines, and a bare key, are no slip.
      {"Outbound a\r\nOutbound b 2\r\nLongBoxes x\r\nLongBoxes y\r\nLinkAlertDays 1:2/3 5\r\nLinkAlertDays 1:2/4 "
       "6\r\nOrigin\r\nOrigin o\r\n",
       {}},
      // A UTF-8 byte-order mark is skipped; UTF-16 gets one line only.
      {"\xEF\xBB\xBFMailer T-Mail\r\n", {}},
      {std::string("\xFF\xFEM\0a\0i\0l\0", 10), {"tally.ctl:1: the file is UTF-16 text; save it as ASCII or UTF-8"}},
      {std::string("M\0a\0i\0l\0", 8), {"tally.ctl:1: the file is UTF-16 text; save it as ASCII or UTF-8"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.warnings, LintCtl(c.text, "tally.ctl")) << c.text;
  }
}

// The keys that every part of the program reads are all in the table,
// whatever their letter case; DriveA to DriveZ are one row.
TEST(CtlKeysTest, TableKnowsEveryKey) {
  for (const char* key :
       {"Mailer", "MailerCtl", "Address", "Origin", "ReportSummary", "ReportTen", "MSGReportSummary", "MSGReportTen",
        "SQReportSummary", "SQReportTen", "JSONReport", "AlertDays", "CodePage", "Outbound", "AmigaOutbound",
        "LongBoxes", "MsgHighWater", "DriveA", "drivez", "AgeBuckets", "ReportAges", "MSGReportAges", "SQReportAges",
        "LinkAlertDays", "BusyStaleHours", "HTMLReport", "AgeBands", "PrometheusFile", "History", "HistoryDays",
        "GrowingRuns", "JAMReportSummary", "JAMReportTen", "JAMReportAges", "PktReportSummary", "PktReportTen",
        "PktPassword", "Chrs"}) {
    EXPECT_NE(nullptr, FindCtlKey(key)) << key;
  }
  for (const char* key : {"Drive", "Drive1", "DriveAB", "Drive?", "", "Mail"}) EXPECT_EQ(nullptr, FindCtlKey(key)) << key;
}

TEST(CtlKeysTest, NearestKeyOnlyForCloseSlips) {
  const struct {
    const char* typed;
    const char* nearest;
  } cases[] = {
      {"ReportSumary", "ReportSummary"},
      {"MailreCtl", "MailerCtl"},
      {"sqreportten", "SQReportTen"},
      {"Adress", "Address"},
      {"Xyz", ""},
      {"Colour", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.nearest, NearestCtlKey(c.typed)) << c.typed;
}

}  // namespace
}  // namespace driver
