// Whole runs of tally: an outbound built from bytes in a temporary
// directory, the run through RunTally with a fixed clock, and the files it
// leaves behind compared byte for byte.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "driver/run.h"
#include "fido/stored_msg.h"
#include "msgbase/squish_format.h"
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

// Every file under `dir`, by its path relative to `dir`, sorted.
std::vector<std::string> FilesUnder(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file()) names.push_back(std::filesystem::relative(entry.path(), dir).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The local time that the title line of a report shows, for example
// "Sunday, 5 Okt 97, 09:05:03"; the century is the host clock's.
platform::LocalTime TitleTime(const std::string& report) {
  static constexpr std::string_view kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Okt", "Nov", "Dec"};
  using namespace std::chrono;
  platform::LocalTime t;
  const std::string title = report.substr(0, report.find("\r\n"));
  const std::size_t date = title.find_first_not_of(' ', std::string_view(" OutBound Tally").size());
  char month[4] = {};
  int year = 0;
  EXPECT_EQ(6, std::sscanf(title.c_str() + std::min(date, title.size()), "%*[A-Za-z], %d %3s %d, %d:%d:%d", &t.day,
                           month, &year, &t.hour, &t.minute, &t.second))
      << title;
  t.month = static_cast<int>(std::find(std::begin(kMonths), std::end(kMonths), month) - std::begin(kMonths)) + 1;
  const int host_year = static_cast<int>(year_month_day(floor<days>(system_clock::now())).year());
  t.year = host_year - host_year % 100 + year;
  t.weekday = static_cast<int>(weekday(sys_days(std::chrono::year(t.year) / t.month / t.day)).c_encoding());
  return t;
}

// `bytes` of the file `name` that a run wrote, with '#' in place of what
// the clock gives beyond the reports' title line: the date text and the
// DOS date stamp of *.msg messages and of every message of a Squish data
// file, and the serial of every MSGID line.
std::string WithoutClock(const std::string& name, std::string bytes) {
  const auto blank = [&bytes](std::size_t at, std::size_t n) {
    if (at + n <= bytes.size()) bytes.replace(at, n, n, '#');
  };
  if (name.ends_with(".msg")) {
    blank(fido::kDateTimeOffset, fido::kDateTimeWidth);
    blank(fido::kReserved1Offset, 4);
  }
  if (name.ends_with(".sqd")) {
    // In a Squish message header the DOS stamp of the writing follows the
    // attributes, names, subject and both addresses; the date text ends it.
    constexpr std::size_t kDateWrittenAt = 164;
    constexpr std::size_t kFtsDateAt = 218;
    const auto data = std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    msgbase::SquishBaseHeader base;
    msgbase::SquishFrameHeader frame;
    std::uint32_t at = msgbase::DecodeBaseHeader(data, &base) ? base.FirstFrame : 0;
    for (std::uint32_t n = 0; n < base.MessageCount && at != 0 && at < data.size(); ++n) {
      if (!msgbase::DecodeFrameHeader(data.subspan(at), &frame)) break;
      blank(at + msgbase::kSquishFrameHeaderSize + kDateWrittenAt, 4);
      blank(at + msgbase::kSquishFrameHeaderSize + kFtsDateAt, 20);
      at = frame.NextFrame;
    }
  }
  constexpr std::string_view kMsgId = "\x01MSGID: ";
  for (std::size_t at = bytes.find(kMsgId); at != std::string::npos; at = bytes.find(kMsgId, at + 1)) {
    const std::size_t space = bytes.find(' ', at + kMsgId.size());
    if (space != std::string::npos) blank(space + 1, 8);
  }
  return bytes;
}

// Runs the built program in directory `dir`, its console going to
// console.txt there, through the host's command interpreter. Its exit
// code, or -1 when it did not exit.
int RunBinaryIn(const std::string& dir) {
#ifdef _WIN32
  // cmd.exe; the program's path is made absolute first, on the drive that
  // the tests start from.
  const std::string binary = std::filesystem::absolute(TALLY_BINARY).make_preferred().string();
  const std::string command = "cd /d \"" + dir + "\" && \"" + binary + "\" > console.txt 2>&1";
  return std::system(command.c_str());
#else
  const std::string command = "cd '" + dir + "' && '" TALLY_BINARY "' > console.txt 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
}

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

#ifdef _WIN32  // share modes exist only on Windows
// A Squish base that another program holds open, with all access denied
// to others, fails the posting after the lock wait and stays as it was.
TEST_F(EndToEndTest, SquishBaseHeldOpenElsewhereFailsThePosting) {
  Ctl("SQReportSummary C:\\FIDO\\REPORTS\\TALLY\r\n");
  ASSERT_EQ(0, driver::RunTally(env_)) << env_.console();
  const std::string sqd = dir_.Path("drive_c/fido/reports/TALLY.sqd");
  const std::string sqi = dir_.Path("drive_c/fido/reports/TALLY.sqi");
  const std::string data = ReadHostFile(sqd), index = ReadHostFile(sqi);
  ASSERT_FALSE(data.empty());

  const std::unique_ptr<platform::Env> other = platform::NewHostEnv(dir_.path());
  std::unique_ptr<platform::File> held;
  ASSERT_TRUE(other->OpenExclusive(sqd, &held).ok());
  platform::TestEnv again(dir_.path());
  EXPECT_EQ(1, driver::RunTally(again));
  EXPECT_TRUE(again.console().ends_with("Reporting to SQUISH base...\n\nUnable to report to SQUISH base.\a\n"))
      << again.console();
  ASSERT_TRUE(held->Close().ok());
  EXPECT_EQ(data, ReadHostFile(sqd));
  EXPECT_EQ(index, ReadHostFile(sqi));
}
#endif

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
  EXPECT_EQ(0, RunBinaryIn(dir.path())) << ReadHostFile(dir.Path("console.txt"));
  EXPECT_TRUE(ReadHostFile(dir.Path("console.txt")).ends_with("\nDone.\n"));

  std::filesystem::remove(dir.Path("tally.ctl"));
  EXPECT_EQ(1, RunBinaryIn(dir.path()));
  EXPECT_TRUE(ReadHostFile(dir.Path("console.txt")).ends_with("\n\nConfiguration file not found!\a\n"));
}

// The built program leaves the console and the files of an in-process run
// on a copy of the same node whose clock shows the time in the title of
// the program's reports. Apart from that title, what the program takes
// from the clock is left out: it reads the clock at other moments.
TEST(BinaryTest, WritesWhatTheInProcessRunWrites) {
  ScopedTempDir dir;
  ScopedTempDir twin;
  for (const ScopedTempDir* node : {&dir, &twin}) {
    std::filesystem::copy(TALLY_SOURCE_DIR "/examples", node->path(), std::filesystem::copy_options::recursive);
  }
  const int status = RunBinaryIn(dir.path());
  const std::string console = ReadHostFile(dir.Path("console.txt"));
  std::filesystem::remove(dir.Path("console.txt"));
  ASSERT_EQ(0, status) << console;

  platform::TestEnv env(twin.path());
  env.SetNow(TitleTime(ReadHostFile(dir.Path("summary.txt"))));
  ASSERT_EQ(0, driver::RunTally(env)) << env.console();
  EXPECT_EQ(env.console(), console);
  const std::vector<std::string> files = FilesUnder(dir.path());
  ASSERT_EQ(FilesUnder(twin.path()), files);
  for (const std::string& name : files) {
    EXPECT_EQ(WithoutClock(name, ReadHostFile(twin.Path(name))), WithoutClock(name, ReadHostFile(dir.Path(name))))
        << name;
  }
}

}  // namespace
