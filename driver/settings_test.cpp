#include "driver/settings.h"

#include <gtest/gtest.h>

namespace driver {
namespace {

// Each key lands in the output record of its own report.
TEST(SettingsTest, OutputsOfEachReport) {
  ControlFile ctl;
  ctl.Parse(
      "Mailer SF-Mail\r\nMailerCtl sf.cfg\r\nAddress 2:5020/1.0\r\nOrigin An_Origin\r\n"
      "ReportSummary a.txt\r\nMSGReportSummary B\\\r\nSQReportSummary C\r\n"
      "ReportTen d.txt\r\nMSGReportTen E\\\r\nSQReportTen F\r\n");
  const RunSettings s = TakeSettings(ctl);
  EXPECT_EQ(fido::MailerKind::kSfMail, s.mailer_kind);
  EXPECT_EQ("SF-Mail", s.MailerType);
  EXPECT_EQ("a.txt", s.summary.file);
  EXPECT_EQ("B\\", s.summary.msg_base);
  EXPECT_EQ("C", s.summary.squish_base);
  EXPECT_EQ("d.txt", s.top_low_ten.file);
  EXPECT_EQ("E\\", s.top_low_ten.msg_base);
  EXPECT_EQ("F", s.top_low_ten.squish_base);
  EXPECT_EQ("An Origin", s.OriginText);

  ControlFile bare;
  bare.Parse("Mailer T-Mail\r\nMailerCtl t.ctl\r\nAddress 2:5020/1.0\r\nOrigin o\r\n");
  const RunSettings none = TakeSettings(bare);
  EXPECT_EQ(fido::MailerKind::kTMail, none.mailer_kind);
  EXPECT_TRUE(none.summary.file.empty() && none.summary.msg_base.empty() && none.summary.squish_base.empty());
  EXPECT_TRUE(none.top_low_ten.file.empty() && none.top_low_ten.msg_base.empty() &&
              none.top_low_ten.squish_base.empty());
}

}  // namespace
}  // namespace driver
