#include "driver/check_config.h"

#include <gtest/gtest.h>

#include <functional>

#include "fido/stored_msg.h"
#include "msgbase/jam_writer.h"
#include "msgbase/posting_header.h"
#include "msgbase/squish_writer.h"
#include "driver/tally_main.h"
#include "platform/forwarding_env.h"
#include "platform/test_env.h"
#include "tests/support/example_node.h"
#include "tests/support/temp_dir.h"

namespace driver {
namespace {

using testing_support::HostContents;
using testing_support::MakeHostDir;
using testing_support::ScopedTempDir;
using testing_support::WriteHostFile;

// Posts one message into a new base of each kind at `base`.
void MakeBases(platform::Env& env, const std::string& base) {
  fido::MsgHeader header;
  msgbase::PreparePostingHeader(1, msgbase::BaseKind::kSquish, fido::FidoAddress{2, 5020, 1, 0}, &header);
  msgbase::MsgId id;
  id.InitMsgId("2:5020/1", env.Now());
  const msgbase::MessageBody body{{"line"}};
  ASSERT_TRUE(msgbase::PostToSquishBase(env, base, header, body, id).ok());
  ASSERT_TRUE(msgbase::PostToJamBase(env, base, header, body, id).ok());
}

using Check = void (*)(platform::Env&, std::string_view, std::string_view, Problems*);

// Each check against what it guards: the problem it finds (the run's
// message and a piece of the detail), or none; nothing on disk changes.
TEST(CheckConfigTest, EachOutputKindFindsWhatWouldStopIt) {
  const struct {
    const char* name;
    std::function<void(ScopedTempDir&, platform::Env&)> lay_out;
    Check check;
    const char* path;
    const char* message;  // empty: no problem
    const char* detail;
  } cases[] = {
      {"report file in a directory that is there", nullptr, CheckReportFile, "out/sum.txt", "", ""},
      {"report file replacing a file", [](ScopedTempDir& d, platform::Env&) { WriteHostFile(d.Path("out/sum.txt"), "old"); },
       CheckReportFile, "out/sum.txt", "", ""},
      {"report file in a missing directory", nullptr, CheckReportFile, "gone/sum.txt", "Error writing report file.",
       "gone"},
      {"report file that is a directory", [](ScopedTempDir& d, platform::Env&) { MakeHostDir(d.Path("out/sum.txt")); },
       CheckReportFile, "out/sum.txt", "Error writing report file.", "Is a directory"},
      {"JSON file in a missing directory", nullptr, CheckWholeFile, "gone/tally.json", "Error writing report file.",
       "gone"},
      {"JSON file in a directory that is there", nullptr, CheckWholeFile, "out/tally.json", "", ""},
      {"*.msg base that is there", nullptr, CheckMsgBase, "out\\", "", ""},
      {"*.msg base that is missing", nullptr, CheckMsgBase, "gone\\", "Unable to report to MSG base.",
       "gone"},
      {"packets into a missing inbound", nullptr, CheckPacketDir, "gone", "Unable to write report packet.", "gone"},
      {"new Squish base", nullptr, CheckSquishBase, "out/base", "", ""},
      {"new Squish base in a missing directory", nullptr, CheckSquishBase, "gone/base",
       "Unable to report to SQUISH base.", "gone"},
      {"Squish base that fits", [](ScopedTempDir&, platform::Env& env) { MakeBases(env, "out/base"); },
       CheckSquishBase, "out/base", "", ""},
      {"Squish base with a damaged header",
       [](ScopedTempDir& d, platform::Env& env) {
         MakeBases(env, "out/base");
         WriteHostFile(d.Path("out/base.sqd"), std::string(300, '\x7f'));
       },
       CheckSquishBase, "out/base", "Unable to report to SQUISH base.", "damaged base [header-length]"},
      {"Squish base without its index",
       [](ScopedTempDir& d, platform::Env& env) {
         MakeBases(env, "out/base");
         std::remove(d.Path("out/base.sqi").c_str());
       },
       CheckSquishBase, "out/base", "Unable to report to SQUISH base.", "base.sqi"},
      {"empty Squish data file: made anew", [](ScopedTempDir& d, platform::Env&) { WriteHostFile(d.Path("out/base.sqd"), ""); },
       CheckSquishBase, "out/base", "", ""},
      {"new JAM base", nullptr, CheckJamBase, "out/base", "", ""},
      {"JAM base that fits", [](ScopedTempDir&, platform::Env& env) { MakeBases(env, "out/base"); }, CheckJamBase,
       "out/base", "", ""},
      {"JAM base with a short header file",
       [](ScopedTempDir& d, platform::Env& env) {
         MakeBases(env, "out/base");
         WriteHostFile(d.Path("out/base.jhr"), "JAM");
       },
       CheckJamBase, "out/base", "Unable to report to JAM base.", "damaged base [header size]"},
      {"JAM base without its index",
       [](ScopedTempDir& d, platform::Env& env) {
         MakeBases(env, "out/base");
         std::remove(d.Path("out/base.jdx").c_str());
       },
       CheckJamBase, "out/base", "Unable to report to JAM base.", "damaged base [index file]: missing"},
  };
  for (const auto& c : cases) {
    ScopedTempDir dir;
    MakeHostDir(dir.Path("out"));
    platform::TestEnv env(dir.path());
    if (c.lay_out) c.lay_out(dir, env);
    const std::string before = HostContents(dir.path());
    Problems problems;
    c.check(env, "Key", c.path, &problems);
    EXPECT_EQ(before, HostContents(dir.path())) << c.name;
    if (*c.message == '\0') {
      EXPECT_TRUE(problems.empty()) << c.name << ": " << (problems.empty() ? "" : problems[0].detail);
      continue;
    }
    ASSERT_EQ(1u, problems.size()) << c.name;
    EXPECT_EQ("Key", problems[0].what) << c.name;
    EXPECT_EQ(c.message, problems[0].message) << c.name;
    EXPECT_NE(std::string::npos, problems[0].detail.find(c.detail)) << c.name << ": " << problems[0].detail;
  }
}

// A directory that refuses new files (injected: the tests may run as root)
// is a problem; the probe file left by a check that was cut short is no
// problem and stays as it was.
TEST(CheckConfigTest, NewFileProbe) {
  ScopedTempDir dir;
  MakeHostDir(dir.Path("out"));
  platform::TestEnv env(dir.path());
  env.FailAt(platform::kOpOpen, 1);
  EXPECT_FALSE(CheckNewFile(env, "out").ok());
  EXPECT_TRUE(CheckNewFile(env, "out").ok());
  EXPECT_TRUE(CheckNewFile(env, "").ok());
  WriteHostFile(dir.Path(std::string("out/") + kProbeName), "left");
  EXPECT_TRUE(CheckNewFile(env, "out\\").ok());
  EXPECT_EQ("left", testing_support::ReadHostFile(dir.Path(std::string("out/") + kProbeName)));
}

TEST(CheckConfigTest, ScanDirectories) {
  ScopedTempDir dir;
  MakeHostDir(dir.Path("out"));
  platform::TestEnv env(dir.path());
  Problems problems;
  CheckScanDir(env, "Outbound", "out", false, "Error scanning out.", &problems);
  CheckScanDir(env, "Outbound", "later", true, "Error scanning later.", &problems);
  EXPECT_TRUE(problems.empty());
  CheckScanDir(env, "Outbound", "gone\\", false, "Error scanning gone.", &problems);
  ASSERT_EQ(1u, problems.size());
  EXPECT_EQ("Error scanning gone.", problems[0].message);
  EXPECT_TRUE(problems[0].detail.starts_with("gone\\")) << problems[0].detail;
}

// The example node's paths lie on drive C:, which DriveC maps; on
// Windows C: is the real drive.
class CheckConfigNodeTest : public ::testing::Test {
 protected:
  CheckConfigNodeTest() : env_(dir_.path()) { testing_support::CopyExampleNode(dir_.path()); }
  void SetUp() override {
#ifdef _WIN32
    GTEST_SKIP() << "the example node's drive C: is the real one on Windows";
#endif
  }

  void AppendCtl(const std::string& text) {
    WriteHostFile(dir_.Path("tally.ctl"), testing_support::ReadHostFile(dir_.Path("tally.ctl")) + text);
  }

  ScopedTempDir dir_;
  platform::TestEnv env_;
};

TEST_F(CheckConfigNodeTest, TheExampleNodeHasNoProblem) {
  EXPECT_EQ(0, CheckConfig(env_, {})) << env_.console() << env_.errors();
  EXPECT_EQ("Checked tally.ctl: no problems.\n", env_.console());
  EXPECT_EQ("", env_.errors());
}

// Every problem is listed, not only the first; the node is left as it
// was, byte for byte.
TEST_F(CheckConfigNodeTest, ListsEveryProblemAndChangesNothing) {
  AppendCtl("ReportSumary summary.txt\r\n"
            "JSONReport C:\\NO\\TALLY.JSON\r\n"
            "JAMReportSummary C:\\FIDO\\JAM\\TALLY\r\n"
            "Outbound C:\\FIDO\\NOBSO\r\n");
  MakeHostDir(dir_.Path("drive_c/fido/jam"));
  WriteHostFile(dir_.Path("drive_c/fido/jam/tally.jhr"), "JAM");
  WriteHostFile(dir_.Path("drive_c/fido/jam/tally.jdt"), "");
  WriteHostFile(dir_.Path("drive_c/fido/jam/tally.jdx"), "");
  const std::string before = HostContents(dir_.path());
  EXPECT_EQ(1, CheckConfig(env_, {}));
  EXPECT_EQ(before, HostContents(dir_.path()));
  const std::string& out = env_.console();
  for (const char* expected : {
           "tally.ctl:", "unknown key ReportSumary (did you mean ReportSummary?)\n",
           "Outbound: Error scanning C:\\FIDO\\NOBSO. C:\\FIDO\\NOBSO -> ",
           "JSON report: Error writing report file. C:\\NO\\TALLY.JSON -> ",
           "JAMReportSummary: Unable to report to JAM base. C:\\FIDO\\JAM\\TALLY.jhr: ",
           "\nChecked tally.ctl: 4 problems.\n",
       }) {
    EXPECT_NE(std::string::npos, out.find(expected)) << expected << "\n" << out;
  }
  EXPECT_EQ("", env_.errors());
}

// A setting that stops the run stops the reading: it is the one problem
// told besides the warnings.
TEST_F(CheckConfigNodeTest, ASettingThatStopsTheRunIsOneProblem) {
  AppendCtl("AlertDays soon\r\n");
  EXPECT_EQ(1, CheckConfig(env_, {}));
  EXPECT_NE(std::string::npos, env_.console().find("Error in AlertDays variable. "));
  EXPECT_TRUE(env_.console().ends_with("\nChecked tally.ctl: 1 problem.\n")) << env_.console();
}

// From the command line: -c names the node; --check does not go with it
// (a usage error that a monitoring system reads as UNKNOWN).
TEST_F(CheckConfigNodeTest, FromTheCommandLine) {
  std::string base_dir = "unset";
  const auto make_env = [&](platform::HostEnvOptions options) -> std::unique_ptr<platform::Env> {
    base_dir = options.base_dir;
    return std::make_unique<platform::ForwardingEnv>(static_cast<platform::Env&>(env_));
  };
  EXPECT_EQ(0, TallyMain({"--check-config", "-c", dir_.Path("tally.ctl")}, make_env)) << env_.console();
  EXPECT_EQ(dir_.path(), base_dir);
  EXPECT_EQ("Checked tally.ctl: no problems.\n", env_.console());
  EXPECT_EQ(3, TallyMain({"--check-config", "--check"}, make_env));
  EXPECT_NE(std::string::npos, env_.errors().find("'--check' and '--check-config'")) << env_.errors();
}

}  // namespace
}  // namespace driver
