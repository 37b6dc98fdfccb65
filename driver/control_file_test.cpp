#include "driver/control_file.h"

#include <gtest/gtest.h>

#include "common/fatal_error.h"
#include "platform/test_env.h"
#include "tests/support/temp_dir.h"

namespace driver {
namespace {

TEST(ControlFileTest, Lookups) {
  const struct {
    const char* text;
    const char* key;
    const char* value;
  } cases[] = {
      {"MailerCtl c:\\t-mail.ctl\r\n", "MailerCtl", "c:\\t-mail.ctl"},
      {"mailerctl C:\\X\r\n", "MailerCtl", "C:\\X"},
      {"MAILERCTL    C:\\X   ; comment\r\n", "MailerCtl", "C:\\X"},
      {"MailerCtl C:\\X; comment\r\n", "MailerCtl", "C:\\X"},
      {"MailerCtl C:\\X trailing words\r\n", "MailerCtl", "C:\\X"},
      {"SQReportSummary /home/fido/sq/tally\r\n", "SQReportSummary", "/home/fido/sq/tally"},
      {" MailerCtl C:\\X\r\n", "MailerCtl", ""},
      {"MailerCtl\tC:\\X\r\n", "MailerCtl", ""},
      {"MailerCtl\r\n", "MailerCtl", ""},
      {"MailerCtl     \r\n", "MailerCtl", ""},
      {"MailerCtlX C:\\X\r\n", "MailerCtl", ""},
      {"Mailer T-Mail\r\nMailerCtl C:\\X\r\n", "Mailer", "T-Mail"},
      {"Origin A\r\nOrigin B\r\n", "Origin", "B"},
      {"Origin A\nAddress 2:5020/1.0\n", "Address", "2:5020/1.0"},
      {"#Origin A\r\n%Origin B\r\n'Origin C\r\n/Origin D\r\n;Origin E\r\n", "Origin", ""},
      {"Origin A\r\n\x1aOrigin B\r\n", "Origin", "A"},
  };
  for (const auto& c : cases) {
    ControlFile ctl;
    ctl.Parse(c.text);
    EXPECT_EQ(c.value, ctl.GetCtlVar(c.key)) << c.text;
  }
}

TEST(ControlFileTest, KeepsOnlySignificantLinesWithoutLimit) {
  std::string text = "# comment\r\n\r\n";
  for (int i = 0; i < 30; ++i) text += "Key" + std::to_string(i) + " v" + std::to_string(i) + "\r\n";
  text += std::string(300, 'x') + "\r\nLast yes\r\n";
  ControlFile ctl;
  ctl.Parse(text);
  ASSERT_EQ(32u, ctl.CtlLines().size());
  EXPECT_EQ(255u, ctl.CtlLines()[30].size());
  EXPECT_EQ("v29", ctl.GetCtlVar("KEY29"));
  EXPECT_EQ("yes", ctl.GetCtlVar("last"));
}

TEST(ControlFileTest, LoadFailures) {
  testing_support::ScopedTempDir dir;
  platform::TestEnv env(dir.path());
  const auto fatal = [&](unsigned op) {
    env.FailAt(op, 1);
    try {
      ControlFile().LoadCtl(env, "tally.ctl");
    } catch (const common::Fatal& f) {
      return f.message;
    }
    return std::string("no error");
  };
  EXPECT_EQ("Configuration file not found!", fatal(0));
  testing_support::WriteHostFile(dir.Path("tally.ctl"), "Mailer T-Mail\r\n");
  EXPECT_EQ("Configuration file not found!", fatal(platform::kOpOpen));
  EXPECT_EQ("Error reading configuration file", fatal(platform::kOpRead));
  EXPECT_EQ("no error", fatal(0));
}

}  // namespace
}  // namespace driver
