#include "driver/run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "driver/check.h"

#include "msgbase/posting_header.h"
#include "platform/test_env.h"
#include "tests/support/msg_fixture.h"
#include "tests/support/node_fixture.h"
#include "tests/support/temp_dir.h"

namespace driver {
namespace {

using testing_support::MakeHostDir;
using testing_support::ScopedTempDir;
using testing_support::WriteHostFile;

constexpr char kBanner[] =
    "\nArcmail Attach style Outbound analyzer.  Ver. 1.80beta/OS2\n"
    "Free software: sums what waits in a FidoNet outbound, per link.\n\n";

class RunTest : public testing_support::NodeTest {
 protected:
  int Run() { return RunTally(*env_); }
};

TEST_F(RunTest, MissingControlFile) {
  EXPECT_EQ(1, Run());
  EXPECT_EQ(std::string(kBanner) + "Reading CTL file...\n\nConfiguration file not found!\a\n", env_->console());
  EXPECT_EQ(1, env_->clear_count());
}

TEST_F(RunTest, SettingErrorsInTheirOrder) {
  const struct {
    const char* ctl;
    const char* message;
  } cases[] = {
      {"", "Mailer type not specified."},
      {"MailerCtl x\r\nAddress 1:2/3.0\r\n", "Mailer type not specified."},
      {"Mailer FrontDoor\r\n", "Unsupported mailer type"},
      {"Mailer t-mail\r\nAddress 1:2/3.0\r\n", "Mailer control file not specified."},
      {"Mailer SF-Mail\r\nMailerCtl x\r\nOrigin o\r\n", "Address variable not specified."},
      {"Mailer SF-Mail\r\nMailerCtl x\r\nAddress 2:5020\r\nOrigin o\r\n", "Error in Address variable."},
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

// The other outbound styles through tally.ctl: a BinkleyTerm-style node
// needs no mailer control file and no NetMail directory, and a T-Mail node
// adds an Outbound root into the same link rows.
TEST_F(RunTest, OutboundKeysAddTheOtherStyles) {
  MakeHostDir(dir_.Path("outb"));
  WriteHostFile(dir_.Path("outb/139c0002.out"), std::string(1200, 'p'));  // 2:5020/2, NetMail
  const struct {
    const char* ctl;
    int code;
    const char* ends;
  } cases[] = {
      {"Mailer BSO\r\nAddress 2:5020/1.0\r\nOrigin o\r\nOutbound outb\r\nReportSummary sum.txt\r\n", 0,
       "\nDone.\n"},
      {"Mailer bso\r\nAddress 2:5020/1.0\r\nOrigin o\r\nReportSummary sum.txt\r\n", 1,
       "\nOutbound variable not specified.\a\n"},
      {"Mailer binkd\r\nAddress 2:5020/1.0\r\nOrigin o\r\n", 1, "\nMailer control file not specified.\a\n"},
  };
  for (const auto& c : cases) {
    Ctl(c.ctl);
    std::remove(dir_.Path("sum.txt").c_str());
    platform::TestEnv env(dir_.path());
    EXPECT_EQ(c.code, RunTally(env)) << c.ctl << env.console();
    EXPECT_TRUE(env.console().ends_with(c.ends)) << c.ctl << "\n" << env.console();
    EXPECT_EQ(std::string::npos, env.console().find("Scanning NetMail directory")) << c.ctl;
  }
  // The BinkleyTerm-style run: one row for 2:5020/2 with its packet as NetMail.
  Ctl(cases[0].ctl);
  platform::TestEnv env(dir_.path());
  ASSERT_EQ(0, RunTally(env)) << env.console();
  const std::string summary = testing_support::ReadHostFile(dir_.Path("sum.txt"));
  EXPECT_NE(std::string::npos, summary.find(" 2:5020/2.0      \xB3   1 200  \xB3       0  \xB3       0  \xB3   1 200  \xB3"))
      << summary;
  // With no NetMail directory there are no messages to pass over, and -v
  // does not count them.
  RunOptions verbose;
  verbose.verbose = true;
  verbose.dry_run = true;
  platform::TestEnv verbose_env(dir_.path());
  ASSERT_EQ(0, RunTally(verbose_env, verbose)) << verbose_env.console();
  EXPECT_EQ(std::string::npos, verbose_env.errors().find("messages passed over")) << verbose_env.errors();
}

TEST_F(RunTest, MailerTypeIsShownAsWritten) {
  Ctl("Mailer t-mail\r\nMailerCtl T-MAIL.CTL\r\nAddress 2:5020/1.0\r\nOrigin o\r\n");
  WriteHostFile(dir_.Path("t-mail.ctl"), "; nothing here\r\n");
  EXPECT_EQ(1, Run());
  EXPECT_EQ(std::string(kBanner) +
                "Reading CTL file...\nParsing CTL file...\n"
                "Reading t-mail control file T-MAIL.CTL...\n\nNetMail variable not specified.\a\n",
            env_->console());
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
  EXPECT_TRUE(env_->console().ends_with(
      "Scanning NetMail directory...\nDrive C: is not mapped; add a DriveC line to tally.ctl.\n"
      "\nError scanning NetMail directory.\a\n"))
      << env_->console();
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

// After the console's error line, standard error says in host terms what
// failed: the path as configured, the host path and the system's reason.
TEST_F(RunTest, EachFatalErrorIsExplainedOnStandardError) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX host only: the expected texts are POSIX host paths and reasons";
#endif
  const std::string d = dir_.path();
  MakeHostDir(dir_.Path("c/mail"));
  MakeHostDir(dir_.Path("c/empty"));
  WriteHostFile(dir_.Path("c/mail/1.msg"), std::string(200, '\0'));
  WriteHostFile(dir_.Path("t-mail.ctl"), "MAIL_OUT C:\\MAIL\r\n");
  WriteHostFile(dir_.Path("empty.ctl"), "MAIL_OUT C:\\EMPTY\r\n");
  WriteHostFile(dir_.Path("gone.ctl"), "MAIL_OUT C:\\GONE\r\n");
  WriteHostFile(dir_.Path("z.ctl"), "MAIL_OUT Z:\\MAIL\r\n");
  const std::string node = "Address 2:5020/1.0\r\nOrigin o\r\nDriveC c\r\nMailer T-Mail\r\n";
  const struct {
    std::string ctl;
    const char* message;
    std::string detail;
  } cases[] = {
      {"", "Mailer type not specified.", "tally.ctl -> " + d + "/tally.ctl: no Mailer line with a value"},
      {"Mailer FrontDoor\r\n", "Unsupported mailer type",
       "tally.ctl -> " + d + "/tally.ctl: Mailer FrontDoor is none of T-Mail, SF-Mail, BSO, binkd and husky"},
      {"Mailer T-Mail\r\nMailerCtl x\r\nAddress 2:5020\r\n", "Error in Address variable.",
       "tally.ctl -> " + d + "/tally.ctl: Address 2:5020 is not zone:net/node.point with numbers 0 to 65535"},
      {"ReportSummary a\x01\r\nMailerCtl x\r\n" + node,
       "Error in tally.ctl: the value of ReportSummary holds a control character.",
       "tally.ctl -> " + d + "/tally.ctl: the value of ReportSummary holds the byte 0x01"},
      {node + "MailerCtl none.ctl\r\n", "Error reading mailer CTL.",
       "none.ctl -> " + d + "/none.ctl: No such file or directory"},
      {node + "MailerCtl gone.ctl\r\n", "Error scanning NetMail directory.",
       "C:\\GONE\\ -> " + d + "/c/GONE: No such file or directory"},
      {node + "MailerCtl z.ctl\r\n", "Error scanning NetMail directory.", "Z:\\MAIL\\*.msg: drive Z: is not mapped"},
      {node + "MailerCtl t-mail.ctl\r\nReportSummary C:\\NO\\SUM.TXT\r\n", "Error writing report file.",
       "C:\\NO\\SUM.TXT -> " + d + "/c/NO: No such file or directory"},
      {node + "MailerCtl t-mail.ctl\r\nMSGReportTen C:\\NO\\\r\n", "Unable to report to MSG base.",
       "C:\\NO\\ -> " + d + "/c/NO: No such file or directory"},
  };
  for (const auto& c : cases) {
    Ctl(c.ctl);
    platform::TestEnv env(dir_.path());
    EXPECT_EQ(1, RunTally(env)) << c.ctl;
    EXPECT_TRUE(env.console().ends_with(std::string("\n") + c.message + "\a\n")) << c.ctl << "\n" << env.console();
    EXPECT_EQ("tally: " + c.detail + "\n", env.errors()) << c.ctl;
  }
}

// A value of any length is used whole: a report path of over 1,000
// characters names the file it says.
TEST_F(RunTest, LongReportPathIsUsedWhole) {
  std::string path = dir_.path();
  for (int i = 0; i < 12; ++i) path += "/" + std::string(90, static_cast<char>('a' + i));
  MakeHostDir(path);
  MakeHostDir(dir_.Path("mail"));
  WriteHostFile(dir_.Path("mail/1.msg"), std::string(200, '\0'));
  WriteHostFile(dir_.Path("t-mail.ctl"), "MAIL_OUT mail\r\n");
  const std::string summary = path + "/summary.txt";
  ASSERT_GT(summary.size(), 1000u);
  Ctl("Mailer T-Mail\r\nMailerCtl t-mail.ctl\r\nAddress 2:5020/1.0\r\nOrigin o\r\nReportSummary " + summary + "\r\n");
  ASSERT_EQ(0, Run()) << env_->console();
  EXPECT_FALSE(testing_support::ReadHostFile(summary).empty());
}

class RunOptionsTest : public RunTest {
 protected:
  RunOptionsTest() {
    MakeHostDir(dir_.Path("c/mail"));
    MakeHostDir(dir_.Path("c/boxes"));
    WriteHostFile(dir_.Path("c/mail/1.msg"), std::string(200, '\0'));
    WriteHostFile(dir_.Path("t-mail.ctl"), "MAIL_OUT C:\\MAIL\r\nFileBoxes C:\\BOXES\r\n");
    Ctl("Mailer T-Mail\r\nMailerCtl t-mail.ctl\r\nAddress 2:5020/1.0\r\nOrigin o\r\nDriveC c\r\n"
        "ReportSummary sum.txt\r\nMSGReportSummary C:\\MAIL\r\nReportTen ten.txt\r\n");
  }
};

// A dry run prints each report where the run would write it, between
// empty lines, and writes nothing.
TEST_F(RunOptionsTest, DryRunPrintsTheReportsAndWritesNothing) {
  const std::string before =
      testing_support::DescribeHostDir(dir_.path()) + testing_support::DescribeHostDir(dir_.Path("c/mail"));
  RunOptions options;
  options.dry_run = true;
  ASSERT_EQ(0, RunTally(*env_, options)) << env_->console();
  EXPECT_EQ(before,
            testing_support::DescribeHostDir(dir_.path()) + testing_support::DescribeHostDir(dir_.Path("c/mail")));

  platform::TestEnv twin(dir_.path());
  ASSERT_EQ(0, RunTally(twin)) << twin.console();
  std::string summary = testing_support::ReadHostFile(dir_.Path("sum.txt"));
  std::string ten = testing_support::ReadHostFile(dir_.Path("ten.txt"));
  for (std::string* report : {&summary, &ten}) {
    for (std::size_t at = report->find("\r\n"); at != std::string::npos; at = report->find("\r\n", at)) {
      report->erase(at, 1);
    }
  }
  EXPECT_EQ(std::string(kBanner) +
                "Reading CTL file...\nParsing CTL file...\nReading T-Mail control file t-mail.ctl...\n"
                "Scanning NetMail directory...\nScanning fileboxes...\n"
                "Sorting data by address...\nCreating summary report...\n\n" +
                summary +
                "\n"
                "Sorting data by size...\nCreating top ten & low ten report...\n\n" +
                ten + "\n\nDone.\n",
            env_->console());
  EXPECT_EQ("", env_->errors());
}

// The reports of a dry run are UTF-8 on a terminal or where the locale
// says UTF-8 (LC_ALL before LC_CTYPE before LANG), else code page 437.
TEST_F(RunOptionsTest, DryRunCharacterSet) {
  const struct {
    bool terminal;
    const char* lc_all;
    const char* lc_ctype;
    const char* lang;
    bool utf8;
  } cases[] = {
      {false, "", "", "", false},
      {true, "", "", "", true},
      {true, "C", "", "", true},
      {false, "", "", "en_US.UTF-8", true},
      {false, "", "", "de_DE.utf8", true},
      {false, "", "ru_RU.KOI8-R", "en_US.UTF-8", false},
      {false, "C", "", "en_US.UTF-8", false},
      {false, "C.UTF-8", "", "C", true},
      {false, "", "", "POSIX", false},
  };
  RunOptions options;
  options.dry_run = true;
  for (const auto& c : cases) {
    platform::TestEnv env(dir_.path());
    env.SetOutputTerminal(c.terminal);
    env.SetEnvVar("LC_ALL", c.lc_all);
    env.SetEnvVar("LC_CTYPE", c.lc_ctype);
    env.SetEnvVar("LANG", c.lang);
    ASSERT_EQ(0, RunTally(env, options));
    EXPECT_EQ(c.utf8, env.console().find("\u2554\u2550") != std::string::npos) << c.lc_all << c.lc_ctype << c.lang;
    EXPECT_EQ(!c.utf8, env.console().find("\xc9\xcd") != std::string::npos) << c.lc_all << c.lc_ctype << c.lang;
  }
}

// -v adds the places on the host to standard error; the console stays as
// it is.
TEST_F(RunOptionsTest, VerboseNamesTheHostPaths) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX host only: the expected texts are POSIX host paths";
#endif
  platform::TestEnv quiet_twin(dir_.path());
  ASSERT_EQ(0, RunTally(quiet_twin));
  RunOptions options;
  options.verbose = true;
  ASSERT_EQ(0, RunTally(*env_, options));
  EXPECT_EQ(quiet_twin.console(), env_->console());
  const std::string d = dir_.path();
  EXPECT_EQ("tally: control file tally.ctl -> " + d + "/tally.ctl\n" + "tally: drive C: -> " + d + "/c/\n" +
                "tally: mailer control file t-mail.ctl -> " + d + "/t-mail.ctl\n" +
                "tally: NetMail directory C:\\MAIL\\ -> " + d + "/c/mail/\n" +
                "tally: file box directory C:\\BOXES\\ -> " + d + "/c/boxes/\n" +
                "tally: messages passed over: 0 Poll, 0 Sent\n",
            env_->errors());
}

// -v also names what the scans passed over or found stuck, one line each,
// on standard error; the console stays as it is.
TEST_F(RunOptionsTest, VerboseNamesWhatIsStuck) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX host only: the expected texts are POSIX host paths";
#endif
  testing_support::MsgSpec attach;
  attach.subject = "C:\\OUT\\GONE.ZIP C:\\OUT\\0000FFFE.MO0";
  attach.attribute = 0x0010;
  attach.kludges = {"INTL 2:5020/2 2:5020/1"};
  attach.year = 1997, attach.month = 6, attach.day = 7;
  testing_support::WriteMsg(dir_.Path("c/mail/2.msg"), attach);
  testing_support::MsgSpec poll = attach;
  poll.subject = "Poll";
  testing_support::WriteMsg(dir_.Path("c/mail/3.msg"), poll);
  WriteHostFile(dir_.Path("c/out/0000fffe.mo0"), "bundle");
  WriteHostFile(dir_.Path("c/out/0000fffe.tu0"), "lost bundle");
  testing_support::SetHostMtime(dir_.Path("c/out/0000fffe.tu0"), 1997, 9, 1, 10, 20, 30);
  const platform::LocalTime now = {1997, 10, 5, 0, 9, 5, 3, 0};
  platform::TestEnv quiet_twin(dir_.path());
  quiet_twin.SetNow(now);
  ASSERT_EQ(0, RunTally(quiet_twin));
  env_->SetNow(now);
  RunOptions options;
  options.verbose = true;
  ASSERT_EQ(0, RunTally(*env_, options));
  EXPECT_EQ(quiet_twin.console(), env_->console());
  const std::string d = dir_.path();
  const std::string errors = env_->errors();
  for (const std::string& line : {
           "tally: attached file not found: C:\\OUT\\GONE.ZIP -> " + d +
               "/c/out/GONE.ZIP (named in C:\\MAIL\\2.msg for 2:5020/2.0)\n",
           std::string("tally: messages passed over: 1 Poll, 0 Sent\n"),
           std::string("tally: orphan bundle (named by nothing waiting): C:\\OUT\\0000fffe.tu0, 11 bytes, "
                       "1997-09-01T10:20:30\n"),
           std::string("tally: stale link 2:5020/2.0: oldest item of 1997-06-07, 120 days (AlertDays 14), not delivered: message (normal)\n"),
       }) {
    EXPECT_NE(std::string::npos, errors.find(line)) << line << "\n" << errors;
  }
  options.alert_days = 121;
  platform::TestEnv patient(dir_.path());
  patient.SetNow(now);
  ASSERT_EQ(0, RunTally(patient, options));
  EXPECT_EQ(std::string::npos, patient.errors().find("stale link")) << patient.errors();
}

// A BinkleyTerm-style node whose mailer left a busy flag behind and a
// hold that has passed: the check warns naming both links and counts the
// lint finding; -v tells each; neither run changes a file, and a run
// without options reads none of it.
TEST_F(RunTest, MailerFlagsAndLintWarnWithTheLinksNamed) {
  WriteHostFile(dir_.Path("out/139c0002.out"), std::string(100, 'p'));
  WriteHostFile(dir_.Path("out/139c0002.bsy"), "");
  testing_support::SetHostMtime(dir_.Path("out/139c0002.bsy"), 2026, 12, 15, 20, 0, 0);  // 16 hours
  WriteHostFile(dir_.Path("out/139c0003.hld"), "1797415200");  // 2026-12-16 10:00 UTC
  WriteHostFile(dir_.Path("out/139c0003.try"), std::string("\x01\x00\x03\x00\x07timeout", 12));
  WriteHostFile(dir_.Path("out/sq.tmp"), "x");
  testing_support::SetHostMtime(dir_.Path("out/sq.tmp"), 2026, 12, 1, 12, 0, 0);
  Ctl("Mailer BSO\r\nAddress 2:5020/1.0\r\nOrigin o\r\nOutbound out\r\nReportSummary sum.txt\r\n");
  const platform::LocalTime now = {2026, 12, 16, 3, 12, 0, 0, 0};
  const std::string before = testing_support::HostTree(dir_.Path("out"));

  const struct {
    std::string ctl;
    const char* problems;
  } cases[] = {
      {"", "1 stale busy flag (2:5020/2 16h), 1 expired hold (2:5020/3), 1 outbound lint finding"},
      {"BusyStaleHours 17\r\n", "1 expired hold (2:5020/3), 1 outbound lint finding"},
  };
  for (const auto& c : cases) {
    Ctl("Mailer BSO\r\nAddress 2:5020/1.0\r\nOrigin o\r\nOutbound out\r\nReportSummary sum.txt\r\n" + c.ctl);
    platform::TestEnv check(dir_.path());
    check.SetNow(now);
    check.SetUtcOffset(0);
    RunOptions options;
    options.check = true;
    EXPECT_EQ(kCheckWarning, RunTally(check, options)) << check.errors();
    EXPECT_NE(std::string::npos, check.console().find(std::string("TALLY WARNING - ") + c.problems + " | "))
        << check.console();
  }
  Ctl("Mailer BSO\r\nAddress 2:5020/1.0\r\nOrigin o\r\nOutbound out\r\nReportSummary sum.txt\r\n");
  EXPECT_EQ(before, testing_support::HostTree(dir_.Path("out")));

  platform::TestEnv loud(dir_.path());
  loud.SetNow(now);
  loud.SetUtcOffset(0);
  RunOptions verbose;
  verbose.verbose = true;
  verbose.dry_run = true;
  ASSERT_EQ(0, RunTally(loud, verbose)) << loud.errors();
  for (const char* line : {
           "tally: mailer busy flag 2:5020/2.0: out\\139c0002.bsy, 16 hours old, stale (BusyStaleHours 12)\n",
           "tally: mailer hold 2:5020/3.0: until 2026-12-16T10:00:00, passed but still held\n",
           "tally: mailer tries 2:5020/3.0: 1 good, 3 failed, last: timeout\n",
           "tally: outbound lint old-temporary: out\\sq.tmp\n",
       }) {
    EXPECT_NE(std::string::npos, loud.errors().find(line)) << line << loud.errors();
  }
  EXPECT_EQ(before, testing_support::HostTree(dir_.Path("out")));

  // A run without options reads no flag: its console and report are as
  // without them.
  platform::TestEnv plain(dir_.path());
  plain.SetNow(now);
  ASSERT_EQ(0, RunTally(plain)) << plain.errors();
  const std::string report = testing_support::ReadHostFile(dir_.Path("sum.txt"));
  for (const char* name : {"out/139c0002.bsy", "out/139c0003.hld", "out/139c0003.try", "out/sq.tmp"}) {
    std::filesystem::remove(dir_.Path(name));
  }
  platform::TestEnv clean(dir_.path());
  clean.SetNow(now);
  ASSERT_EQ(0, RunTally(clean)) << clean.errors();
  EXPECT_EQ(plain.console(), clean.console());
  EXPECT_EQ(report, testing_support::ReadHostFile(dir_.Path("sum.txt")));
}

// With the console held back, a run that succeeds prints nothing, and one
// that fails prints the whole console of the run, then the error.
TEST_F(RunOptionsTest, HeldConsoleIsReleasedOnError) {
  platform::TestEnv loud(dir_.path());
  QuietEnv quiet(*env_);
  RunOptions options;
  options.held = &quiet;
  ASSERT_EQ(0, RunTally(quiet, options));
  EXPECT_EQ("", env_->console());
  EXPECT_EQ(0, env_->clear_count());

  WriteHostFile(dir_.Path("t-mail.ctl"), "MAIL_OUT C:\\NONE\r\n");
  EXPECT_EQ(1, RunTally(loud));
  platform::TestEnv env(dir_.path());
  QuietEnv held(env);
  options.held = &held;
  EXPECT_EQ(1, RunTally(held, options));
  EXPECT_EQ(loud.console(), env.console());
  EXPECT_EQ(1, env.clear_count());
  EXPECT_EQ(loud.errors(), env.errors());
}

}  // namespace
}  // namespace driver

namespace driver {
namespace {

// Slips in tally.ctl are told on standard error with the file and line;
// the console is the one of the clean file, and the run still posts.
TEST_F(RunTest, SlipsInTallyCtlWarnOnStandardError) {
  MakeHostDir(dir_.Path("c/mail"));
  WriteHostFile(dir_.Path("c/mail/1.msg"), std::string(200, '\0'));
  WriteHostFile(dir_.Path("t-mail.ctl"), "MAIL_OUT C:\\MAIL\r\n");
  const std::string clean = "Mailer T-Mail\r\nMailerCtl t-mail.ctl\r\nDriveC c\r\nAddress 2:5020/1.0\r\nOrigin o\r\n";
  Ctl(clean);
  platform::TestEnv twin(dir_.path());
  ASSERT_EQ(0, RunTally(twin));
  Ctl("\xEF\xBB\xBF" + clean + "ReportSumary sum.txt\r\n  ReportTen ten.txt\r\nMailer=T-Mail\r\nOrigin p\r\n");
  ASSERT_EQ(0, Run()) << env_->errors();
  EXPECT_EQ(twin.console(), env_->console());
  EXPECT_EQ(
      "tally: tally.ctl:6: unknown key ReportSumary (did you mean ReportSummary?)\n"
      "tally: tally.ctl:7: key ReportTen is indented; a key starts the line, so this line sets nothing\n"
      "tally: tally.ctl:8: Mailer is joined to its value by '='; separate them by a space: Mailer T-Mail\n"
      "tally: tally.ctl:9: key Origin is given again; this line replaces the earlier one\n",
      env_->errors());
}

// A node whose NetMail has all gone out: a notice where the scan is, the
// outbound of another style still counted, and the run ends "Done.". The
// drive's host directory has a space, given in double quotes; the node's
// address has no point.
TEST_F(RunTest, EmptyNetMailIsANoticeAndTheRunGoesOn) {
  const std::string c = dir_.Path("my node/c");
  MakeHostDir(c + "/mail");
  WriteHostFile(c + "/bso/00010002.flo", "");
  WriteHostFile(c + "/bso/00010002.hut", std::string(300, 'x'));
  WriteHostFile(dir_.Path("t-mail.ctl"), "MAIL_OUT C:\\MAIL\r\n");
  Ctl("Mailer T-Mail\r\nMailerCtl t-mail.ctl\r\nDriveC \"" + c +
      "\" ; spaces\r\nAddress 1:1/1\r\nOrigin o\r\nOutbound C:\\BSO\r\nReportSummary sum.txt\r\n");
  ASSERT_EQ(0, Run()) << env_->console() << env_->errors();
  EXPECT_NE(std::string::npos, env_->console().find("Scanning NetMail directory...\nNetMail directory is empty!\n"))
      << env_->console();
  EXPECT_TRUE(env_->console().ends_with("\nDone.\n")) << env_->console();
  EXPECT_EQ(std::string::npos, env_->console().find('\a'));
  EXPECT_EQ("", env_->errors());
  EXPECT_NE(std::string::npos, testing_support::ReadHostFile(dir_.Path("sum.txt")).find("1:1/2.0")) << testing_support::ReadHostFile(dir_.Path("sum.txt"));
}

}  // namespace
}  // namespace driver
