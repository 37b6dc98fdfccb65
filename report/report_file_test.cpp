#include "report/report_file.h"

#include <gtest/gtest.h>

#include "common/fatal_error.h"
#include "platform/test_env.h"
#include "tests/support/temp_dir.h"

namespace report {
namespace {

using testing_support::ReadHostFile;
using testing_support::ScopedTempDir;
using testing_support::WriteHostFile;

class ReportFileTest : public ::testing::Test {
 protected:
  ReportFileTest() : env_(dir_.path()) {}

  // A report body of `n` lines "line k", with a message tail after it.
  // `second`, when given, in place of line 2.
  static Report Body(int n, std::string_view second = {}) {
    Report report;
    for (int k = 1; k <= n; ++k) report.Add(k == 2 && !second.empty() ? std::string(second) : "line " + std::to_string(k));
    report.AddTail("");
    report.AddTail("--- Tally 1.80beta/OS2");
    report.AddTail(" * Origin: o");
    return report;
  }

  ScopedTempDir dir_;
  platform::TestEnv env_;
};

TEST_F(ReportFileTest, WritesTheBodyWithCrLfAndNoTail) {
  WriteReportFile(env_, "SUMMARY.RPT", Body(3, "trailing  \xBA\xB3"));
  EXPECT_EQ("Reporting to SUMMARY.RPT...\n", env_.console());
  EXPECT_EQ("line 1\r\ntrailing  \xBA\xB3\r\nline 3\r\n", ReadHostFile(dir_.Path("SUMMARY.RPT")));
}

TEST_F(ReportFileTest, ReplacesALongerEarlierFile) {
  WriteHostFile(dir_.Path("ten.rpt"), std::string(5000, 'x'));
  WriteReportFile(env_, "ten.rpt", Body(2));
  EXPECT_EQ("line 1\r\nline 2\r\n", ReadHostFile(dir_.Path("ten.rpt")));
}

TEST_F(ReportFileTest, PathsAreDosStyle) {
  testing_support::MakeHostDir(dir_.Path("out"));
  WriteReportFile(env_, "OUT\\TEN.RPT", Body(1));
  EXPECT_EQ("Reporting to OUT\\TEN.RPT...\n", env_.console());
  EXPECT_EQ("line 1\r\n", ReadHostFile(dir_.Path("out/TEN.RPT")));
}

TEST_F(ReportFileTest, FailuresEndTheRun) {
  const struct {
    unsigned op;
    const char* name;
  } cases[] = {
      {platform::kOpOpen, "r.rpt"},
      {platform::kOpWrite, "r.rpt"},
      {platform::kOpClose, "r.rpt"},
      {0, "NODIR\\r.rpt"},  // a directory that does not exist
  };
  for (const auto& c : cases) {
    platform::TestEnv env(dir_.path());
    env.FailAt(c.op, 1);
    std::string message;
    try {
      WriteReportFile(env, c.name, Body(200));
    } catch (const common::Fatal& fatal) {
      message = fatal.message;
    }
    EXPECT_EQ("Error writing report file.", message) << c.op;
    EXPECT_EQ(std::string("Reporting to ") + c.name + "...\n", env.console()) << c.op;
    EXPECT_EQ(c.op != 0, env.injected()) << c.op;
  }
}

}  // namespace
}  // namespace report
