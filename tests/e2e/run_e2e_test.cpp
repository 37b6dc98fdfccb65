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

#include "driver/options.h"
#include "driver/run.h"
#include "fido/stored_msg.h"
#include "msgbase/serial_file.h"
#include "msgbase/squish_format.h"
#include "platform/test_env.h"
#include "tests/support/box_text.h"
#include "report/cp437.h"
#include "tests/support/example_node.h"
#include "tests/support/msg_fixture.h"
#include "tests/support/node_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using report::Cp437;
using testing_support::CopyExampleNode;
using testing_support::MsgSpec;
using testing_support::HostTree;
using testing_support::ReadHostFile;
using testing_support::ScopedTempDir;
using testing_support::WriteHostFile;
using testing_support::WriteMsg;

constexpr char kBanner[] =
    "\nArcmail Attach style Outbound analyzer.  Ver. 1.80beta/OS2\n"
    "Free software: sums what waits in a FidoNet outbound, per link.\n\n";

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
  // The last MSGID serial used, kept between runs, comes from the clock.
  if (name == msgbase::kSerialFileName) return "serial";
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

class EndToEndTest : public testing_support::NodeTest {
 protected:
  EndToEndTest() {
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

  // Writes tally.ctl of the node with the output keys `outputs`.
  void Outputs(const std::string& outputs) {
    Ctl("Mailer T-Mail\r\nMailerCtl C:\\T-MAIL\\T-MAIL.CTL\r\nAddress 1:234/1.0@fidonet\r\nOrigin Example_Node\r\n"
        "DriveC " +
        dir_.Path("drive_c") + "\r\n" + outputs);
  }
};

TEST_F(EndToEndTest, ReportFilesMatchTheExampleByteForByte) {
  Outputs("ReportSummary summary.txt\r\nReportTen C:\\FIDO\\TOPTEN.TXT\r\n");
  ASSERT_EQ(0, driver::RunTally(*env_)) << env_->console();
  EXPECT_EQ(Cp437(kSummary), ReadHostFile(dir_.Path("summary.txt")));
  EXPECT_EQ(Cp437(kTopTen), ReadHostFile(dir_.Path("drive_c/fido/TOPTEN.TXT")));
}

TEST_F(EndToEndTest, ConsoleLinesOfAFullRun) {
  Outputs("ReportSummary sum.txt\r\nMSGReportSummary C:\\FIDO\\REPORTS\r\nSQReportSummary C:\\FIDO\\REPORTS\\TALLY\r\n"
      "ReportTen ten.txt\r\nMSGReportTen C:\\FIDO\\REPORTS\\\r\nSQReportTen C:\\FIDO\\REPORTS\\TALLY\r\n");
  ASSERT_EQ(0, driver::RunTally(*env_)) << env_->console();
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
      env_->console());
}

// The MSGIDs of one run count up in posting order: *.msg summary, Squish
// summary, *.msg top ten, Squish top ten.
TEST_F(EndToEndTest, PostingsCarryConsecutiveSerials) {
  Outputs("MSGReportSummary C:\\FIDO\\REPORTS\r\nSQReportSummary C:\\FIDO\\REPORTS\\TALLY\r\n"
      "MSGReportTen C:\\FIDO\\REPORTS\r\nSQReportTen C:\\FIDO\\REPORTS\\TALLY\r\n");
  platform::LocalTime now = env_->Now();
  now.year = 1998;  // 1998 mod 3 = 0
  now.month = 1;
  now.day = 1;
  now.hour = now.minute = now.second = now.hundredths = 0;
  env_->SetNow(now);
  ASSERT_EQ(0, driver::RunTally(*env_)) << env_->console();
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

// Runs in a row under one clock reading (cron starting tally twice, or a
// clock that was set back) never post the same MSGID twice: each run goes on
// from the serials that the last one used.
TEST_F(EndToEndTest, RunsInARowPostDistinctSerials) {
  Outputs("MSGReportSummary C:\\FIDO\\REPORTS\r\nMSGReportTen C:\\FIDO\\REPORTS\r\n"
      "SQReportSummary C:\\FIDO\\REPORTS\\TALLY\r\n");
  for (int run = 0; run < 3; ++run) ASSERT_EQ(0, driver::RunTally(*env_)) << env_->console();
  std::vector<std::string> ids;
  const auto collect = [&ids](const std::string& bytes) {
    constexpr std::string_view kMsgId = "\x01MSGID: ";
    for (std::size_t at = bytes.find(kMsgId); at != std::string::npos; at = bytes.find(kMsgId, at + 1)) {
      ids.push_back(bytes.substr(at, bytes.find_first_of(std::string("\r\0", 2), at) - at));
    }
  };
  const std::string reports = dir_.Path("drive_c/fido/reports/");
  for (int n = 1; n <= 6; ++n) collect(ReadHostFile(reports + std::to_string(n) + ".msg"));
  collect(ReadHostFile(reports + "TALLY.sqd"));
  ASSERT_EQ(9u, ids.size());
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids.end(), std::adjacent_find(ids.begin(), ids.end())) << *std::adjacent_find(ids.begin(), ids.end());
}

// An output that would fail is found before anything is written: the run
// ends with that output's own message and leaves every output as it was;
// once the output is mended, a rerun posts each report once.
TEST_F(EndToEndTest, AnOutputThatWouldFailStopsTheRunBeforeAnythingIsWritten) {
  const struct {
    const char* name;
    std::string outputs;  // the failing one is C:\FIDO\MENDED (or a file in it)
    const char* message;
    std::size_t postings;  // once mended, in both directories
  } cases[] = {
      {"second *.msg base", "MSGReportSummary C:\\FIDO\\REPORTS\r\nMSGReportTen C:\\FIDO\\MENDED\r\n",
       "Unable to report to MSG base.", 2},
      {"Squish base after a report file",
       "ReportSummary sum.txt\r\nSQReportTen C:\\FIDO\\MENDED\\TALLY\r\n", "Unable to report to SQUISH base.", 1},
      {"report file after a posting", "MSGReportSummary C:\\FIDO\\REPORTS\r\nReportTen C:\\FIDO\\MENDED\\TEN.TXT\r\n",
       "Error writing report file.", 1},
      {"JSON after the postings", "MSGReportSummary C:\\FIDO\\REPORTS\r\nJSONReport C:\\FIDO\\MENDED\\T.JSON\r\n",
       "Error writing report file.", 1},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(dir_.Path("drive_c/fido/mended"));
    std::filesystem::remove_all(dir_.Path("drive_c/fido/reports"));
    std::filesystem::create_directories(dir_.Path("drive_c/fido/reports"));
    std::filesystem::remove(dir_.Path("sum.txt"));
    Outputs(c.outputs);
    const std::string before = testing_support::HostContents(dir_.path());
    platform::TestEnv failing(dir_.path());
    EXPECT_EQ(1, driver::RunTally(failing)) << c.name;
    EXPECT_TRUE(failing.console().ends_with(std::string("\n\n") + c.message + "\a\n"))
        << c.name << "\n" << failing.console();
    EXPECT_EQ(before, testing_support::HostContents(dir_.path())) << c.name;

    std::filesystem::create_directories(dir_.Path("drive_c/fido/mended"));
    platform::TestEnv again(dir_.path());
    ASSERT_EQ(0, driver::RunTally(again)) << c.name << "\n" << again.console();
    std::size_t postings = 0;
    for (const char* dir : {"drive_c/fido/reports", "drive_c/fido/mended"}) {
      for (const auto& entry : std::filesystem::directory_iterator(dir_.Path(dir))) {
        postings += entry.path().extension() == ".msg" || entry.path().extension() == ".sqd";
      }
    }
    EXPECT_EQ(c.postings, postings) << c.name;
  }
}

#ifdef _WIN32  // share modes exist only on Windows
// A Squish base that another program holds open, with all access denied
// to others, fails the posting after the lock wait and stays as it was.
TEST_F(EndToEndTest, SquishBaseHeldOpenElsewhereFailsThePosting) {
  Outputs("SQReportSummary C:\\FIDO\\REPORTS\\TALLY\r\n");
  ASSERT_EQ(0, driver::RunTally(*env_)) << env_->console();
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
  CopyExampleNode(dir.path());
  platform::TestEnv env(dir.path());
  ASSERT_EQ(0, driver::RunTally(env)) << env.console();
  EXPECT_FALSE(ReadHostFile(dir.Path("summary.txt")).empty());
  EXPECT_FALSE(ReadHostFile(dir.Path("topten.txt")).empty());
}

#ifndef _WIN32  // runs the program through a POSIX shell
// What a run of the built program printed.
struct Printed {
  int status = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs the built program with the shell words `args` in directory `cwd`,
// with the environment assignments `vars` ("LANG=C"). Standard output and
// error go to files outside `cwd`.
Printed RunBinary(const std::string& cwd, const std::string& args, const std::string& vars = "LANG=C") {
  ScopedTempDir capture;
  const std::string command = "cd '" + cwd + "' && env -u LC_ALL -u LC_CTYPE " + vars + " '" TALLY_BINARY "' " +
                              args + " > '" + capture.Path("out") + "' 2> '" + capture.Path("err") + "'";
  const int status = std::system(command.c_str());
  Printed printed;
  if (WIFEXITED(status)) printed.status = WEXITSTATUS(status);
  printed.out = ReadHostFile(capture.Path("out"));
  printed.err = ReadHostFile(capture.Path("err"));
  return printed;
}

// The built program, run as a sysop runs it: in the directory of tally.ctl.
// Standard output holds the console; standard error the host's account of
// an error.
TEST(BinaryTest, RunsInTheCurrentDirectory) {
  ScopedTempDir dir;
  CopyExampleNode(dir.path());
  const Printed done = RunBinary(dir.path(), "");
  EXPECT_EQ(0, done.status) << done.out << done.err;
  EXPECT_TRUE(done.out.ends_with("\nDone.\n"));
  EXPECT_EQ("", done.err);

  std::filesystem::remove(dir.Path("tally.ctl"));
  const Printed failed = RunBinary(dir.path(), "");
  EXPECT_EQ(1, failed.status);
  EXPECT_EQ(std::string(kBanner) + "Reading CTL file...\n\nConfiguration file not found!\a\n", failed.out);
  // The host path is whole: cron's mail has no current directory.
  EXPECT_EQ("tally: tally.ctl -> " + std::filesystem::canonical(dir.path()).string() +
                "/tally.ctl: No such file or directory\n",
            failed.err);
  // So it is when -c names the node relative to the current directory.
  const std::filesystem::path node = std::filesystem::canonical(dir.path());
  const Printed relative = RunBinary(node.parent_path().string(), "-c " + node.filename().string());
  EXPECT_EQ(1, relative.status);
  EXPECT_EQ("tally: tally.ctl -> " + node.string() + "/tally.ctl: No such file or directory\n", relative.err);
}

#endif

// The built program leaves the console and the files of an in-process run
// on a copy of the same node whose clock shows the time in the title of
// the program's reports. Apart from that title, what the program takes
// from the clock is left out: it reads the clock at other moments.
TEST(BinaryTest, WritesWhatTheInProcessRunWrites) {
  ScopedTempDir dir;
  ScopedTempDir twin;
  for (const ScopedTempDir* node : {&dir, &twin}) {
    CopyExampleNode(node->path());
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

#ifndef _WIN32  // runs the program through a POSIX shell
// Help, version and command lines that are not understood: the exit
// status and the lines printed, and nothing under the node read or written.
TEST(CommandLineTest, InformationAndUsageErrorsLeaveTheNodeAlone) {
  ScopedTempDir dir;
  CopyExampleNode(dir.path());
  const std::string hint = "Try 'tally --help' for more information.\n";
  const struct {
    const char* args;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {"--help", 0, driver::Usage(), ""},
      {"-h", 0, driver::Usage(), ""},
      {"-nvq --help", 0, driver::Usage(), ""},
      {"--version", 0, "", ""},
      {"-V", 0, "", ""},
      {"--bogus", 2, "", "tally: unrecognized option '--bogus'\n" + hint},
      {"extra-argument", 2, "", "tally: unexpected argument 'extra-argument'\n" + hint},
      {"--help extra-argument", 2, "", "tally: unexpected argument 'extra-argument'\n" + hint},
      {"-x", 2, "", "tally: invalid option -- 'x'\n" + hint},
      {"-n -c", 2, "", "tally: option requires an argument -- 'c'\n" + hint},
      {"-- -n", 2, "", "tally: unexpected argument '-n'\n" + hint},
  };
  const std::string before = HostTree(dir.path());
  for (const auto& c : cases) {
    const Printed printed = RunBinary(dir.path(), c.args);
    EXPECT_EQ(c.status, printed.status) << c.args;
    if (std::string_view(c.args).starts_with("-V") || std::string_view(c.args).starts_with("--version")) {
      EXPECT_TRUE(printed.out.starts_with("tally Ver. 1.80beta/OS2\n")) << printed.out;
      EXPECT_NE(std::string::npos, printed.out.find("\nCopyright (c) 2026 The tally authors\nMIT License: "))
          << printed.out;
    } else {
      EXPECT_EQ(c.out, printed.out) << c.args;
    }
    EXPECT_EQ(c.err, printed.err) << c.args;
    EXPECT_EQ(before, HostTree(dir.path())) << c.args;
  }
}

// Runs the built program as `args` say in `cwd`, then runs tally in
// process on `twin` (a copy of the same node) with the clock at the title
// time of the program's summary, and compares every file that the two
// runs left in `node` and `twin`, what the clock gives aside.
void ExpectSameAsInProcessRun(const std::string& cwd, const std::string& args, const std::string& node,
                              const std::string& twin) {
  const Printed printed = RunBinary(cwd, args);
  ASSERT_EQ(0, printed.status) << printed.out << printed.err;
  platform::TestEnv env(twin);
  env.SetNow(TitleTime(ReadHostFile(node + "/summary.txt")));
  ASSERT_EQ(0, driver::RunTally(env)) << env.console();
  EXPECT_EQ(env.console(), printed.out);
  const std::vector<std::string> files = FilesUnder(node);
  ASSERT_EQ(FilesUnder(twin), files);
  for (const std::string& name : files) {
    EXPECT_EQ(WithoutClock(name, ReadHostFile(twin + "/" + name)), WithoutClock(name, ReadHostFile(node + "/" + name)))
        << name;
  }
}

// -c names tally.ctl in another directory: relative paths, the relative
// DriveC directory of the example included, start where the file is, and
// the run writes what a run started there writes.
TEST(CommandLineTest, ConfigFileFromAnotherDirectory) {
  for (const bool relative : {true, false}) {
    ScopedTempDir elsewhere;
    ScopedTempDir twin;
    const std::string node = elsewhere.Path("fido/node");
    std::filesystem::create_directories(node);
    for (const std::string& copy : {node, twin.path()}) {
      CopyExampleNode(copy);
    }
    const std::string config = relative ? "fido/node/tally.ctl" : node + "/tally.ctl";
    ExpectSameAsInProcessRun(elsewhere.path(), "--config '" + config + "'", node, twin.path());
  }
}

// A dry run prints both reports, as code page 437 bytes or, when the
// locale says so, as UTF-8, and leaves every file as it was.
TEST(CommandLineTest, DryRunPrintsBothReportsAndWritesNothing) {
  ScopedTempDir dir;
  ScopedTempDir twin;
  for (const ScopedTempDir* node : {&dir, &twin}) {
    CopyExampleNode(node->path());
  }
  // The reports of the example as a run writes them, lines ending in LF.
  ASSERT_EQ(0, RunBinary(twin.path(), "").status);
  std::string reports[2] = {ReadHostFile(twin.Path("summary.txt")), ReadHostFile(twin.Path("topten.txt"))};
  for (std::string& report : reports) {
    for (std::size_t at = report.find("\r\n"); at != std::string::npos; at = report.find("\r\n", at)) {
      report.erase(at, 1);
    }
    // The title shows the time of the run.
    report.erase(0, report.find('\n'));
  }
  const std::string before = HostTree(dir.path());
  for (const char* vars : {"LANG=C", "LANG=en_US.UTF-8", "LC_ALL=C.utf8 LANG=C"}) {
    const bool utf8 = std::string_view(vars) != "LANG=C";
    const Printed printed = RunBinary(dir.path(), "--dry-run", vars);
    EXPECT_EQ(0, printed.status) << vars;
    EXPECT_EQ("", printed.err) << vars;
    for (const std::string& report : reports) {
      EXPECT_NE(std::string::npos, printed.out.find(utf8 ? report::Cp437ToUtf8(report) : report)) << vars;
    }
    EXPECT_EQ(std::string::npos, printed.out.find("Reporting to")) << printed.out;
    EXPECT_EQ(before, HostTree(dir.path())) << vars;
  }
}

// -q prints nothing when the run succeeds; when it fails, it prints what a
// run without -q prints, the notice about a drive that is not mapped in
// its place.
TEST(CommandLineTest, QuietPrintsOnlyOnError) {
  ScopedTempDir dir;
  CopyExampleNode(dir.path());
  const Printed done = RunBinary(dir.path(), "-q");
  EXPECT_EQ(0, done.status);
  EXPECT_EQ("", done.out);
  EXPECT_EQ("", done.err);
  EXPECT_FALSE(ReadHostFile(dir.Path("summary.txt")).empty());

  std::string ctl = ReadHostFile(dir.Path("tally.ctl"));
  const std::size_t drive_line = ctl.find("\nDriveC ");
  ASSERT_NE(std::string::npos, drive_line);
  ctl.erase(drive_line + 1, ctl.find('\n', drive_line + 1) - drive_line);
  WriteHostFile(dir.Path("tally.ctl"), ctl);
  const Printed loud = RunBinary(dir.path(), "");
  const Printed quiet = RunBinary(dir.path(), "--quiet");
  EXPECT_EQ(1, loud.status);
  EXPECT_EQ(1, quiet.status);
  EXPECT_TRUE(loud.out.ends_with(
      "Reading T-Mail control file C:\\T-MAIL\\T-MAIL.CTL...\n"
      "Drive C: is not mapped; add a DriveC line to tally.ctl.\n\nError reading mailer CTL.\a\n"))
      << loud.out;
  EXPECT_EQ(loud.out, quiet.out);
  EXPECT_EQ("tally: C:\\T-MAIL\\T-MAIL.CTL: drive C: is not mapped\n", quiet.err);
  EXPECT_EQ(loud.err, quiet.err);
}

#endif

}  // namespace
