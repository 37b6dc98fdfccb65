// The ages report of the example node as bundled (its BinkleyTerm-style
// outbound included), with every file dated as the example node's own test
// dates them: as a text file, and posted into a *.msg area, the Squish
// area and a JAM base.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "driver/run.h"
#include "msgbase/jam_reader.h"
#include "platform/test_env.h"
#include "tests/support/box_text.h"
#include "tests/support/example_node.h"
#include "tests/support/temp_dir.h"

namespace {

using report::Cp437;
using testing_support::ReadHostFile;
using testing_support::ScopedTempDir;
using testing_support::SetHostMtime;

// Run on 5 Oct 97; every file not dated below is of that day, and a
// NetMail message is dated by its file here. Each link's items by hand
// (bucket "Nd" holds what is younger than N days and not younger than the
// bound before):
//   2:5020/2     today: 2.msg (a file attach, 0 bytes) and the two files it
//                attaches, 0000FFFF.MO1 2 317 and .TU0 845; box 024SS002.00:
//                0000FFFF.SA0 1 290 and nodelist.zip 4 096; NODELIST.Z48
//                5 000 that 139c0002.flo names: 6 items, 13 548 (1d).
//                139c0002.flo itself, 2 days: 1 item, 0 (3d).
//                1.msg 330 (3 days) and 0000fffe.th1 4 100 (6 days):
//                2 items, 4 430 (7d). 139c0002.cut 1 234, 20 days (28d).
//                7.msg is a poll and counts nothing. 10 items, 19 212.
//   2:5020/10    3.msg (0) with 0000FFF7.WE0 1 536 and NODEDIFF.A38 3 120,
//                today: 3 items, 4 656 (1d).
//   2:5020/40    box LINK40: 0000ffd9.mo0 700 and soft4096.zip 3 500,
//                today: 2 items, 4 200 (1d).
//   2:5020/30    box 024SS00U.00: pnt30.lst 380 and FIDONEWS.ZIP 2 048 that
//                its TOBESENT.$$$ lists (the list itself counts nothing),
//                today: 2 items, 2 428 (1d).
//   1:125/111    FFA5FF6E.FR0 612 today (1d); 007d006f.hut 900, 8 days
//                (14d); 5.msg 326 (40 days) and 6.msg (0, 150 days) (older).
//   2:5020/48    PNT48.LST 800 and 139c0030.req 20, today (1d);
//                139c0030.hlo (0), 9 days (14d).
//   2:5020/1.7   00000007.out 512, 1 day (3d).
//   2:5020/10.3  4.msg 326, 12 days (14d).
// The total row sums the columns: 26 items, 33 992 bytes (the summary's
// grand total). The links follow the top ten's order, largest first.
constexpr const char* const kExpected[] = {
    " OutBound Tally                                   Sunday, 5 Okt 97, 09:05:03",
    "",
    "                    Age buckets link statistic (items, bytes)",
    "╔═════════════════╤══════╤══════╤══════╤══════╤══════╤══════╤══════╗",
    "║     Address     │Total │  1d  │  3d  │  7d  │ 14d  │ 28d  │older ║",
    "╠═════════════════╪══════╪══════╪══════╪══════╪══════╪══════╪══════╣",
    "║ Total OutBound  │    26│    16│     2│     2│     3│     1│     2║",
    "║                 │ 33992│ 26264│   512│  4430│  1226│  1234│   326║",
    "╠═════════════════╪══════╪══════╪══════╪══════╪══════╪══════╪══════╣",
    "║ 2:5020/2.0      │    10│     6│     1│     2│     0│     1│     0║",
    "║                 │ 19212│ 13548│     0│  4430│     0│  1234│     0║",
    "║ 2:5020/10.0     │     3│     3│     0│     0│     0│     0│     0║",
    "║                 │  4656│  4656│     0│     0│     0│     0│     0║",
    "║ 2:5020/40.0     │     2│     2│     0│     0│     0│     0│     0║",
    "║                 │  4200│  4200│     0│     0│     0│     0│     0║",
    "║ 2:5020/30.0     │     2│     2│     0│     0│     0│     0│     0║",
    "║                 │  2428│  2428│     0│     0│     0│     0│     0║",
    "║ 1:125/111.0     │     4│     1│     0│     0│     1│     0│     2║",
    "║                 │  1838│   612│     0│     0│   900│     0│   326║",
    "║ 2:5020/48.0     │     3│     2│     0│     0│     1│     0│     0║",
    "║                 │   820│   820│     0│     0│     0│     0│     0║",
    "║ 2:5020/1.7      │     1│     0│     1│     0│     0│     0│     0║",
    "║                 │   512│     0│   512│     0│     0│     0│     0║",
    "║ 2:5020/10.3     │     1│     0│     0│     0│     1│     0│     0║",
    "║                 │   326│     0│     0│     0│   326│     0│     0║",
    "╚═════════════════╧══════╧══════╧══════╧══════╧══════╧══════╧══════╝",
};

class AgesReportE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::CopyExampleNode(dir_.path(), testing_support::ExampleOutbounds::kWithBinkley);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_.Path("drive_c"))) {
      if (entry.is_regular_file()) SetHostMtime(entry.path().string(), 1997, 10, 5);
    }
    const struct {
      const char* path;
      int month, day;
    } ages[] = {
        {"netmail/1.msg", 10, 2},                  // 3 days
        {"netmail/4.msg", 9, 23},                  // 12 days
        {"netmail/5.msg", 8, 26},                  // 40 days
        {"netmail/6.msg", 5, 8},                   // 150 days
        {"bso/139c0002.cut", 9, 15},               // 20 days
        {"bso/139c0002.flo", 10, 3},               // 2 days
        {"bso/0000fffe.th1", 9, 29},               // 6 days
        {"bso/139c0030.hlo", 9, 26},               // 9 days
        {"bso.001/007d006f.hut", 9, 27},           // 8 days
        {"bso/139c0001.pnt/00000007.out", 10, 4},  // 1 day
    };
    for (const auto& a : ages) SetHostMtime(dir_.Path(std::string("drive_c/fido/") + a.path), 1997, a.month, a.day);
  }

  ScopedTempDir dir_;
};

TEST_F(AgesReportE2eTest, FileAndPostings) {
  std::string ctl = ReadHostFile(dir_.Path("tally.ctl"));
  ctl += "ReportAges ages.txt\r\nMSGReportAges C:\\FIDO\\MSGBASE\\SUMMARY\r\nSQReportAges C:\\FIDO\\SQUISH\\TALLY\r\n"
         "JAMReportAges C:\\FIDO\\SQUISH\\AGES\r\n";
  testing_support::WriteHostFile(dir_.Path("tally.ctl"), ctl);
  platform::TestEnv env(dir_.path());
  ASSERT_EQ(0, driver::RunTally(env)) << env.console();
  const std::string file = ReadHostFile(dir_.Path("ages.txt"));
  std::string expected;
  for (const char* line : kExpected) expected += Cp437(line) + "\r\n";
  EXPECT_EQ(expected, file);

  // The postings carry the same lines and the tail, as the third report:
  // *.msg lines end in CR LF, Squish and JAM lines in CR.
  const auto posted = [](const char* end) {
    std::string text;
    for (const char* line : kExpected) text += Cp437(line) + end;
    return text + end + "--- Tally 1.80beta/OS2" + end + " * Origin: Example Node, Moscow";
  };
  const std::string fido = dir_.Path("drive_c/fido/");
  // The summary took 1.msg of the area.
  const std::string msg = ReadHostFile(fido + "msgbase/summary/2.msg");
  EXPECT_NE(std::string::npos, msg.find("OutBound tally #3"));
  EXPECT_NE(std::string::npos, msg.find(posted("\r\n")));
  const std::string squish = ReadHostFile(fido + "squish/TALLY.sqd");
  EXPECT_NE(std::string::npos, squish.find("OutBound tally #3"));
  EXPECT_NE(std::string::npos, squish.find(posted("\r")));
  const msgbase::JamContents jam = msgbase::ReadJamBase(
      ReadHostFile(fido + "squish/AGES.jhr"), ReadHostFile(fido + "squish/AGES.jdt"), ReadHostFile(fido + "squish/AGES.jdx"));
  ASSERT_EQ("", jam.error);
  ASSERT_EQ(1u, jam.messages.size());
  EXPECT_EQ("OutBound tally #3", msgbase::FindJamSubfield(jam.messages[0].header, msgbase::kJamSubject));
  EXPECT_NE(std::string::npos, jam.messages[0].text.find(posted("\r"))) << jam.messages[0].text;
}

// Without ReportAges or a posting of it, no ages report is made: nothing
// on the console names it and no base gets a third report.
TEST_F(AgesReportE2eTest, NoKeyNoReport) {
  platform::TestEnv env(dir_.path());
  ASSERT_EQ(0, driver::RunTally(env)) << env.console();
  EXPECT_EQ(std::string::npos, env.console().find("ages"));
  EXPECT_FALSE(std::filesystem::exists(dir_.Path("drive_c/fido/msgbase/summary/2.msg")));
  EXPECT_EQ(std::string::npos, ReadHostFile(dir_.Path("drive_c/fido/squish/TALLY.sqd")).find("tally #3"));
}

}  // namespace
