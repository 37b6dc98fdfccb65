#include "outbound/other_styles.h"

#include <gtest/gtest.h>

#include "outbound/netmail_scan.h"
#include "tests/support/style_fixture.h"
#include "tests/support/msg_fixture.h"
#include "tests/support/no_health.h"

namespace outbound {
namespace {

using testing_support::no_health;

using OtherStylesTest = StyleFixture;

TEST_F(OtherStylesTest, EveryStyleAddsIntoTheSameRows) {
  // NetMail in a *.msg directory for 2:5020/2, dated 2026-12-04.
  testing_support::MsgSpec msg;
  msg.kludges = {"INTL 2:5020/2 2:5020/1"};
  msg.text = "Hi\r";
  msg.year = 2026;
  msg.month = 12;
  msg.day = 4;
  testing_support::WriteMsg(Host("netmail/1.msg"), msg);
  const auto msg_size = static_cast<std::int64_t>(testing_support::MsgBytes(msg).size());
  ScanNetMail(env_, "netmail\\", table_, no_health);

  // The same link in a BinkleyTerm-style root whose default zone is the
  // node's own, in an Amiga-style directory and in a long box.
  File("bso/139c0002.out", 100, 2026, 12, 10);
  File("files/x.fr0", 40, 2026, 11, 30);
  Text("bso/139c0002.flo", "^files/x.fr0\n");
  File("aso/2.5020.2.0.req", 7);
  File("boxes/2.5020.2.0/y.txt", 3);
  File("bso.003/00640001.out", 9, 2026, 12, 12);
  OutboundStyles styles;
  styles.Add("Outbound", {"bso", 0});
  styles.Add("Outbound", {"BSO\\", 2});
  styles.Add("AmigaOutbound", {"aso"});
  styles.Add("LongBoxes", {"boxes"});
  ScanOtherStyles(env_, styles, {2, 5020, 1, 0}, table_, no_health);

  EXPECT_EQ("2:5020/2.0 " + std::to_string(msg_size + 100) +
                " 40 10 2026-11-30\n"
                "3:100/1.0 9 0 0 2026-12-12\n",
            Rows());
}

}  // namespace
}  // namespace outbound
