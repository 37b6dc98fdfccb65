// Whole runs of tally: an outbound built from bytes in a temporary
// directory, the run through RunTally with a fixed clock, and the files it
// leaves behind compared byte for byte.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "driver/run.h"
#include "platform/test_env.h"
#include "report/box_text_for_test.h"
#include "tests/support/msg_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using report::Cp437;
using testing_support::MsgSpec;
using testing_support::ReadHostFile;
using testing_support::ScopedTempDir;
using testing_support::WriteHostFile;
using testing_support::WriteMsg;

constexpr char kSummary[] =
    " OutBound Tally                                   Sunday, 5 Okt 97, 09:05:03\r\n"
    "\r\n"
    "                           Summary link statistic\r\n"
    "╔═════════════════╤══════════╤══════════╤══════════╤══════════╤════╤════════╗\r\n"
    "║     Address     │ NetMail  │ ArcMail  │  Files   │ Summary  │D/H │   %%   ║\r\n"
    "╠═════════════════╪══════════╪══════════╪══════════╪══════════╪════╪════════╣\r\n"
    "║ 1:234/56.0      │  12 345  │   1 024K │       0  │   1 036K │  3 │  99.8% ║\r\n"
    "║ 1:234/567.8     │   2 000  │       0  │       0  │   2 000  │ 99 │   0.2% ║\r\n"
    "╠═════════════════╪══════════╪══════════╪══════════╪══════════╪════╪════════╣\r\n"
    "║ Total OutBound  │  14 345  │   1 024K │       0  │   1 038K │ 99 │ 100.0% ║\r\n"
    "╚═════════════════╧══════════╧══════════╧══════════╧══════════╧════╧════════╝\r\n";

constexpr char kTopTen[] =
    " OutBound Tally                                   Sunday, 5 Okt 97, 09:05:03\r\n"
    "\r\n"
    "                           Top ten link statistic\r\n"
    "╔═════════════════╤══════════╤══════════╤══════════╤══════════╤════╤════════╗\r\n"
    "║     Address     │ NetMail  │ ArcMail  │  Files   │ Summary  │D/H │   %%   ║\r\n"
    "╠═════════════════╪══════════╪══════════╪══════════╪══════════╪════╪════════╣\r\n"
    "║ 1:234/56.0      │  12 345  │   1 024K │       0  │   1 036K │  3 │  99.8% ║\r\n"
    "║ 1:234/567.8     │   2 000  │       0  │       0  │   2 000  │ 99 │   0.2% ║\r\n"
    "╚═════════════════╧══════════╧══════════╧══════════╧══════════╧════╧════════╝\r\n"
    "\r\n"
    "\r\n"
    "                           Low ten link statistic\r\n"
    "╔═════════════════╤══════════╤══════════╤══════════╤══════════╤════╤════════╗\r\n"
    "║     Address     │ NetMail  │ ArcMail  │  Files   │ Summary  │D/H │   %%   ║\r\n"
    "╠═════════════════╪══════════╪══════════╪══════════╪══════════╪════╪════════╣\r\n"
    "║ 1:234/56.0      │  12 345  │   1 024K │       0  │   1 036K │  3 │  99.8% ║\r\n"
    "║ 1:234/567.8     │   2 000  │       0  │       0  │   2 000  │ 99 │   0.2% ║\r\n"
    "╚═════════════════╧══════════╧══════════╧══════════╧══════════╧════╧════════╝\r\n";

class EndToEndTest : public ::testing::Test {
 protected:
  EndToEndTest() : env_(dir_.path()) {
    // The outbound of the example: 1:234/56.0 with a plain message of
    // 12 345 bytes and a 1 MiB bundle, 3 days old; 1:234/567.8 with
    // 2 000 bytes of NetMail, 120 days old. Poll and sent messages and an
    // empty file are not counted.
    const std::string net = dir_.Path("drive_c/fido/netmail/");
    MsgSpec plain;
    plain.dest_net = 234;
    plain.dest_node = 56;
    plain.kludges = {"INTL 1:234/56 1:234/1", "MSGID: 1:234/1 12345678"};
    plain.text = "Hi\r";
    plain.pad_to = 12345;
    plain.year = 1997, plain.month = 10, plain.day = 2;
    WriteMsg(net + "1.msg", plain);

    MsgSpec attach = plain;
    attach.subject = "C:\\FIDO\\OUT\\0000FFFE.MO1";
    attach.attribute = 0x0010;
    attach.pad_to = 0;
    attach.day = 4;
    WriteMsg(net + "2.MSG", attach);
    WriteHostFile(dir_.Path("drive_c/fido/out/0000fffe.mo1"), std::string(1048576, 'b'));

    MsgSpec point;
    point.dest_net = 234;
    point.dest_node = 567;
    point.kludges = {"MSGID: 1:234/1 abcdef01", "TOPT 8"};
    point.pad_to = 2000;
    point.year = 1997, point.month = 6, point.day = 7;
    WriteMsg(net + "3.msg", point);

    MsgSpec poll = point;
    poll.subject = "Poll";
    poll.pad_to = 5000;
    WriteMsg(net + "4.msg", poll);
    MsgSpec sent = plain;
    sent.attribute = 0x0008;
    WriteMsg(net + "5.msg", sent);
    WriteHostFile(net + "6.msg", "");

    WriteHostFile(dir_.Path("drive_c/t-mail/t-mail.ctl"), "MAIL_OUT C:\\FIDO\\NETMAIL\r\n");
    std::filesystem::create_directories(dir_.Path("drive_c/fido/reports"));
  }

  void Ctl(const std::string& outputs) {
    WriteHostFile(dir_.Path("tally.ctl"), "Mailer T-Mail\r\nMailerCtl C:\\T-MAIL\\T-MAIL.CTL\r\n"
                                          "Address 1:234/1.0@fidonet\r\nOrigin Example_Node\r\nDriveC " +
                                              dir_.Path("drive_c") + "\r\n" + outputs);
  }

  ScopedTempDir dir_;
  platform::TestEnv env_;
};

TEST_F(EndToEndTest, ReportFilesMatchTheExampleByteForByte) {
  Ctl("ReportSummary summary.txt\r\nReportTen C:\\FIDO\\TOPTEN.TXT\r\n");
  ASSERT_EQ(0, driver::RunTally(env_)) << env_.console();
  EXPECT_EQ(Cp437(kSummary), ReadHostFile(dir_.Path("summary.txt")));
  EXPECT_EQ(Cp437(kTopTen), ReadHostFile(dir_.Path("drive_c/fido/TOPTEN.TXT")));
}

TEST_F(EndToEndTest, ConsoleLinesOfAFullRun) {
  Ctl("ReportSummary sum.txt\r\nMSGReportSummary C:\\FIDO\\REPORTS\r\nSQReportSummary C:\\FIDO\\REPORTS\\TALLY\r\n"
      "ReportTen ten.txt\r\nMSGReportTen C:\\FIDO\\REPORTS\\\r\nSQReportTen C:\\FIDO\\REPORTS\\TALLY\r\n");
  ASSERT_EQ(0, driver::RunTally(env_)) << env_.console();
  EXPECT_EQ(
      "\nArcmail Attach style Outbound analyzer.  Ver. 1.80beta/OS2\n"
      "Free software: sums what waits in a FidoNet outbound, per link.\n\n"
      "Reading CTL file...\nParsing CTL file...\n"
      "Reading T-Mail control file C:\\T-MAIL\\T-MAIL.CTL...\n"
      "Scanning NetMail directory...\n"
      "Sorting data by address...\nCreating summary report...\n"
      "Reporting to sum.txt...\nReporting to MSG base...\nReporting to SQUISH base...\n"
      "Sorting data by size...\nCreating top ten & low ten report...\n"
      "Reporting to ten.txt...\nReporting to MSG base...\nReporting to SQUISH base...\n"
      "\nDone.\n",
      env_.console());
}

// The MSGIDs of one run count up in posting order: *.msg summary, Squish
// summary, *.msg top ten, Squish top ten.
TEST_F(EndToEndTest, PostingsCarryConsecutiveSerials) {
  Ctl("MSGReportSummary C:\\FIDO\\REPORTS\r\nSQReportSummary C:\\FIDO\\REPORTS\\TALLY\r\n"
      "MSGReportTen C:\\FIDO\\REPORTS\r\nSQReportTen C:\\FIDO\\REPORTS\\TALLY\r\n");
  platform::LocalTime now = env_.Now();
  now.year = 1998;  // 1998 mod 3 = 0
  now.month = 1;
  now.day = 1;
  now.hour = now.minute = now.second = now.hundredths = 0;
  env_.SetNow(now);
  ASSERT_EQ(0, driver::RunTally(env_)) << env_.console();
  const std::string reports = dir_.Path("drive_c/fido/reports/");
  const std::string sqd = ReadHostFile(reports + "TALLY.sqd");
  const std::string msgs = ReadHostFile(reports + "1.msg") + ReadHostFile(reports + "2.msg");
  EXPECT_NE(std::string::npos, msgs.find("\x01MSGID: 1:234/1.0@fidonet 034bc000\r\n"));
  EXPECT_NE(std::string::npos, sqd.find(std::string("\x01MSGID: 1:234/1.0@fidonet 034bc001") + '\0'));
  EXPECT_NE(std::string::npos, msgs.find("\x01MSGID: 1:234/1.0@fidonet 034bc002\r\n"));
  EXPECT_NE(std::string::npos, sqd.find(std::string("\x01MSGID: 1:234/1.0@fidonet 034bc003") + '\0'));
  EXPECT_NE(std::string::npos, ReadHostFile(reports + "2.msg").find("OutBound tally #2"));
  EXPECT_EQ(24u, ReadHostFile(reports + "TALLY.sqi").size());
}

TEST_F(EndToEndTest, FailedPostingEndsTheRunAndKeepsEarlierOutputs) {
  Ctl("ReportSummary sum.txt\r\nMSGReportSummary C:\\FIDO\\NO_SUCH_DIR\r\nReportTen ten.txt\r\n");
  EXPECT_EQ(1, driver::RunTally(env_));
  EXPECT_TRUE(env_.console().ends_with("Reporting to MSG base...\n\nUnable to report to MSG base.\a\n"))
      << env_.console();
  EXPECT_TRUE(testing_support::HostFileExists(dir_.Path("sum.txt")));
  EXPECT_FALSE(testing_support::HostFileExists(dir_.Path("ten.txt")));
}

// The example node bundled with the project runs from start to end.
TEST(ExampleNodeTest, RunsToDone) {
  ScopedTempDir dir;
  std::filesystem::copy(TALLY_SOURCE_DIR "/examples", dir.path(), std::filesystem::copy_options::recursive);
  platform::TestEnv env(dir.path());
  ASSERT_EQ(0, driver::RunTally(env)) << env.console();
  EXPECT_FALSE(ReadHostFile(dir.Path("summary.txt")).empty());
  EXPECT_FALSE(ReadHostFile(dir.Path("topten.txt")).empty());
}

// The built program, run as a sysop runs it: in the directory of tally.ctl.
TEST(BinaryTest, RunsInTheCurrentDirectory) {
  ScopedTempDir dir;
  std::filesystem::copy(TALLY_SOURCE_DIR "/examples", dir.path(), std::filesystem::copy_options::recursive);
  const std::string command = "cd '" + dir.path() + "' && '" TALLY_BINARY "' > console.txt 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status)) << ReadHostFile(dir.Path("console.txt"));
  EXPECT_TRUE(ReadHostFile(dir.Path("console.txt")).ends_with("\nDone.\n"));

  std::filesystem::remove(dir.Path("tally.ctl"));
  const int failed = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(failed));
  EXPECT_EQ(1, WEXITSTATUS(failed));
  EXPECT_TRUE(ReadHostFile(dir.Path("console.txt")).ends_with("\n\nConfiguration file not found!\a\n"));
}

}  // namespace
