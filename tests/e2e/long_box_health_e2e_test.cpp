// A whole run over long file boxes with health asked for: what a box's
// "TOBESENT.$$$" names reaches the verbose lines and the JSON report.
#include <gtest/gtest.h>

#include <string>

#include "driver/quiet_env.h"
#include "driver/run.h"
#include "platform/test_env.h"
#include "tests/support/json_parser.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::Json;
using testing_support::ScopedTempDir;
using testing_support::WriteHostFile;

// A BinkleyTerm-style node whose flow file sends a file from C:\OUT and
// whose long box lists a bundle there and a file that is gone: the bundle
// is no orphan, the gone file is a missing attachment of the box's link.
TEST(LongBoxHealthTest, VerboseAndJsonShowWhatTheListsName) {
  ScopedTempDir dir;
  WriteHostFile(dir.Path("tally.ctl"),
                "Mailer BSO\r\nAddress 2:5020/1.0\r\nOrigin o\r\nDriveC c\r\nOutbound C:\\OUTB\r\n"
                "LongBoxes C:\\BOXES\r\nReportSummary sum.txt\r\n");
  WriteHostFile(dir.Path("c/out/a.txt"), "12345");
  WriteHostFile(dir.Path("c/out/0000fffe.mo0"), "bundle");
  WriteHostFile(dir.Path("c/outb/139c0002.flo"), "C:\\OUT\\A.TXT\r\n");
  WriteHostFile(dir.Path("c/boxes/2.5020.3.0.Hold/TOBESENT.$$$"), "C:\\OUT\\0000FFFE.MO0\r\nC:\\OUT\\GONE.ZIP\r\n");

  platform::TestEnv env(dir.path());
  env.SetNow({1997, 10, 5, 0, 9, 5, 3, 0});
  driver::QuietEnv quiet(env);
  driver::RunOptions options;
  options.dry_run = true;
  options.verbose = true;
  options.json = "-";
  options.held = &quiet;
  ASSERT_EQ(0, driver::RunTally(quiet, options)) << env.console() << env.errors();

  const std::string named_in = "C:\\BOXES\\2.5020.3.0.Hold\\TOBESENT.$$$";
  const std::string errors = env.errors();
  const std::size_t line = errors.find("tally: attached file not found: C:\\OUT\\GONE.ZIP -> ");
  ASSERT_NE(std::string::npos, line) << errors;
  const std::string end = " (named in " + named_in + " for 2:5020/3.0)\n";
  EXPECT_EQ(end, errors.substr(errors.find(" (named in", line), end.size())) << errors;
  EXPECT_EQ(std::string::npos, errors.find("orphan bundle")) << errors;

  Json doc;
  std::string error;
  ASSERT_TRUE(testing_support::ParseJson(env.console(), &doc, &error)) << error << "\n" << env.console();
  const Json& health = doc["health"];
  ASSERT_EQ(1u, health["missing_attachments"].items.size()) << env.console();
  const Json& missing = health["missing_attachments"][0];
  EXPECT_EQ("2:5020/3.0", missing["link"].text);
  EXPECT_EQ("C:\\OUT\\GONE.ZIP", missing["file"].text);
  EXPECT_EQ(named_in, missing["named_in"].text);
  EXPECT_FALSE(missing["host_path"].is_null());
  EXPECT_TRUE(health["orphan_bundles"].items.empty()) << env.console();
  // The box's bundle is counted as its link's ArcMail.
  ASSERT_EQ(2u, doc["links"].items.size());
  EXPECT_EQ("2:5020/3.0", doc["links"][1]["address"].text);
  EXPECT_EQ(6, doc["links"][1]["arcmail"].Int());
}

}  // namespace
