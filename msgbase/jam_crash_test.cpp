// A JAM posting that dies after its k-th change, for every k: the base
// that it leaves must keep every earlier message readable through the
// index, and the next posting must go in as usual.
#include "msgbase/jam_writer.h"

#include <filesystem>
#include <iostream>
#include <map>

#include <gtest/gtest.h>

#include "msgbase/jam_test_base.h"

namespace msgbase {
namespace {

using jam_test::JamFiles;
using jam_test::Read;
using testing_support::ReadHostFile;
using testing_support::WriteHostFile;

constexpr unsigned kJamChanges =
    platform::kOpWrite | platform::kOpTruncate | platform::kOpRemove | platform::kOpRename | platform::kOpOpen;

class JamCrashTest : public jam_test::JamPostingTest {};

// The texts of a base's messages as a reader finds them.
std::vector<std::string> Texts(const JamContents& c) {
  std::vector<std::string> out;
  for (const JamReadMessage& m : c.messages) out.push_back(m.text + "|" + FindJamSubfield(m.header, kJamSubject));
  return out;
}

TEST_F(JamCrashTest, DeathAfterAnyChangeKeepsEveryMessageAndTheBasePostable) {
  ASSERT_TRUE(Post());
  header_.Subject = "second";
  ASSERT_TRUE(Post());
  const JamFiles two = Files();
  JamFiles empty;
  empty.jhr = std::string(reinterpret_cast<const char*>(EncodeJamBaseHeader({}).data()), kJamBaseHeaderSize);
  header_.Subject = "posted";
  const struct {
    const char* name;
    JamFiles base;
  } cases[] = {{"a base of two messages", two}, {"a base without messages", empty}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const JamContents before = Read(c.base);
    ASSERT_EQ("", before.error);
    std::map<std::string, int> outcomes;
    for (int k = 1;; ++k) {
      SCOPED_TRACE(k);
      testing_support::ScopedTempDir dir;
      jam_test::WriteJamFiles(dir.path(), c.base);
      platform::TestEnv crashing(dir.path());
      crashing.CrashAfter(kJamChanges, k);
      const platform::Status s = PostWith(crashing);
      if (!crashing.crashed()) {
        ASSERT_TRUE(s.ok()) << s.message;
        break;
      }
      EXPECT_EQ(0, crashing.unheld_changes());
      EXPECT_EQ(0, crashing.hold_depth());
      const JamFiles left = jam_test::ReadJamFiles(dir.path());
      const JamContents after = Read(left);
      ASSERT_EQ("", after.error);
      std::vector<std::string> expected = Texts(before);
      const bool counted = after.messages.size() == before.messages.size() + 1;
      if (counted) expected.push_back(Texts(after).back());
      EXPECT_EQ(expected, Texts(after));
      std::string state;
      if (left == c.base) {
        state = "the old base";
      } else if (!counted) {
        state = "old messages; bytes past the ends that no index record reaches";
      } else if (after.base.ActiveMsgs == after.messages.size()) {
        state = "the new message counted, counters right";
      } else {
        EXPECT_EQ(before.base.ActiveMsgs, after.base.ActiveMsgs);
        state = "the new message counted; the active count one short";
      }
      ++outcomes[state];

      platform::TestEnv env(dir.path());
      const platform::Status next = PostWith(env);
      ASSERT_TRUE(next.ok()) << next.message;
      const JamContents later = Read(jam_test::ReadJamFiles(dir.path()));
      ASSERT_EQ("", later.error);
      EXPECT_EQ(expected.size() + 1, later.messages.size());
      EXPECT_LE(later.base.ActiveMsgs, later.messages.size());
      EXPECT_GE(later.base.ActiveMsgs + 1, later.messages.size());
    }
    std::cout << c.name << ":\n";
    for (const auto& [state, n] : outcomes) std::cout << "  " << n << " x " << state << "\n";
  }
}

// The files of `dir` under the names that readers look for, leaving out
// the temporary ones.
std::string FinalFiles(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (!name.ends_with(".tmp")) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  std::string out;
  for (const std::string& name : names) out += name + "=" + ReadHostFile(dir + "/" + name) + "\n";
  return out;
}

TEST_F(JamCrashTest, DeathWhileMakingANewBaseLeavesNoBaseOrAWholeOne) {
  const struct {
    const char* name;
    std::vector<std::pair<const char*, std::string>> files;
  } cases[] = {
      {"no files", {}},
      {"leftovers of a dead run", {{"REPORTS.jhr.tmp", std::string(1500, 'h')}, {"REPORTS.jdt.tmp", "tt"}}},
      {"files without a header file", {{"REPORTS.jdx", std::string(16, 'x')}, {"REPORTS.jlr", "l"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string old_files, full;
    {
      testing_support::ScopedTempDir dir;
      for (const auto& [name, bytes] : c.files) WriteHostFile(dir.Path(name), bytes);
      old_files = FinalFiles(dir.path());
      platform::TestEnv env(dir.path());
      ASSERT_TRUE(PostWith(env).ok());
      full = testing_support::DescribeHostDir(dir.path());
      EXPECT_EQ(full, FinalFiles(dir.path()));  // no temporary file is left
    }
    std::map<std::string, int> outcomes;
    for (int k = 1;; ++k) {
      SCOPED_TRACE(k);
      testing_support::ScopedTempDir dir;
      for (const auto& [name, bytes] : c.files) WriteHostFile(dir.Path(name), bytes);
      platform::TestEnv crashing(dir.path());
      crashing.CrashAfter(kJamChanges, k);
      const platform::Status s = PostWith(crashing);
      if (!crashing.crashed()) {
        ASSERT_TRUE(s.ok()) << s.message;
        break;
      }
      EXPECT_EQ(0, crashing.unheld_changes());
      EXPECT_EQ(0, crashing.hold_depth());
      const std::string seen = FinalFiles(dir.path());
      std::string state;
      if (seen == full) {
        state = "the new base, whole";
      } else if (seen == old_files) {
        state = "no base, as before (temporary files aside)";
      } else {
        // The header file is renamed last: without it there is no base.
        EXPECT_EQ(std::string::npos, seen.find("REPORTS.jhr="));
        state = "files without a header file: no base to a reader";
      }
      ++outcomes[state];

      platform::TestEnv env(dir.path());
      const platform::Status next = PostWith(env);
      ASSERT_TRUE(next.ok()) << next.message;
      const JamContents later = Read(jam_test::ReadJamFiles(dir.path()));
      ASSERT_EQ("", later.error);
      EXPECT_EQ(seen == full ? 2u : 1u, later.messages.size());
      EXPECT_EQ(later.messages.size(), later.base.ActiveMsgs);
      EXPECT_EQ(FinalFiles(dir.path()), testing_support::DescribeHostDir(dir.path()));
    }
    std::cout << "new base, " << c.name << ":\n";
    for (const auto& [state, n] : outcomes) std::cout << "  " << n << " x " << state << "\n";
  }
}

}  // namespace
}  // namespace msgbase
