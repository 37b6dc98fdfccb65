// TestEnv: its clock and console, the failures it injects, the crashes it
// acts out, over the host's Env in a temporary directory.
#include "platform/test_env.h"

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "tests/support/temp_dir.h"

namespace platform {
namespace {

using testing_support::DescribeHostDir;
using testing_support::ScopedTempDir;
using testing_support::WriteHostFile;

TEST(TestEnvTest, FailsTheNthCallOfTheChosenKinds) {
  ScopedTempDir dir;
  WriteHostFile(dir.Path("a"), "x");
  TestEnv env(dir.path());
  std::string contents;
  env.FailAt(kOpRead, 2);
  EXPECT_EQ(Code::kError, ReadWholeFile(env, "a", &contents).code);  // the second read is the end test
  EXPECT_TRUE(env.injected());
  EXPECT_TRUE(ReadWholeFile(env, "a", &contents).ok());
  EXPECT_EQ("x", contents);
  // A lookup of one name lists through TestEnv, even where the host could
  // answer without a listing: its opening and its first entry both count.
  DirEntry e;
  for (const int n : {1, 2}) {
    env.FailAt(kOpOpen | kOpList, n);
    EXPECT_EQ(Code::kError, FindFirstFile(env, "a", &e).code) << n;
    EXPECT_TRUE(env.injected()) << n;
    EXPECT_TRUE(FindFirstFile(env, "a", &e).ok()) << n;
  }
}

TEST(TestEnvTest, ReadWholeFileKeepsWhatCameBeforeAFailedRead) {
  ScopedTempDir dir;
  const std::string big(40000, 'b');
  WriteHostFile(dir.Path("big"), big);
  TestEnv env(dir.path());
  std::string contents = "old";
  env.FailAt(kOpRead, 2);
  EXPECT_EQ(Code::kError, ReadWholeFile(env, "big", &contents).code);
  EXPECT_TRUE(env.injected());
  EXPECT_EQ(big.substr(0, 16384), contents);  // the first read's bytes
  env.FailAt(kOpOpen, 1);
  EXPECT_EQ(Code::kError, ReadWholeFile(env, "big", &contents).code);
  EXPECT_EQ("", contents);
}

TEST(TestEnvTest, WrapsAnyEnv) {
  ScopedTempDir dir;
  WriteHostFile(dir.Path("a"), "x");
  TestEnv inner(dir.path());
  TestEnv outer(static_cast<Env&>(inner));  // wrap it, not copy it
  outer.FailAt(kOpOpen, 1);
  std::string contents;
  EXPECT_EQ(Code::kError, ReadWholeFile(outer, "a", &contents).code);
  EXPECT_EQ(0, inner.Calls(kOpOpen));  // the failure never reached it
  ASSERT_TRUE(ReadWholeFile(outer, "A", &contents).ok());
  EXPECT_EQ("x", contents);
  EXPECT_EQ(1, inner.Calls(kOpOpen));
  EXPECT_EQ(2, inner.Calls(kOpRead));  // the data, then the end
  outer.WriteLine("to the outer console");
  EXPECT_EQ("to the outer console\n", outer.console());
  EXPECT_EQ("", inner.console());
}

TEST(TestEnvTest, CrashAfterLetsNoLaterChangeThroughAndCountsHolds) {
  ScopedTempDir dir;
  TestEnv env(dir.path());
  std::unique_ptr<File> file;
  ASSERT_TRUE(env.Create("a.txt", &file).ok());
  const auto WriteText = [](File& f, std::string_view text) {
    return f.Write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  };
  env.CrashAfter(kOpWrite | kOpRemove, 2);
  ASSERT_TRUE(WriteText(*file, "1").ok());
  env.HoldTermination();
  ASSERT_TRUE(WriteText(*file, "2").ok());
  EXPECT_TRUE(env.crashed());
  EXPECT_FALSE(WriteText(*file, "3").ok());
  EXPECT_FALSE(file->Truncate(0).ok());
  EXPECT_FALSE(env.Remove("a.txt").ok());
  EXPECT_FALSE(env.Rename("a.txt", "b.txt").ok());
  EXPECT_FALSE(env.RenameReplacing("a.txt", "b.txt").ok());
  EXPECT_FALSE(env.CreateExclusive("c.txt", &file).ok());
  env.ReleaseTermination();
  EXPECT_EQ("a.txt=12\n", DescribeHostDir(dir.path()));
  EXPECT_EQ(1, env.unheld_changes());
  EXPECT_EQ(1, env.held_changes());
  EXPECT_EQ(0, env.hold_depth());
}

}  // namespace
}  // namespace platform
