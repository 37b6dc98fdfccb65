#include "driver/run.h"

#include <gtest/gtest.h>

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
  WriteHostFile(dir_.Path("t-mail.ctl"), "MAIL_OUT C:\\FIDO\\MAIL\r\n");
  Ctl("Mailer T-Mail\r\nMailerCtl t-mail.ctl\r\nAddress 2:5020/1.0\r\nOrigin o\r\n");
  EXPECT_EQ(1, Run());
  EXPECT_TRUE(env_.console().ends_with(
      "Scanning NetMail directory...\nDrive C: is not mapped; add a DriveC line to tally.ctl.\n"
      "\nError scanning NetMail directory.\a\n"))
      << env_.console();
}

}  // namespace
}  // namespace driver
