#include "driver/outbound_keys.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

#include "driver/control_file.h"
#include "tests/support/style_fixture.h"
#include "outbound/health_recorder.h"
#include "tests/support/no_health.h"

namespace driver {
namespace {

using testing_support::no_health;

ControlFile Ctl(std::string_view text, std::string_view where = "tally.ctl") {
  ControlFile ctl;
  ctl.Parse(text, where);
  return ctl;
}

using outbound::FatalMessageOf;

std::vector<std::string> Paths(const std::vector<outbound::OutboundDir>& dirs) {
  std::vector<std::string> paths;
  for (const outbound::OutboundDir& dir : dirs) paths.push_back(dir.path);
  return paths;
}

TEST(OutboundKeysTest, MailerNames) {
  OutboundMailer mailer;
  EXPECT_TRUE(ParseOutboundMailer("bso", &mailer));
  EXPECT_EQ(OutboundMailer::kBso, mailer);
  EXPECT_TRUE(ParseOutboundMailer("BinkD", &mailer));
  EXPECT_EQ(OutboundMailer::kBinkd, mailer);
  EXPECT_TRUE(ParseOutboundMailer("HUSKY", &mailer));
  EXPECT_EQ(OutboundMailer::kHusky, mailer);
  for (const char* other : {"T-Mail", "SF-Mail", "binkley", "", "BSO "}) {
    EXPECT_FALSE(ParseOutboundMailer(other, &mailer)) << other;
  }
}

TEST(OutboundKeysTest, EveryLineOfAKeyCounts) {
  const ControlFile ctl = Ctl(
      "Mailer BSO\r\n"
      "Outbound /var/outb\r\n"
      "outbound   C:\\OUT.FTN   3 ; a comment\r\n"
      "OUTBOUND /z;comment\r\n"
      "OutboundX /not\r\n"
      " Outbound /not\r\n"
      "Outbound\r\n"
      "; Outbound /not\r\n"
      "AmigaOutbound /var/aso\r\n"
      "amigaoutbound /var/aso2\r\n"
      "LongBoxes /var/boxes\r\n"
      "Outbound /last $10\r\n"
      "Outbound\t/tab\t7 ; a tab is a space\r\n"
      "AmigaOutbound\t/tab/aso\r\n"
      "LongBoxes \t/tab/boxes\r\n");
  const outbound::OutboundStyles styles = TakeOutboundKeys(ctl);
  const auto& bso_roots = styles.Dirs("Outbound");
  ASSERT_EQ(5u, bso_roots.size());
  EXPECT_EQ("/var/outb", bso_roots[0].path);
  EXPECT_EQ(0, bso_roots[0].default_zone);
  EXPECT_EQ("C:\\OUT.FTN", bso_roots[1].path);
  EXPECT_EQ(3, bso_roots[1].default_zone);
  EXPECT_EQ("/z", bso_roots[2].path);
  EXPECT_EQ(16, bso_roots[3].default_zone);
  EXPECT_EQ("/tab", bso_roots[4].path);
  EXPECT_EQ(7, bso_roots[4].default_zone);
  EXPECT_EQ((std::vector<std::string>{"/var/aso", "/var/aso2", "/tab/aso"}), Paths(styles.Dirs("AmigaOutbound")));
  EXPECT_EQ((std::vector<std::string>{"/var/boxes", "/tab/boxes"}), Paths(styles.Dirs("LongBoxes")));
}

TEST(OutboundKeysTest, Errors) {
  // The detail on standard error names tally.ctl and the line's values.
  const struct {
    const char* text;
    const char* detail;
  } cases[] = {
      {"Outbound /o 0\r\n", "ctl -> /n/ctl: Outbound /o 0: the zone is not a number 1 to 65535"},
      {"Outbound /a\r\noutbound C:\\O x\r\n", "ctl -> /n/ctl: Outbound C:\\O x: the zone is not a number 1 to 65535"},
      {"Outbound /o 65536 ; hub\r\n", "ctl -> /n/ctl: Outbound /o 65536: the zone is not a number 1 to 65535"},
  };
  for (const auto& c : cases) {
    try {
      TakeOutboundKeys(Ctl(c.text, "ctl -> /n/ctl"));
      ADD_FAILURE() << c.text;
    } catch (const common::Fatal& fatal) {
      EXPECT_EQ("Error in Outbound variable.", fatal.message) << c.text;
      EXPECT_EQ(c.detail, fatal.detail) << c.text;
    }
  }
  EXPECT_EQ("Outbound variable not specified.",
            FatalMessageOf([] { CheckOutboundGiven(TakeOutboundKeys(Ctl("Mailer BSO\r\nOutbound\r\n"))); }));
  EXPECT_EQ("", FatalMessageOf([] { CheckOutboundGiven(TakeOutboundKeys(Ctl("LongBoxes /b\r\n"))); }));
}

// binkd's configuration with two domains, an include and a file box, read
// and its outbound tallied together with an Outbound line of tally.ctl.
class BinkdStylesTest : public outbound::StyleFixture {};

TEST_F(BinkdStylesTest, BinkdOutboundTallied) {
  Text("etc/binkd.cfg",
       "domain fidonet " + Host("spool/outb") + " 2\n"
       "domain fido alias-for fidonet\n"
       "include binkd.inc\n"
       "filebox \"" + Host("spool/file boxes") + "\"\n");
  Text("etc/binkd.inc", "domain othernet spool/other 99\n");
  File("spool/outb/139c0001.out", 100, 2026, 12, 1);
  File("spool/outb.003/00640001.hut", 10, 2026, 12, 2);
  File("spool/other/00010002.cut", 20, 2026, 12, 3);
  File("spool/file boxes/fidonet.2.5020.1.0.h/0000fe01.we1", 30);
  File("extra/139c0002.req", 5);

  outbound::OutboundStyles styles = TakeOutboundKeys(Ctl("Mailer binkd\r\nOutbound extra\r\n"));
  AddBinkdStyles(fido::ReadBinkdConfig(env_, "etc/binkd.cfg"), styles);
  CheckOutboundGiven(styles);
  outbound::ScanOtherStyles(env_, styles, {2, 5020, 1, 0}, table_, no_health);
  EXPECT_EQ(
      "2:5020/1.0 100 30 0 2026-12-01\n"
      "2:5020/2.0 0 0 5 2026-12-16\n"
      "3:100/1.0 10 0 0 2026-12-02\n"
      "99:1/2.0 20 0 0 2026-12-03\n",
      Rows());
}

// What binkd's configuration names beyond plain domains, each read from
// lines of binkd's sample configuration and tallied with the node's own
// address 2:5020/1: the rows worked out by hand from the files.
TEST_F(BinkdStylesTest, EveryPlaceOfBinkdsConfigurationIsTallied) {
  const struct Case {
    const char* name;
    std::string config;     // binkd.cfg, in etc/
    std::string ctl;        // the tally.ctl lines after "Mailer binkd"
    std::vector<std::pair<std::string, std::size_t>> files;  // all dated 2026-12-10
    const char* rows;
    std::vector<std::string> missing;  // health.missing_outbounds
  } cases[] = {
      {"filebox holds short T-Mail boxes as well as long ones",
       "filebox %FTN%/boxes\n", "",
       {{"ftn/boxes/024SS001.00/a.txt", 3}, {"ftn/boxes/024SS003.00H/b.we0", 4},
        {"ftn/boxes/2.5020.5.0.h/c.txt", 5}, {"ftn/boxes/024SS004/not-a-box", 6}},
       "2:5020/1.0 0 0 3 2026-12-16\n2:5020/3.0 0 4 0 2026-12-16\n2:5020/5.0 0 0 5 2026-12-16\n", {}},
      {"brakebox holds only long boxes", "brakebox %FTN%/longbox\n", "",
       {{"ftn/longbox/024SS001.00/a.txt", 3}, {"ftn/longbox/2.5020.5.0/c.txt", 5}},
       "2:5020/5.0 0 0 5 2026-12-16\n", {}},
      {"aso: Amiga-style names in the domain's outbound beside BinkleyTerm-style ones",
       "domain fidonet %FTN%/outbound/fidonet 2\naso\n", "",
       {{"ftn/outbound/fidonet/2.5020.2.0.out", 100}, {"ftn/outbound/fidonet/139c0003.out", 10}},
       "2:5020/2.0 100 0 0 2026-12-10\n2:5020/3.0 10 0 0 2026-12-10\n", {}},
      {"without aso the Amiga-style names are not binkd's",
       "domain fidonet %FTN%/outbound/fidonet 2\n", "",
       {{"ftn/outbound/fidonet/2.5020.2.0.out", 100}, {"ftn/outbound/fidonet/139c0003.out", 10}},
       "2:5020/3.0 10 0 0 2026-12-10\n", {}},
      {"a node's outbox holds files for that node whatever their names",
       "address 2:5047/999@fidonet\n"
       "node 5047/999 -md hostname;* password i %FTN%/personalboxes/to999 %FTN%/personalboxes/from999\n"
       "node 5047/888 - password - %FTN%/personalboxes/to888\n",
       "Outbound ftn/empty\n",
       {{"ftn/personalboxes/to999/anything.bin", 7}, {"ftn/personalboxes/to999/0000fe01.mo0", 8},
        {"ftn/personalboxes/from999/in.txt", 50}, {"ftn/empty/.keep", 0}},
       "2:5047/999.0 0 8 7 2026-12-16\n", {"ftn/personalboxes/to888"}},
      {"a domain whose outbound is not there yet is empty",
       "domain fidonet %FTN%/outbound/fidonet 2\ndomain linuxnet %FTN%/outbound/linuxnet 110\n", "",
       {{"ftn/outbound/linuxnet/00010002.out", 20}},
       "110:1/2.0 20 0 0 2026-12-10\n", {"ftn/outbound/fidonet"}},
      {"one outbound named by a domain and by an Outbound key in another spelling",
       "domain fidonet %FTN%/outbound/fidonet 2\n", "Outbound FTN\\OUTBOUND\\FIDONET\\\n",
       {{"ftn/outbound/fidonet/139c0002.out", 100}, {"ftn/outbound/fidonet.003/00640001.out", 9}},
       "2:5020/2.0 100 0 0 2026-12-10\n3:100/1.0 9 0 0 2026-12-10\n", {}},
      {"one file box directory named twice", "filebox ftn/boxes\nbrakebox FTN/Boxes/\n", "",
       {{"ftn/boxes/2.5020.5.0/c.txt", 5}}, "2:5020/5.0 0 0 5 2026-12-16\n", {}},
      {"a node's outbox that is also a box of the file box directory",
       "filebox ftn/boxes\nnode 2:5020/5 - - - ftn/boxes/2.5020.5.0\n", "",
       {{"ftn/boxes/2.5020.5.0/c.txt", 5}}, "2:5020/5.0 0 0 5 2026-12-16\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::ScopedTempDir dir;
    platform::TestEnv env(dir.path());
    env.SetEnvVar("FTN", "ftn");
    testing_support::WriteHostFile(dir.Path("etc/binkd.cfg"), c.config);
    for (const auto& [path, size] : c.files) {
      testing_support::WriteHostFile(dir.Path(path), std::string(size, 'x'));
      testing_support::SetHostMtime(dir.Path(path), 2026, 12, 10);
    }
    results::LinkTable table;
    table.SetToday(results::PackDate(2026, 12, 16));
    results::Health health;
    outbound::HealthRecorder recorder(health);
    try {
      outbound::OutboundStyles styles = TakeOutboundKeys(Ctl("Mailer binkd\r\n" + c.ctl));
      AddBinkdStyles(fido::ReadBinkdConfig(env, "etc/binkd.cfg"), styles);
      outbound::ScanOtherStyles(env, styles, {2, 5020, 1, 0}, table, recorder);
    } catch (const common::Fatal& fatal) {
      ADD_FAILURE() << fatal.message << " " << fatal.detail;
    }
    table_ = table;
    EXPECT_EQ(c.rows, Rows());
    EXPECT_EQ(c.missing, health.missing_outbounds);
  }
}

// A directory reached through a symbolic link is the directory itself.
TEST_F(BinkdStylesTest, ADirectoryBehindALinkIsCountedOnce) {
  File("ftn/outbound/139c0002.out", 100, 2026, 12, 10);
  File("ftn/boxes/2.5020.5.0/c.txt", 5);
  std::error_code ignored;
  std::filesystem::create_directory_symlink(Host("ftn/outbound"), Host("outlink"), ignored);
  std::filesystem::create_directory_symlink(Host("ftn/boxes"), Host("boxlink"), ignored);
  if (ignored) GTEST_SKIP() << "no symbolic links here: " << ignored.message();
  Text("etc/binkd.cfg", "domain fidonet outlink 2\nfilebox boxlink\n");
  outbound::OutboundStyles styles = TakeOutboundKeys(Ctl("Mailer binkd\r\nOutbound ftn/outbound\r\nLongBoxes ftn/boxes\r\n"));
  AddBinkdStyles(fido::ReadBinkdConfig(env_, "etc/binkd.cfg"), styles);
  outbound::ScanOtherStyles(env_, styles, {2, 5020, 1, 0}, table_, no_health);
  EXPECT_EQ("2:5020/2.0 100 0 0 2026-12-10\n2:5020/5.0 0 0 5 2026-12-16\n", Rows());
}

// A domain's outbound that is not there is empty; an Outbound key that
// names a missing directory still ends the run.
TEST_F(BinkdStylesTest, OnlyTheDomainsOutboundMayBeMissing) {
  Text("etc/binkd.cfg", "domain fidonet nothere 2\n");
  outbound::OutboundStyles styles = TakeOutboundKeys(Ctl("Mailer binkd\r\nOutbound gone\r\n"));
  AddBinkdStyles(fido::ReadBinkdConfig(env_, "etc/binkd.cfg"), styles);
  EXPECT_EQ("Error scanning gone.", FatalMessageOf([&] { outbound::ScanOtherStyles(env_, styles, {2, 5020, 1, 0}, table_, no_health); }));
}

// A husky node's fidoconfig, written as husky's manual describes it (an
// include, variables, conditionals, two zones, a point, file boxes named
// by address and one per link, separate bundles and Amiga-style bundle
// names), tallied for the node 2:5020/1; rows worked out by hand.
TEST_F(BinkdStylesTest, HuskyNodeTallied) {
  Text("fido/config",
       "set base=spool\n"
       "Address 2:5020/1\n"
       "Address 3:633/10\n"
       "ifdef base\n"
       "  Outbound [base]/out\n"
       "else\n"
       "  Outbound [base]/wrong\n"
       "endif\n"
       "FileBoxesDir [base]/boxes\n"
       "SeparateBundles yes\n"
       "BundleNameStyle Amiga\n"
       "TempOutbound [base]/tmp\n"
       "include links\n");
  Text("fido/links",
       "Link Uplink\n  Aka 2:5020/2\n  FileBox [base]/boxes/uplink\n"
       "Link Point Seven\n  Aka 2:5020/1.7\n  Pause\n  FileBox [base]/boxes/point7\n");
  File("spool/out/139c0002.cut", 100, 2026, 12, 1);
  // The bundles of a separate-bundles directory and one with an Amiga-style
  // name, both named by the link's flow file.
  Text("spool/out/139c0002.flo", "^spool/out/139c0002.sep/0000fe01.mo0\n^spool/out/2.5020.2.0.tu1\n", 2026, 12, 2);
  File("spool/out/139c0002.sep/0000fe01.mo0", 30);
  File("spool/out/2.5020.2.0.tu1", 40);
  File("spool/out/139c0001.pnt/00000007.out", 5, 2026, 12, 4);
  File("spool/out.003/027a0001.hut", 9, 2026, 12, 3);
  File("spool/boxes/2.5020.3.0.h/f.txt", 6);
  File("spool/boxes/uplink/any.zip", 11);
  File("spool/tmp/12345678.pkt", 1000);

  outbound::OutboundStyles styles = TakeOutboundKeys(Ctl("Mailer husky\r\n"));
  AddFidoConfigStyles(fido::ReadFidoConfig(env_, "fido/config"), styles);
  results::Health health;
  outbound::HealthRecorder recorder(health);
  outbound::ScanOtherStyles(env_, styles, {2, 5020, 1, 0}, table_, recorder);
  EXPECT_EQ(
      "2:5020/1.7 5 0 0 2026-12-04\n"
      "2:5020/2.0 100 70 11 2026-12-01\n"
      "2:5020/3.0 0 0 6 2026-12-16\n"
      "3:634/1.0 9 0 0 2026-12-03\n",
      Rows());
  EXPECT_EQ((std::vector<std::string>{"spool/boxes/point7"}), health.missing_outbounds);
}

// One outbound named by fidoconfig, by binkd's file and by an Outbound key,
// each spelled its own way, is counted once; so is a file box named by
// FileBoxesDir and binkd's filebox.
TEST_F(BinkdStylesTest, OneOutboundNamedThreeWaysIsCountedOnce) {
  Text("fido/config", "Address 2:5020/1\nOutbound ../spool/out/\nFileBoxesDir ../SPOOL/boxes\n");
  Text("etc/binkd.cfg", "domain fidonet SPOOL/OUT 2\nfilebox spool\\boxes\n");
  File("spool/out/139c0002.out", 100, 2026, 12, 10);
  File("spool/out.003/00640001.out", 9, 2026, 12, 12);
  File("spool/boxes/2.5020.5.0/c.txt", 5);
  outbound::OutboundStyles styles = TakeOutboundKeys(Ctl("Mailer husky\r\nOutbound spool\\out\r\n"));
  AddFidoConfigStyles(fido::ReadFidoConfig(env_, "fido/config"), styles);
  AddBinkdStyles(fido::ReadBinkdConfig(env_, "etc/binkd.cfg"), styles);
  outbound::ScanOtherStyles(env_, styles, {2, 5020, 1, 0}, table_, no_health);
  EXPECT_EQ(
      "2:5020/2.0 100 0 0 2026-12-10\n"
      "2:5020/5.0 0 0 5 2026-12-16\n"
      "3:100/1.0 9 0 0 2026-12-12\n",
      Rows());
}

}  // namespace
}  // namespace driver
