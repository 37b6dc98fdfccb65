#include "driver/style_lines.h"

#include <gtest/gtest.h>

#include "driver/run.h"
#include "platform/test_env.h"
#include "tests/support/temp_dir.h"

namespace driver {
namespace {

using testing_support::MakeHostDir;
using testing_support::ScopedTempDir;
using testing_support::WriteHostFile;

TEST(StyleLinesTest, ConsoleLineOfEachStyle) {
  const struct {
    const char* key;
    outbound::OutboundDir dir;
    const char* line;
  } cases[] = {
      {"Outbound", {"C:\\FIDO\\BSO", 0, false, {}}, "Scanning outbound C:\\FIDO\\BSO..."},
      {"Outbound", {"/var/spool/ftn/outb", 2, true, {}}, "Scanning outbound /var/spool/ftn/outb..."},
      {"AmigaOutbound", {"C:\\FIDO\\ASO\\", 0, false, {}}, "Scanning Amiga outbound C:\\FIDO\\ASO\\..."},
      {"LongBoxes", {"C:\\FIDO\\BOXES", 0, false, {}}, "Scanning file boxes C:\\FIDO\\BOXES..."},
      {"FileBoxes", {"/ftn/boxes", 0, false, {}}, "Scanning file boxes /ftn/boxes..."},
      {"LinkBoxes", {"/ftn/boxes/uplink", 0, true, {2, 5020, 2, 0}}, "Scanning file box /ftn/boxes/uplink..."},
  };
  for (const auto& c : cases) EXPECT_EQ(c.line, ScanningLine(c.key, c.dir)) << c.key;
}

class StyleRunTest : public ::testing::Test {
 protected:
  StyleRunTest() {
    MakeHostDir(dir_.Path("bso"));
    MakeHostDir(dir_.Path("aso"));
    WriteHostFile(dir_.Path("bso/00010002.flo"), "");
  }
  void Ctl(const std::string& outbounds) {
    WriteHostFile(dir_.Path("tally.ctl"), "Mailer BSO\r\nAddress 1:2/3.0\r\nOrigin o\r\n" + outbounds);
  }
  ScopedTempDir dir_;
};

// The console names each outbound as it is scanned; -v gives its host
// path; one that cannot be listed ends the run with its host path and the
// reason on standard error, as the NetMail directory does.
TEST_F(StyleRunTest, EachOutboundIsNamed) {
  Ctl("Outbound bso 1\r\nAmigaOutbound aso\r\n");
  {
    platform::TestEnv env(dir_.path());
    ASSERT_EQ(0, RunTally(env)) << env.console();
    EXPECT_NE(std::string::npos,
              env.console().find("...\nScanning outbound bso...\nScanning Amiga outbound aso...\nSorting data by address...\n"))
        << env.console();
    EXPECT_EQ("", env.errors());
  }
  {
    platform::TestEnv env(dir_.path());
    RunOptions verbose;
    verbose.verbose = true;
    ASSERT_EQ(0, RunTally(env, verbose)) << env.console();
    EXPECT_NE(std::string::npos, env.errors().find("tally: outbound (zone 1) bso -> ")) << env.errors();
    EXPECT_NE(std::string::npos, env.errors().find("tally: Amiga outbound aso -> ")) << env.errors();
#ifndef _WIN32
    EXPECT_NE(std::string::npos, env.errors().find("tally: outbound (zone 1) bso -> " + dir_.Path("bso") + "\n"))
        << env.errors();
    EXPECT_NE(std::string::npos, env.errors().find("tally: Amiga outbound aso -> " + dir_.Path("aso") + "\n"))
        << env.errors();
#endif
  }
  Ctl("Outbound bso\r\nAmigaOutbound gone\\\r\n");
  platform::TestEnv env(dir_.path());
  EXPECT_EQ(1, RunTally(env));
  EXPECT_TRUE(env.console().ends_with("Scanning Amiga outbound gone\\...\n\nError scanning gone.\a\n")) << env.console();
  // The path as configured, then the host's account of it.
  EXPECT_TRUE(env.errors().starts_with("tally: gone\\ -> ")) << env.errors();
#ifndef _WIN32
  EXPECT_EQ("tally: gone\\ -> " + dir_.Path("gone") + ": No such file or directory\n", env.errors());
#endif
}

}  // namespace
}  // namespace driver
