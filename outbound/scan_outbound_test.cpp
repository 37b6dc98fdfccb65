#include "outbound/scan_outbound.h"

#include <gtest/gtest.h>

#include "common/fatal_error.h"
#include "platform/test_env.h"
#include "tests/support/msg_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/no_health.h"

namespace outbound {
namespace {

using testing_support::no_health;

using testing_support::MakeHostDir;
using testing_support::ScopedTempDir;
using testing_support::WriteHostFile;

TEST(ScanOutboundTest, NetMailThenFileBoxesWhenSet) {
  const struct {
    const char* file_box_dir;
    bool netmail;  // whether the NetMail directory holds a message
    const char* console;
    const char* fatal;
    std::size_t links;
  } cases[] = {
      {"", true, "Scanning NetMail directory...\n", "", 1},
      {"C:\\BOXES\\", true, "Scanning NetMail directory...\nScanning fileboxes...\n", "", 2},
      // An empty NetMail directory is a notice: the file boxes still count.
      {"C:\\BOXES\\", false, "Scanning NetMail directory...\nNetMail directory is empty!\nScanning fileboxes...\n", "",
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file_box_dir);
    ScopedTempDir dir;
    MakeHostDir(dir.Path("c/netmail"));
    if (c.netmail) {
      testing_support::MsgSpec spec;
      spec.dest_node = 7;
      spec.kludges = {"INTL 2:5020/7 2:5020/1"};
      spec.text = "Hello\r";
      testing_support::WriteMsg(dir.Path("c/netmail/1.msg"), spec);
    }
    WriteHostFile(dir.Path("c/boxes/024SS002.00/NEWS.ZIP"), "zip");
    platform::TestEnv env(dir.path());
    env.MapDrive('C', dir.Path("c"));
    fido::MailerPaths mailer;
    mailer.NetMailDir = "C:\\NETMAIL\\";
    mailer.FileBoxDir = c.file_box_dir;
    results::LinkTable table;
    std::string fatal;
    try {
      ScanOutbound(env, mailer, {2, 5020, 1, 0}, table, no_health);
    } catch (const common::Fatal& f) {
      fatal = f.message;
    }
    EXPECT_EQ(c.console, env.console());
    EXPECT_EQ(c.fatal, fatal);
    EXPECT_EQ(c.links, table.Count());
  }
}

}  // namespace
}  // namespace outbound
