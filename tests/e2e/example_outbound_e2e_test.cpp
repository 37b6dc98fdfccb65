// The example node as bundled: T-Mail's NetMail directory and file boxes,
// and the BinkleyTerm-style outbound that its Outbound key names, counted
// into the same rows.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "driver/run.h"
#include "platform/test_env.h"
#include "tests/support/box_text.h"
#include "tests/support/example_node.h"
#include "tests/support/temp_dir.h"

namespace {

using report::Cp437;
using testing_support::ReadHostFile;
using testing_support::ScopedTempDir;
using testing_support::SetHostMtime;

// The rows by hand. T-Mail's side as the default run counts it, then what
// C:\FIDO\BSO (zone 2) and C:\FIDO\BSO.001 (zone 1) add:
//   2:5020/2     NetMail 330 + 1 234 (139c0002.cut, 20 days old),
//                ArcMail 4 452 + 4 100 (0000FFFE.TH1 that 139c0002.flo
//                names), Files 4 096 + 5 000 (NODELIST.Z48; the sent
//                line and the missing GONE.TXT add nothing): 20 days.
//   2:5020/48    new: PNT48.LST 800 from 139c0030.hlo (9 days) and the
//                request 20; the busy flag is no file that counts.
//   1:125/111    NetMail 326 + 900 (bso.001/007d006f.hut): still 99 days.
//   2:5020/1.7   new: 512 bytes in the point directory 139c0001.pnt, 1 day.
// Grand total 21 426 + 12 566 = 33 992.
constexpr const char* kRows[] = {
    "║ 1:125/111.0     │   1 226  │     612  │       0  │   1 838  │ 99 │   5.4% ║",
    "║ 2:5020/1.7      │     512  │       0  │       0  │     512  │  1 │   1.5% ║",
    "║ 2:5020/2.0      │   1 564  │   8 552  │   9 096  │  19 212  │ 20 │  56.5% ║",
    "║ 2:5020/10.0     │       0  │   1 536  │   3 120  │   4 656  │  0 │  13.7% ║",
    "║ 2:5020/10.3     │     326  │       0  │       0  │     326  │ 12 │   1.0% ║",
    "║ 2:5020/30.0     │       0  │       0  │   2 428  │   2 428  │  0 │   7.1% ║",
    "║ 2:5020/40.0     │       0  │       0  │   4 200  │   4 200  │  0 │  12.4% ║",
    "║ 2:5020/48.0     │       0  │       0  │     820  │     820  │  9 │   2.4% ║",
};
// The rows by size, largest first.
constexpr int kBySize[] = {2, 3, 6, 5, 0, 7, 1, 4};

constexpr char kHead[] =
    "╔═════════════════╤══════════╤══════════╤══════════╤══════════╤════╤════════╗\r\n"
    "║     Address     │ NetMail  │ ArcMail  │  Files   │ Summary  │D/H │   %%   ║\r\n"
    "╠═════════════════╪══════════╪══════════╪══════════╪══════════╪════╪════════╣\r\n";
constexpr char kBottom[] = "╚═════════════════╧══════════╧══════════╧══════════╧══════════╧════╧════════╝\r\n";
constexpr char kTitle[] = " OutBound Tally                                   Sunday, 5 Okt 97, 09:05:03\r\n\r\n";

TEST(ExampleNodeTest, BinkleyStyleOutboundAddsToTheSameRows) {
  ScopedTempDir dir;
  testing_support::CopyExampleNode(dir.path(), testing_support::ExampleOutbounds::kWithBinkley);
  // Git keeps no file dates: every file is of the day of the run (the test
  // clock's 5 October 1997), and those that examples/run ages get the same
  // ages here.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Path("drive_c"))) {
    if (entry.is_regular_file()) SetHostMtime(entry.path().string(), 1997, 10, 5);
  }
  const struct {
    const char* path;
    int month, day;
  } ages[] = {
      {"netmail/1.msg", 10, 2},                // 3 days
      {"netmail/4.msg", 9, 23},                // 12 days
      {"netmail/5.msg", 8, 26},                // 40 days
      {"netmail/6.msg", 5, 8},                 // 150 days
      {"bso/139c0002.cut", 9, 15},             // 20 days
      {"bso/139c0002.flo", 10, 3},             // 2 days
      {"bso/0000fffe.th1", 9, 29},             // 6 days
      {"bso/139c0030.hlo", 9, 26},             // 9 days
      {"bso.001/007d006f.hut", 9, 27},         // 8 days
      {"bso/139c0001.pnt/00000007.out", 10, 4}, // 1 day
  };
  for (const auto& a : ages) SetHostMtime(dir.Path(std::string("drive_c/fido/") + a.path), 1997, a.month, a.day);

  platform::TestEnv env(dir.path());
  ASSERT_EQ(0, driver::RunTally(env)) << env.console();

  std::string summary = std::string(kTitle) + "                           Summary link statistic\r\n" + kHead;
  for (const char* row : kRows) summary += std::string(row) + "\r\n";
  summary += std::string("╠═════════════════╪══════════╪══════════╪══════════╪══════════╪════╪════════╣\r\n") +
             "║ Total OutBound  │   3 628  │  10 700  │  19 664  │  33 992  │ 99 │ 100.0% ║\r\n" + kBottom;
  EXPECT_EQ(Cp437(summary), ReadHostFile(dir.Path("summary.txt")));

  // Eight links: both tables show them all, in size order.
  std::string by_size;
  for (int i : kBySize) by_size += std::string(kRows[i]) + "\r\n";
  const std::string ten = std::string(kTitle) + "                           Top ten link statistic\r\n" + kHead +
                          by_size + kBottom + "\r\n\r\n                           Low ten link statistic\r\n" +
                          kHead + by_size + kBottom;
  EXPECT_EQ(Cp437(ten), ReadHostFile(dir.Path("topten.txt")));
}

}  // namespace
