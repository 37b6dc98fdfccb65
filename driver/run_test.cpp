#include "driver/run.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "msgbase/posting_header.h"
#include "platform/test_env.h"
#include "tests/support/temp_dir.h"

namespace driver {
namespace {

using testing_support::MakeHostDir;
using testing_support::ScopedTempDir;
using testing_support::WriteHostFile;

constexpr char kBanner[] =
    "\nArcmail Attach style Outbound analyzer.  Ver. 1.80beta/OS2\n"
    "Free software: sums what waits in a FidoNet outbound, per link.\n\n";

class RunTest : public ::testing::Test {
 protected:
  RunTest() : env_(dir_.path()) {}

  int Run() { return RunTally(env_); }
  void Ctl(const std::string& text) { WriteHostFile(dir_.Path("tally.ctl"), text); }

  ScopedTempDir dir_;
  platform::TestEnv env_;
};

TEST_F(RunTest, MissingControlFile) {
  EXPECT_EQ(1, Run());
  EXPECT_EQ(std::string(kBanner) + "Reading CTL file...\n\nConfiguration file not found!\a\n", env_.console());
  EXPECT_EQ(1, env_.clear_count());
}

TEST_F(RunTest, SettingErrorsInTheirOrder) {
  const struct {
    const char* ctl;
    const char* message;
  } cases[] = {
      {"", "Mailer type not specified."},
      {"MailerCtl x\r\nAddress 1:2/3.0\r\n", "Mailer type not specified."},
      {"Mailer BinkD\r\n", "Unsupported mailer type"},
      {"Mailer t-mail\r\nAddress 1:2/3.0\r\n", "Mailer control file not specified."},
      {"Mailer SF-Mail\r\nMailerCtl x\r\nOrigin o\r\n", "Address variable not specified."},
      {"Mailer SF-Mail\r\nMailerCtl x\r\nAddress 2:5020/1\r\nOrigin o\r\n", "Error in Address variable."},
      {"Mailer SF-Mail\r\nMailerCtl x\r\nAddress 2:5020/1.0\r\n", "Origin variable not specified."},
      {"Mailer SF-Mail\r\nMailerCtl x.ctl\r\nAddress 2:5020/1.0\r\nOrigin o\r\n", "Error reading mailer CTL."},
  };
  for (const auto& c : cases) {
    Ctl(c.ctl);
    platform::TestEnv env(dir_.path());
    EXPECT_EQ(1, RunTally(env)) << c.ctl;
    const std::string tail = std::string("\n") + c.message + "\a\n";
    EXPECT_TRUE(env.console().ends_with(tail)) << c.ctl << "\n" << env.console();
  }
}

TEST_F(RunTest, MailerTypeIsShownAsWritten) {
  Ctl("Mailer t-mail\r\nMailerCtl T-MAIL.CTL\r\nAddress 2:5020/1.0\r\nOrigin o\r\n");
  WriteHostFile(dir_.Path("t-mail.ctl"), "; nothing here\r\n");
  EXPECT_EQ(1, Run());
  EXPECT_EQ(std::string(kBanner) +
                "Reading CTL file...\nParsing CTL file...\n"
                "Reading t-mail control file T-MAIL.CTL...\n\nNetMail variable not specified.\a\n",
            env_.console());
}

TEST_F(RunTest, DosPathsResolveThroughDriveKeyAndLetterCase) {
  MakeHostDir(dir_.Path("drive_c/fido/mail"));
  WriteHostFile(dir_.Path("drive_c/fido/mail/1.msg"), std::string(200, '\0'));
  WriteHostFile(dir_.Path("sf-mail.cfg"), "NetMail c:\\fido\\mail\r\n");
  WriteHostFile(dir_.Path("t-mail.ctl"), "MAIL_OUT C:\\FIDO\\MAIL\r\n");
  for (const char* mailer : {"Mailer T-Mail\r\nMailerCtl t-mail.ctl\r\n", "Mailer SF-Mail\r\nMailerCtl sf-mail.cfg\r\n"}) {
    Ctl(std::string(mailer) + "Address 2:5020/1.0\r\nOrigin Example_Node\r\nDriveC " + dir_.Path("drive_c") + "\r\n");
    platform::TestEnv env(dir_.path());
    EXPECT_EQ(0, RunTally(env)) << env.console();
    EXPECT_TRUE(env.console().ends_with("\nDone.\n")) << env.console();
  }
}

TEST_F(RunTest, UnmappedDriveIsNamedOnce) {
#ifdef _WIN32
  GTEST_SKIP() << "on Windows an unmapped drive is the real drive";
#endif
  WriteHostFile(dir_.Path("t-mail.ctl"), "MAIL_OUT C:\\FIDO\\MAIL\r\n");
  Ctl("Mailer T-Mail\r\nMailerCtl t-mail.ctl\r\nAddress 2:5020/1.0\r\nOrigin o\r\n");
  EXPECT_EQ(1, Run());
  EXPECT_TRUE(env_.console().ends_with(
      "Scanning NetMail directory...\nDrive C: is not mapped; add a DriveC line to tally.ctl.\n"
      "\nError scanning NetMail directory.\a\n"))
      << env_.console();
}

// A clock that moves on by one second at each reading: the first reading
// shows second 1, the second reading second 2, and so on.
class TickingEnv : public platform::TestEnv {
 public:
  using TestEnv::TestEnv;
  platform::LocalTime Now() override {
    platform::LocalTime now = TestEnv::Now();
    now.second = ++readings_;
    return now;
  }

 private:
  int readings_ = 0;
};

// The run reads the clock for the date of the run, then for the summary's
// date line, then once for the MSGID serial, between the summary's file
// and its first posting.
TEST_F(RunTest, ClockReadingsInTheirOrder) {
  MakeHostDir(dir_.Path("mail"));
  MakeHostDir(dir_.Path("reports"));
  WriteHostFile(dir_.Path("mail/1.msg"), std::string(200, '\0'));
  WriteHostFile(dir_.Path("t-mail.ctl"), "MAIL_OUT C:\\MAIL\r\n");
  Ctl("Mailer T-Mail\r\nMailerCtl t-mail.ctl\r\nAddress 2:5020/1.0\r\nOrigin o\r\nDriveC " + dir_.path() +
      "\r\nReportSummary sum.txt\r\nMSGReportSummary C:\\REPORTS\r\n");
  TickingEnv env(dir_.path());
  ASSERT_EQ(0, RunTally(env)) << env.console();

  const std::string summary = testing_support::ReadHostFile(dir_.Path("sum.txt"));
  EXPECT_EQ("Sunday, 5 Okt 97, 09:05:02\r\n", summary.substr(50, 28));
  platform::LocalTime third = env.TestEnv::Now();
  third.second = 3;
  char serial[9];
  std::snprintf(serial, sizeof serial, "%08x", static_cast<unsigned>(msgbase::MsgIdSerialAt(third)));
  const std::string posting = testing_support::ReadHostFile(dir_.Path("reports/1.msg"));
  EXPECT_NE(std::string::npos, posting.find(std::string("\x01MSGID: 2:5020/1.0 ") + serial + "\r")) << serial;
}

}  // namespace
}  // namespace driver
