#include "outbound/bso_scan.h"

#include <gtest/gtest.h>

#include "tests/support/style_fixture.h"
#include "tests/support/no_health.h"

namespace outbound {
namespace {

using testing_support::no_health;

class BsoScanTest : public StyleFixture {
 protected:
  void Scan(const std::string& root, std::uint16_t zone = 2) { ScanBsoRoot(env_, root, zone, table_, scanned_, no_health); }

  // Two zones, a sibling for the default zone, a point directory, every
  // flavour, a flow file with every prefix, a missing file, a request,
  // busy and hold flags, and names that are none of these.
  void BuildOutbound() {
    // 2:5020/1: packets of every flavour, 210 bytes, oldest 2026-12-01.
    File("out/139C0001.OUT", 100, 2026, 12, 1);
    File("out/139c0001.cut", 50, 2026, 12, 10);
    File("out/139c0001.Dut", 10, 2026, 12, 10);
    File("out/139c0001.hut", 30, 2026, 12, 10);
    File("out/139c0001.iut", 20, 2026, 12, 10);
    // Its flow file: ArcMail 1000 + 200 (the first bundle dated
    // 2026-11-20), Files 300 + 40 + 7 + 3; sent, skipped, comment, empty
    // and missing lines add nothing.
    File("out/0000fe01.mo0", 1000, 2026, 11, 20);
    File("n/files/report.txt", 300);
    File("files/info.txt", 40);
    File("files/list.txt", 7);
    File("files/sent.txt", 5000);
    File("files/skip.txt", 6000);
    File("files/plain.bin", 3);
    File("files/old.TH1", 200, 2026, 12, 14);
    Text("out/139c0001.flo",
         "^" + Host("out/0000fe01.mo0") + "\r\n#N:\\FILES\\REPORT.TXT\n-files/info.txt\r\n@files/list.txt\n"
         "~files/sent.txt\n!files/skip.txt\n;files/skip.txt\n\r\n\nfiles/missing.zip\n#files/old.TH1\r\n"
         "files/plain.bin",
         2026, 12, 12);
    // Flags and other names: not counted, and no link of their own.
    for (const char* name : {"139c0001.bsy", "139c0001.hld", "139c0001.csy", "139c0001.try", "139c0004.hld",
                             "139c0001.xut", "139c001.out", "139c0001.out.bak", "readme.txt", "139c0005.su0",
                             "139c000g.flo", "139c000g.out", "139c0006.pnt"}) {
      File(std::string("out/") + name, 99, 2020, 1, 1);
    }
    File("out/139c0001.sep/0000fe01.mo1", 99, 2020, 1, 1);
    // 2:5020/2: a request (its date does not count) and a crash flow file
    // naming a bundle dated 2026-12-05.
    File("out/139c0002.req", 25, 2026, 12, 1);
    File("files/b.su1", 500, 2026, 12, 5);
    Text("out/139c0002.clo", "files/b.su1\r\n", 2026, 12, 14);
    // 2:5020/3: direct, immediate and hold flow files, oldest 2026-12-11.
    File("files/d.txt", 10);
    File("files/i.txt", 10);
    File("files/h.txt", 10);
    Text("out/139c0003.dlo", "files/d.txt\n", 2026, 12, 13);
    Text("out/139c0003.ILO", "files/i.txt\n", 2026, 12, 11);
    Text("out/139c0003.hlo", "files/h.txt\n", 2026, 12, 12);
    // 2:5020/1.7 in the point directory; point 65536 and a name that is not
    // hex are passed over.
    File("out/139C0001.PNT/00000007.out", 60, 2026, 12, 9);
    File("files/p.txt", 15);
    Text("out/139C0001.PNT/00000007.flo", "files/p.txt\n", 2026, 12, 14);
    File("out/139C0001.PNT/00010000.out", 8, 2020, 1, 1);
    File("out/139C0001.PNT/0000000g.out", 8, 2020, 1, 1);
    File("out/139c000g.pnt/00000001.out", 8, 2020, 1, 1);  // a point directory of no hex node
    // Zone 3, and a sibling for the default zone 2.
    File("out.003/00640001.out", 70, 2026, 12, 2);
    File("OUT.002/139c0009.out", 11, 2026, 12, 3);
    // Not zone directories.
    for (const char* dir : {"out.0g1", "out.12", "out.0003", "out.000", "outx.005"}) {
      File(std::string(dir) + "/00010001.out", 99, 2020, 1, 1);
    }
    File("out.004", 99, 2020, 1, 1);
  }

  ScannedDirs scanned_;
};

constexpr char kOutboundRows[] =
    "2:5020/1.0 210 1200 350 2026-11-20\n"
    "2:5020/1.7 60 0 15 2026-12-09\n"
    "2:5020/2.0 0 500 25 2026-12-05\n"
    "2:5020/3.0 0 0 30 2026-12-11\n"
    "2:5020/9.0 11 0 0 2026-12-03\n"
    "3:100/1.0 70 0 0 2026-12-02\n";

TEST_F(BsoScanTest, EveryKindOfFileByHand) {
  BuildOutbound();
  Scan("out");
  EXPECT_EQ(kOutboundRows, Rows());
  EXPECT_EQ("", env_.console());
}

// Every packet, flow file, request and file a flow file names is an item
// in the flavour of its extension, dated by its last write.
TEST_F(BsoScanTest, ItemsByFlavourByHand) {
  BuildOutbound();
  Scan("out");
  EXPECT_EQ(
      "2:5020/1.0 oldest 2026-11-20 flow file entry normal | hold 1 30 2026-12-10 | normal 8 1650 2026-11-20"
      " | crash 1 50 2026-12-10 | direct 1 10 2026-12-10 | immediate 1 20 2026-12-10\n"
      "2:5020/1.7 oldest 2026-12-09 packet normal | normal 3 75 2026-12-09\n"
      "2:5020/2.0 oldest 2026-12-01 request normal | normal 1 25 2026-12-01 | crash 2 500 2026-12-05\n"
      "2:5020/3.0 oldest 2026-12-11 flow file immediate | hold 2 10 2026-12-12 | direct 2 10 2026-12-13"
      " | immediate 2 10 2026-12-11\n"
      "2:5020/9.0 oldest 2026-12-03 packet normal | normal 1 11 2026-12-03\n"
      "3:100/1.0 oldest 2026-12-02 packet normal | normal 1 70 2026-12-02\n",
      AgeRows());
}

TEST_F(BsoScanTest, RootWrittenAnyWayIsScannedOnce) {
  BuildOutbound();
  Scan("out\\");
  Scan("OUT");        // found in any letter case, but already scanned
  Scan("OUT.002", 2);  // the sibling as a root of its own: already scanned
  EXPECT_EQ(kOutboundRows, Rows());
}

TEST_F(BsoScanTest, RootOfAnotherDefaultZone) {
  File("fido/outb/00640001.out", 70, 2026, 12, 2);
  File("fido/outb.001/00010002.clo", 0, 2026, 12, 2);
  Scan(Host("fido/outb"), 3);
  EXPECT_EQ(
      "1:1/2.0 0 0 0 2026-12-02\n"
      "3:100/1.0 70 0 0 2026-12-02\n",
      Rows());
}

TEST_F(BsoScanTest, EmptyRootHoldsNothingAndAMissingOneEndsTheRun) {
  Dir("empty");
  Scan("empty");
  EXPECT_EQ("", Rows());
  EXPECT_EQ("Error scanning nothere.", FatalOf([&] { Scan("nothere\\"); }));
}

TEST_F(BsoScanTest, UnreadableZoneDirectoryEndsTheRun) {
  File("out/00010001.out", 1);
  env_.FailAt(platform::kOpList, 4);  // the siblings (open, the root, end), then the root
  common::Fatal fatal;
  try {
    Scan("out");
  } catch (const common::Fatal& f) {
    fatal = f;
  }
  EXPECT_EQ("Error scanning out.", fatal.message);
  // Standard error names the directory as written and why it failed.
  EXPECT_TRUE(fatal.detail.starts_with("out -> ")) << fatal.detail;
  EXPECT_GT(fatal.detail.size(), std::string("out -> ").size()) << fatal.detail;
}

}  // namespace
}  // namespace outbound
