#include "outbound/aso_scan.h"

#include <gtest/gtest.h>

#include "tests/support/style_fixture.h"
#include "tests/support/no_health.h"

namespace outbound {
namespace {

using testing_support::no_health;

using AsoScanTest = StyleFixture;

TEST_F(AsoScanTest, FilesNamedByDecimalAddress) {
  File("aso/2.5020.1.0.out", 100, 2026, 12, 3);
  File("aso/2.5020.1.0.HUT", 20, 2026, 12, 10);
  File("files/a.we0", 200, 2026, 12, 1);
  File("files/notes.txt", 30);
  Text("aso/2.5020.1.0.flo", "^files/a.we0\n~files/notes.txt\n#files/notes.txt\nfiles/gone\n", 2026, 12, 8);
  File("aso/2.5020.1.0.req", 5, 2026, 11, 1);
  File("aso/2.5020.1.7.CUT", 40, 2026, 12, 12);
  Text("aso/3.100.200.0.dlo", "files/notes.txt\r\n", 2026, 12, 14);
  for (const char* name : {"2.5020.1.0.bsy", "2.5020.1.0.hld", "2.5020.x.0.out", "2.5020.1.out", "2.70000.1.0.out",
                           "2.5020.1.0.0.out", "2..1.0.out", "2.5020.1.0.su0", "readme"}) {
    File(std::string("aso/") + name, 99, 2020, 1, 1);
  }
  ScanAsoDir(env_, "aso", table_, no_health);
  EXPECT_EQ(
      "2:5020/1.0 120 200 35 2026-12-01\n"
      "2:5020/1.7 40 0 0 2026-12-12\n"
      "3:100/200.0 0 0 30 2026-12-14\n",
      Rows());
  EXPECT_EQ(
      "2:5020/1.0 oldest 2026-11-01 request normal | hold 1 20 2026-12-10 | normal 5 335 2026-11-01\n"
      "2:5020/1.7 oldest 2026-12-12 packet crash | crash 1 40 2026-12-12\n"
      "3:100/200.0 oldest 2026-12-14 flow file direct | direct 2 30 2026-12-14\n",
      AgeRows());
}

TEST_F(AsoScanTest, EmptyAndMissingDirectories) {
  Dir("aso");
  ScanAsoDir(env_, "aso\\", table_, no_health);
  EXPECT_EQ("", Rows());
  EXPECT_EQ("Error scanning nothere.", FatalOf([&] { ScanAsoDir(env_, "nothere", table_, no_health); }));
}

}  // namespace
}  // namespace outbound
