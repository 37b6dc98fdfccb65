#include "outbound/long_boxes.h"

#include <gtest/gtest.h>

#include "common/text.h"
#include "outbound/orphan_bundles.h"
#include "outbound/other_styles.h"
#include "tests/support/style_fixture.h"
#include "outbound/health_recorder.h"
#include "tests/support/no_health.h"

namespace outbound {
namespace {

using testing_support::no_health;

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
  ScanLongBoxes(env_, "boxes", table_, no_health);
  // Boxes never change the oldest date.
  EXPECT_EQ(
      "2:5020/1.0 0 20 10 2026-12-16\n"
      "2:5020/3.0 0 0 0 2026-12-16\n"
      "2:5020/4.0 0 50 70 2026-12-16\n"
      "3:100/2.5 0 0 1 2026-12-16\n",
      Rows());
  // Their files are dated items in the flavour of the box's suffix.
  EXPECT_EQ(
      "2:5020/1.0 oldest 2020-01-01 box file hold | hold 1 20 2020-01-01 | normal 1 10 2020-01-01\n"
      "2:5020/4.0 oldest 2026-12-15 box file crash | crash 3 120 2026-12-15\n"
      "3:100/2.5 oldest 2026-12-15 box file immediate | immediate 1 1 2026-12-15\n",
      AgeRows());
}

TEST_F(LongBoxesTest, DirectoryThatCannotBeListedEndsTheRun) {
  EXPECT_EQ("Error scanning nothere.", FatalOf([&] { ScanLongBoxes(env_, "nothere", table_, no_health); }));
  File("boxes/2.5020.1.0/a.txt", 10);
  env_.FailAt(platform::kOpList, 3);  // the box directory (open, first), then the box
  EXPECT_EQ("Error scanning boxes\\2.5020.1.0.", FatalOf([&] { ScanLongBoxes(env_, "boxes", table_, no_health); }));
}

// A long box's list names a bundle in N:\OUT, where a flow file's counted
// file also lies: the bundle is named, so only the bundle that nothing
// names is an orphan; a list line naming a file that is not there is a
// missing attachment of the box's link. Health changes no total and costs
// no call of its own.
TEST_F(LongBoxesTest, ListsReportToHealth) {
  File("n/out/a.txt", 5);
  File("n/out/0000fffe.mo0", 100);
  File("n/out/0000fffe.tu0", 200);  // the orphan
  Text("outb/139c0002.flo", "N:\\OUT\\A.TXT\r\n");
  Text("boxes/2.5020.3.0.Hold/TOBESENT.$$$", "N:\\OUT\\0000FFFE.MO0\r\nN:\\OUT\\GONE.ZIP\r\n");
  OutboundStyles styles;
  styles.Add("Outbound", {"outb", 2});
  styles.Add("LongBoxes", {"boxes"});

  ScanOtherStyles(env_, styles, {2, 5020, 1, 0}, table_, no_health);
  const std::string rows = Rows();
  const int calls = env_.Calls(platform::kOpAll);
  EXPECT_EQ(
      "2:5020/2.0 0 0 5 2026-12-15\n"
      "2:5020/3.0 0 100 0 2026-12-16\n",
      rows);

  table_ = results::LinkTable();
  table_.SetToday(results::PackDate(2026, 12, 16));
  results::Health health;
  HealthRecorder recorder(health);
  ScanOtherStyles(env_, styles, {2, 5020, 1, 0}, table_, recorder);
  EXPECT_EQ(rows, Rows());
  EXPECT_EQ(2 * calls, env_.Calls(platform::kOpAll));

  ASSERT_EQ(1u, health.missing_attachments.size());
  const results::MissingAttachment& missing = health.missing_attachments[0];
  EXPECT_EQ("N:\\OUT\\GONE.ZIP", missing.word);
  // Where it was looked for: the host writes its separators and letter
  // case its own way (Windows keeps the path as written).
  const auto same_place = [](std::string path) {
    for (char& c : path) c = c == '\\' ? '/' : common::LowerAsciiChar(c);
    return path;
  };
  EXPECT_EQ(same_place(Host("n/out/GONE.ZIP")), same_place(missing.host_path));
  EXPECT_EQ("boxes\\2.5020.3.0.Hold\\TOBESENT.$$$", missing.named_in);
  EXPECT_EQ((fido::FidoAddress{2, 5020, 3, 0}), missing.link);

  FindOrphanBundles(env_, health);
  ASSERT_EQ(1u, health.orphan_bundles.size());
  EXPECT_EQ("N:\\OUT\\0000fffe.tu0", health.orphan_bundles[0].path);
}

}  // namespace
}  // namespace outbound
