// A posting that dies after its k-th change, for every k: the base that
// it leaves must keep every earlier message readable through the index
// (a *.msg base: every message whole), and the next posting must go in as
// usual, whether tally's own or another writer's that trusts the base
// header, and leave chain, index, counts and EndOfData agreeing.
#include "msgbase/squish_writer.h"

#include "msgbase/msg_writer.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>

#include <gtest/gtest.h>

#include "tests/support/squish_test_base.h"
#include "tests/support/squish_chain_model.h"

namespace msgbase {
namespace {

using squish_test::BuiltBase;
using squish_test::ChainLength;
using squish_test::Readable;
using squish_test::ReadThroughIndex;
using squish_test::F;
using squish_test::Get32;
using squish_test::M;
using testing_support::AppendAsChainWriter;
using testing_support::ChainDisagreement;
using testing_support::ReadHostFile;
using testing_support::WalkMessageChain;
using testing_support::WriteHostFile;

// `b` with the NextFrame of the message before the last set to 0, as a
// posting that died between its base header and its link of the chain
// left it.
BuiltBase ChainOneShort(BuiltBase b) {
  squish_test::Put32(b.data, Get32(b.data, Get32(b.data, 108) + 8) + 4, 0);
  return b;
}

// Every kind of change that a process can die after.
constexpr unsigned kChanges =
    platform::kOpWrite | platform::kOpTruncate | platform::kOpRemove | platform::kOpRename | platform::kOpOpen;

class SquishCrashTest : public squish_test::SquishPostingTest {
 protected:
  platform::Status PostWith(platform::Env& env) {
    MsgId id = msg_id_;  // every posting carries the same message
    return PostToSquishBase(env, "REPORTS", header_, lines_, id);
  }
};

TEST_F(SquishCrashTest, DeathAfterAnyWriteKeepsEveryMessageAndTheBasePostable) {
  const struct {
    const char* name;
    BuiltBase base;
  } cases[] = {
      {"append", Build({M(), M()}, {0, 1}, {})},
      {"append to a base without messages", Build({}, {}, {})},
      {"append after a free frame too small", Build({M(), F(-1)}, {0}, {1})},
      {"take the only free frame", Build({M(), F(0)}, {0}, {1})},
      {"take the first free frame", Build({M(), F(0), F(-1)}, {0}, {1, 2})},
      {"take a middle free frame", Build({M(), F(-1), F(0), F(-1)}, {0}, {1, 2, 3})},
      {"take the last free frame", Build({M(), F(-1), F(0)}, {0}, {1, 2})},
      {"take a free frame in a base without messages", Build({F(0), F(-1)}, {}, {0, 1})},
      {"mend a chain left one short, append", ChainOneShort(Build({M(), M()}, {0, 1}, {}))},
      {"mend a chain left one short by a frame taken before it, take a free frame",
       ChainOneShort(Build({M(), M(), M(), F(0)}, {0, 2, 1}, {3}))},
  };
  const std::string message = [&] {
    const SquishMessage m = NextMessage();
    return std::string(m.bytes.begin(), m.bytes.end());
  }();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Readable before = ReadThroughIndex(c.base.data, c.base.index);
    ASSERT_EQ("", before.error);
    BuiltBase full;
    {
      testing_support::ScopedTempDir dir;
      WriteHostFile(dir.Path("reports.sqd"), c.base.data);
      WriteHostFile(dir.Path("reports.sqi"), c.base.index);
      platform::TestEnv env(dir.path());
      ASSERT_TRUE(PostWith(env).ok());
      full.data = ReadHostFile(dir.Path("reports.sqd"));
      full.index = ReadHostFile(dir.Path("reports.sqi"));
    }
    std::map<std::string, int> outcomes;
    for (int k = 1;; ++k) {
      SCOPED_TRACE(k);
      testing_support::ScopedTempDir dir;
      WriteHostFile(dir.Path("reports.sqd"), c.base.data);
      WriteHostFile(dir.Path("reports.sqi"), c.base.index);
      platform::TestEnv crashing(dir.path());
      crashing.CrashAfter(kChanges, k);
      const platform::Status s = PostWith(crashing);
      const std::string data = ReadHostFile(dir.Path("reports.sqd"));
      const std::string index = ReadHostFile(dir.Path("reports.sqi"));
      if (!crashing.crashed()) {  // the posting made fewer than k changes
        ASSERT_TRUE(s.ok()) << s.message;
        break;
      }
      EXPECT_EQ(0, crashing.unheld_changes());
      EXPECT_EQ(0, crashing.hold_depth());
      // Every earlier message reads back whole; the crashed one, once it
      // counts, too.
      const Readable after = ReadThroughIndex(data, index);
      ASSERT_EQ("", after.error);
      std::vector<std::string> expected = before.messages;
      const bool counted = after.messages.size() == before.messages.size() + 1;
      if (counted) expected.push_back(message);
      EXPECT_EQ(expected, after.messages);

      // What another reader meets, for the closing figures.
      std::string state;
      if (data == full.data && index == full.index) {
        state = "the complete posting";
      } else if (data == c.base.data && index == c.base.index) {
        state = "the old base";
      } else if (!counted && WalkMessageChain(data).size() > before.messages.size()) {
        state = "old messages; the new one whole at the end of the forward chain, not counted yet";
      } else if (!counted) {
        state = ChainLength(data, 112) == ChainLength(c.base.data, 112)
                    ? "old messages and forward chains; changes only where no reader looks"
                    : "old messages; the free frame taken is off the free chain, its room unused";
      } else {
        state = ChainLength(data, 104) == static_cast<int>(after.messages.size())
                    ? "new message counted; chains complete"
                    : "new message counted; the forward chain stops one short of it";
      }
      ++outcomes[state];

      // A writer that trusts the base header appends a whole chain (once a
      // chain that the base came with one short is mended).
      if (ChainDisagreement(c.base.data, c.base.index).empty() || data != c.base.data) {
        std::string d = data, i = index;
        AppendAsChainWriter(d, i, "neighbour");
        EXPECT_EQ("", ChainDisagreement(d, i)) << state;
        std::vector<std::string> with_neighbour = expected;
        with_neighbour.push_back("neighbour");
        EXPECT_EQ(with_neighbour, ReadThroughIndex(d, i).messages);
        EXPECT_EQ(with_neighbour, WalkMessageChain(d));
      }

      // The next posting goes in, after all of them.
      platform::TestEnv env(dir.path());
      const platform::Status next = PostWith(env);
      ASSERT_TRUE(next.ok()) << next.message;
      const Readable later = ReadThroughIndex(ReadHostFile(dir.Path("reports.sqd")), ReadHostFile(dir.Path("reports.sqi")));
      ASSERT_EQ("", later.error);
      expected.push_back(message);
      EXPECT_EQ(expected, later.messages);
      // ... and leaves the forward chain whole, mending one left short.
      const std::string later_data = ReadHostFile(dir.Path("reports.sqd"));
      EXPECT_EQ("", ChainDisagreement(later_data, ReadHostFile(dir.Path("reports.sqi")))) << state;
      EXPECT_EQ(expected, WalkMessageChain(later_data)) << state;
    }
    std::cout << c.name << ":\n";
    for (const auto& [state, n] : outcomes) std::cout << "  " << n << " x " << state << "\n";
  }
}

// The files of `dir` under the names that readers look for, leaving out
// the temporary ones, as DescribeHostDir gives them.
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

TEST_F(SquishCrashTest, DeathWhileMakingANewBaseLeavesNoBaseOrAWholeOne) {
  const struct {
    const char* name;
    std::vector<std::pair<const char*, std::string>> files;
  } cases[] = {
      {"no files", {}},
      {"leftovers of a dead run", {{"REPORTS.sqd.tmp", std::string(300, 'd')}, {"REPORTS.sqi.tmp", "ii"}}},
      {"an index without its data file", {{"reports.sqi", std::string(40, 'x')}}},
  };
  const auto make = [](const testing_support::ScopedTempDir& dir, const auto& files) {
    for (const auto& [name, bytes] : files) WriteHostFile(dir.Path(name), bytes);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string old_files, full;
    {
      testing_support::ScopedTempDir dir;
      make(dir, c.files);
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
      make(dir, c.files);
      platform::TestEnv crashing(dir.path());
      crashing.CrashAfter(kChanges, k);
      const platform::Status s = PostWith(crashing);
      if (!crashing.crashed()) {
        ASSERT_TRUE(s.ok()) << s.message;
        break;
      }
      EXPECT_EQ(0, crashing.unheld_changes());
      EXPECT_EQ(0, crashing.hold_depth());
      EXPECT_EQ(0, crashing.unheld_opens());  // no temporary file is made before signals are held
      const std::string seen = FinalFiles(dir.path());
      std::string state;
      if (seen == full) {
        state = "the new base, whole";
      } else if (seen == old_files) {
        state = "no base, as before (temporary files aside)";
      } else if (seen.empty()) {
        state = "no base; the index left without its data file removed";
      } else {
        // The index is renamed first: a reader that opens the data file
        // finds none, so there is no base yet.
        ASSERT_EQ("REPORTS.sqi=" + squish_test::kNewIndex + "\n", seen);
        state = "an index without its data file: no base to a reader";
      }
      ++outcomes[state];

      // The next posting makes or extends the base and leaves nothing else.
      platform::TestEnv env(dir.path());
      const platform::Status next = PostWith(env);
      ASSERT_TRUE(next.ok()) << next.message;
      const std::string data = ReadHostFile(dir.Path("REPORTS.sqd"));
      const Readable later = ReadThroughIndex(data, ReadHostFile(dir.Path("REPORTS.sqi")));
      ASSERT_EQ("", later.error);
      EXPECT_EQ(seen == full ? 2u : 1u, later.messages.size());
      EXPECT_EQ(static_cast<int>(later.messages.size()), ChainLength(data, 104));
      EXPECT_EQ(FinalFiles(dir.path()), testing_support::DescribeHostDir(dir.path()));
    }
    std::cout << "new base, " << c.name << ":\n";
    for (const auto& [state, n] : outcomes) std::cout << "  " << n << " x " << state << "\n";
  }
}

TEST_F(SquishCrashTest, DeathWhilePostingAMsgFileLeavesNoPartialMessage) {
  const auto post = [this](platform::Env& env) {
    MsgId id = msg_id_;
    fido::MsgHeader header;
    PreparePostingHeader(1, BaseKind::kMsg, fido::FidoAddress{2, 5020, 1234, 5}, &header);
    return PostToMsgBase(env, "MAIL", header, lines_, id);
  };
  const struct {
    const char* name;
    std::vector<std::pair<const char*, std::string>> files;
  } cases[] = {
      {"a base of one message", {{"mail/1.msg", "first"}}},
      {"a leftover of a dead run", {{"mail/1.msg", "first"}, {"mail/.tally-msg.tmp", std::string(500, 't')}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string message;
    {
      testing_support::ScopedTempDir dir;
      for (const auto& [name, bytes] : c.files) WriteHostFile(dir.Path(name), bytes);
      platform::TestEnv env(dir.path());
      ASSERT_TRUE(post(env).ok());
      message = ReadHostFile(dir.Path("mail/2.msg"));
      EXPECT_EQ("1.msg=first\n2.msg=" + message + "\n", testing_support::DescribeHostDir(dir.Path("mail")));
    }
    std::map<std::string, int> outcomes;
    for (int k = 1;; ++k) {
      SCOPED_TRACE(k);
      testing_support::ScopedTempDir dir;
      for (const auto& [name, bytes] : c.files) WriteHostFile(dir.Path(name), bytes);
      platform::TestEnv crashing(dir.path());
      crashing.CrashAfter(kChanges, k);
      const platform::Status s = post(crashing);
      if (!crashing.crashed()) {
        ASSERT_TRUE(s.ok()) << s.message;
        break;
      }
      EXPECT_EQ(0, crashing.unheld_changes());
      EXPECT_EQ(0, crashing.hold_depth());
      EXPECT_EQ(0, crashing.unheld_opens());
      const std::string seen = FinalFiles(dir.Path("mail"));
      std::string state;
      if (seen == "1.msg=first\n") {
        state = "the old base (a hidden temporary file aside)";
      } else {
        ASSERT_EQ("1.msg=first\n2.msg=" + message + "\n", seen);
        state = "the new message, whole";
      }
      ++outcomes[state];
      platform::TestEnv env(dir.path());
      ASSERT_TRUE(post(env).ok());
      const std::string expected = seen + (seen.size() > 12 ? "3.msg=" : "2.msg=") + message + "\n";
      EXPECT_EQ(expected, testing_support::DescribeHostDir(dir.Path("mail")));
    }
    std::cout << "*.msg, " << c.name << ":\n";
    for (const auto& [state, n] : outcomes) std::cout << "  " << n << " x " << state << "\n";
  }
}

}  // namespace
}  // namespace msgbase
