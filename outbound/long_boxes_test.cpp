#include "outbound/long_boxes.h"

#include <gtest/gtest.h>

#include "outbound/style_fixture.h"

namespace outbound {
namespace {

TEST(ParseLongBoxNameTest, EveryNameForm) {
  const struct {
    const char* name;
    bool ok;
    fido::FidoAddress address;
  } cases[] = {
      {"2.5020.1.0", true, {2, 5020, 1, 0}},
      {"2.5020.1.7.H", true, {2, 5020, 1, 7}},
      {"2.5020.1.7.h", true, {2, 5020, 1, 7}},
      {"2.5020.1.0.C", true, {2, 5020, 1, 0}},
      {"2.5020.1.0.D", true, {2, 5020, 1, 0}},
      {"2.5020.1.0.I", true, {2, 5020, 1, 0}},
      {"2.5020.1.0.N", true, {2, 5020, 1, 0}},
      {"2.5020.1.0.F", true, {2, 5020, 1, 0}},
      {"2.5020.1.0.Hold", true, {2, 5020, 1, 0}},
      {"2.5020.1.0.crash", true, {2, 5020, 1, 0}},
      {"2.5020.1.0.DIRECT", true, {2, 5020, 1, 0}},
      {"2.5020.1.0.Immediate", true, {2, 5020, 1, 0}},
      {"2.5020.1.0.Normal", true, {2, 5020, 1, 0}},
      {"fidonet.2.5020.1.0.Hold", true, {2, 5020, 1, 0}},
      {"fidonet.2.5020.1.3", true, {2, 5020, 1, 3}},
      {"65535.65535.65535.65535", true, {65535, 65535, 65535, 65535}},
      {"2.5020.1", false, {}},
      {"2.5020.1.0.X", false, {}},
      {"2.5020.1.0.", false, {}},
      {"2.5020.1.0.Hold.C", false, {}},
      {"2.5020.1.65536", false, {}},
      {"2.5020.1.x", false, {}},
      {"2.5020..0", false, {}},
      {"fidonet", false, {}},
      {"fidonet.", false, {}},
      {"a.b.2.5020.1.0", false, {}},
      {"024SS001.00", false, {}},
      {"", false, {}},
  };
  for (const auto& c : cases) {
    fido::FidoAddress address;
    EXPECT_EQ(c.ok, ParseLongBoxName(c.name, &address)) << c.name;
    if (c.ok) {
      EXPECT_EQ(c.address, address) << c.name;
    }
  }
}

using LongBoxesTest = StyleFixture;

TEST_F(LongBoxesTest, BoxesCountLikeFileBoxes) {
  File("boxes/2.5020.1.0/a.txt", 10, 2020, 1, 1);
  File("boxes/2.5020.1.0.H/0000fe01.mo0", 20, 2020, 1, 1);  // ArcMail in any letter case
  Dir("boxes/2.5020.3.0.hold");                             // an empty box still makes a row
  File("boxes/fidonet.2.5020.4.0.Crash/b.txt", 30);
  File("files/c.txt", 40);
  File("files/d.FR1", 50);
  Text("boxes/fidonet.2.5020.4.0.Crash/tobesent.$$$", "files/c.txt\r\n#files/d.FR1\n^files/missing\n");
  File("boxes/3.100.2.5.Immediate/e.txt", 1);
  File("boxes/2.5020.6/a.txt", 99);       // three numbers
  File("boxes/2.5020.7.0.X/a.txt", 99);   // no flavour
  File("boxes/2.5020.8.0", 99);           // a file, not a box
  File("boxes/024SS001.00/a.txt", 99);    // a T-Mail box name
  ScanLongBoxes(env_, "boxes", table_);
  // Boxes never change the oldest date.
  EXPECT_EQ(
      "2:5020/1.0 0 20 10 2026-12-16\n"
      "2:5020/3.0 0 0 0 2026-12-16\n"
      "2:5020/4.0 0 50 70 2026-12-16\n"
      "3:100/2.5 0 0 1 2026-12-16\n",
      Rows());
}

TEST_F(LongBoxesTest, DirectoryThatCannotBeListedEndsTheRun) {
  EXPECT_EQ("Error scanning nothere.", FatalOf([&] { ScanLongBoxes(env_, "nothere", table_); }));
  File("boxes/2.5020.1.0/a.txt", 10);
  env_.FailAt(platform::kOpList, 3);  // the box directory (open, first), then the box
  EXPECT_EQ("Error scanning boxes\\2.5020.1.0.", FatalOf([&] { ScanLongBoxes(env_, "boxes", table_); }));
}

}  // namespace
}  // namespace outbound
