#include "driver/outbound_keys.h"

#include <gtest/gtest.h>

#include "driver/control_file.h"
#include "tests/support/style_fixture.h"

namespace driver {
namespace {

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
  outbound::ScanOtherStyles(env_, styles, {2, 5020, 1, 0}, table_);
  EXPECT_EQ(
      "2:5020/1.0 100 30 0 2026-12-01\n"
      "2:5020/2.0 0 0 5 2026-12-16\n"
      "3:100/1.0 10 0 0 2026-12-02\n"
      "99:1/2.0 20 0 0 2026-12-03\n",
      Rows());
}

}  // namespace
}  // namespace driver
