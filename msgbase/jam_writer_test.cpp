#include "msgbase/jam_writer.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "common/endian.h"
#include "msgbase/jam_test_base.h"

namespace msgbase {
namespace {

using jam_test::JamFiles;
using jam_test::Read;
using testing_support::DescribeHostDir;
using testing_support::ReadHostFile;
using testing_support::WriteHostFile;

class JamWriterTest : public jam_test::JamPostingTest {};

TEST_F(JamWriterTest, MakesABaseAndAppendsWithTheHeaderKludgesTextAndCounters) {
  ASSERT_TRUE(Post());
  EXPECT_EQ("REPORTS.jdt=Summary of the outbound\r2:5020/1  12K\r\r--- tally\r\n", [&] {
    std::string d = testing_support::DescribeHostDir(dir_.path());
    return d.substr(d.find("REPORTS.jdt="), d.find("REPORTS.jdx=") - d.find("REPORTS.jdt="));
  }());
  header_.Subject = "OutBound tally #2";
  ASSERT_TRUE(Post());
  const JamFiles files = Files();
  EXPECT_EQ("", files.jlr);
  EXPECT_EQ(16u, files.jdx.size());
  const JamContents base = Read(files);
  ASSERT_EQ("", base.error);
  EXPECT_EQ(2u, base.base.ActiveMsgs);
  EXPECT_EQ(2u, base.base.ModCounter);
  EXPECT_EQ(1u, base.base.BaseMsgNum);
  EXPECT_EQ(JamSeconds(env_.Now()), base.base.DateCreated);
  ASSERT_EQ(2u, base.messages.size());
  for (std::uint32_t k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    const JamMessageHeader& h = base.messages[k].header;
    EXPECT_EQ(k + 1, h.MsgNum);
    EXPECT_EQ(kJamLocal | kJamTypeEcho, h.Attribute);
    EXPECT_EQ(JamSeconds(env_.Now()), h.DateWritten);
    EXPECT_EQ(0u, h.DateProcessed);
    const std::vector<JamSubfield> expected = {
        {kJamOAddress, "2:5020/1234.5"},
        {kJamSenderName, "OutBound Tallykeeper"},
        {kJamReceiverName, "All"},
        {kJamSubject, k == 0 ? "OutBound tally #1" : "OutBound tally #2"},
        {kJamMsgId, [&] {
           MsgId id = msg_id_;
           return id.NextMsgIdLine().substr(8);  // after SOH and "MSGID: "
         }()},
        {kJamFtsKludge, "CHRS: CP437 2"},
    };
    EXPECT_EQ(expected, h.subfields);
    EXPECT_EQ(JamCrc(expected[4].data), h.MsgIdCrc);
    EXPECT_EQ("Summary of the outbound\r2:5020/1  12K\r\r--- tally\r", base.messages[k].text);
  }
  EXPECT_EQ(base.messages[0].header.TxtLen, base.messages[1].header.TxtOffset);
}

TEST_F(JamWriterTest, OptionsChooseTheCharacterSetAndTheMessageType) {
  const struct {
    const char* name;
    JamPostOptions options;
    std::uint32_t attribute;
    std::vector<std::string> kludges;
    std::string destination;
  } cases[] = {
      {"echo, CP437", {}, kJamLocal | kJamTypeEcho, {"CHRS: CP437 2"}, ""},
      {"echo, CP866", {866, kJamTypeEcho}, kJamLocal | kJamTypeEcho, {"CHRS: CP866 2"}, ""},
      {"no CHRS", {0, kJamTypeEcho}, kJamLocal | kJamTypeEcho, {}, ""},
      {"NetMail", {437, kJamTypeNet}, kJamLocal | kJamTypeNet | kJamPrivate, {"CHRS: CP437 2"}, "2:5020/99"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::ScopedTempDir dir;
    platform::TestEnv env(dir.path());
    fido::MsgHeader header = header_;
    if (c.options.type == kJamTypeNet) {
      header.DestAddr = {2, 5020, 99, 0};
      header.Attribute |= 0x0001;  // private
    }
    MsgId id = msg_id_;
    ASSERT_TRUE(PostToJamBase(env, "NET", header, body_, id, c.options).ok());
    const JamContents base = Read(jam_test::ReadJamFiles(dir.path(), "NET"));
    ASSERT_EQ("", base.error);
    ASSERT_EQ(1u, base.messages.size());
    const JamMessageHeader& h = base.messages[0].header;
    EXPECT_EQ(c.attribute, h.Attribute);
    EXPECT_EQ(c.kludges, FindJamSubfields(h, kJamFtsKludge));
    EXPECT_EQ(c.destination, FindJamSubfield(h, kJamDAddress));
  }
}

TEST_F(JamWriterTest, NumbersFollowTheIndexFromTheBaseNumberAndDeletedRecordsCount) {
  ASSERT_TRUE(Post());
  ASSERT_TRUE(Post());
  JamFiles files = Files();
  // Renumber from 100 and delete the second message as JAM programs do.
  jam_test::SetU32(files.jhr, 20, 100);
  jam_test::SetU32(files.jhr, 1024 + 48, 100);
  const std::uint32_t second = jam_test::U32At(files.jdx, 12);
  jam_test::SetU32(files.jhr, second + 48, 101);
  jam_test::SetU32(files.jhr, second + 52, jam_test::U32At(files.jhr, second + 52) | kJamDeleted);
  jam_test::SetU32(files.jhr, 12, 1);
  jam_test::SetU32(files.jdx, 8, kJamNone);
  jam_test::SetU32(files.jdx, 12, kJamNone);
  jam_test::WriteJamFiles(dir_.path(), files);
  ASSERT_TRUE(Post());
  const JamContents base = Read(Files());
  ASSERT_EQ("", base.error);
  ASSERT_EQ(2u, base.messages.size());
  EXPECT_EQ(102u, base.messages[1].header.MsgNum);
  EXPECT_EQ(2u, base.base.ActiveMsgs);
  EXPECT_EQ(3u, base.base.ModCounter);
  EXPECT_EQ(files.jhr.size(), jam_test::U32At(Files().jdx, 20));
}

TEST_F(JamWriterTest, BasesThatDoNotFitAreRefusedByTheirCheckWithNothingChanged) {
  ASSERT_TRUE(Post());
  const JamFiles good = Files();
  const struct {
    const char* name;
    const char* check;
    void (*damage)(JamFiles&);
  } cases[] = {
      {"short header file", "header size", [](JamFiles& f) { f.jhr.resize(1000); }},
      {"no signature", "signature", [](JamFiles& f) { f.jhr[0] = 'X'; }},
      {"index not in records", "index size", [](JamFiles& f) { f.jdx += "abc"; }},
      {"numbers run out", "message numbers", [](JamFiles& f) { jam_test::SetU32(f.jhr, 20, 0xFFFFFFFFu); }},
      {"more active than records", "active count", [](JamFiles& f) { jam_test::SetU32(f.jhr, 12, 2); }},
      {"index past the header file", "last header", [](JamFiles& f) { jam_test::SetU32(f.jdx, 4, 5000); }},
      {"index into the base header", "last header", [](JamFiles& f) { jam_test::SetU32(f.jdx, 4, 8); }},
      {"index to another number", "last header", [](JamFiles& f) { jam_test::SetU32(f.jhr, 1024 + 48, 7); }},
      {"index to no message header", "last header", [](JamFiles& f) { f.jhr[1024] = 'j'; }},
      {"last text past the text file", "last header", [](JamFiles& f) { f.jdt.pop_back(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    JamFiles files = good;
    c.damage(files);
    jam_test::WriteJamFiles(dir_.path(), files);
    const std::string before = DescribeHostDir(dir_.path());
    const platform::Status s = PostWith(env_);
    EXPECT_EQ(c.check, jam_test::RefusedBy(s)) << s.message;
    EXPECT_EQ(before, DescribeHostDir(dir_.path()));
  }
  const struct {
    const char* name;
    const char* file;
    const char* check;
  } missing[] = {{"no text file", "REPORTS.jdt", "text file"}, {"no index file", "REPORTS.jdx", "index file"}};
  for (const auto& c : missing) {
    SCOPED_TRACE(c.name);
    jam_test::WriteJamFiles(dir_.path(), good);
    ASSERT_TRUE(std::filesystem::remove(dir_.Path(c.file)));
    const std::string before = DescribeHostDir(dir_.path());
    EXPECT_EQ(c.check, jam_test::RefusedBy(PostWith(env_)));
    EXPECT_EQ(before, DescribeHostDir(dir_.path()));
  }
}

TEST_F(JamWriterTest, AFailureOfAnyCallLeavesEveryFileAsItWas) {
  constexpr unsigned kEveryOpButClose = platform::kOpAll & ~platform::kOpClose;
  ASSERT_TRUE(Post());
  const JamFiles one = Files();
  const struct {
    const char* name;
    std::vector<std::pair<const char*, std::string>> files;
  } cases[] = {
      {"existing base", {{"REPORTS.jhr", one.jhr}, {"REPORTS.jdt", one.jdt}, {"REPORTS.jdx", one.jdx}, {"REPORTS.jlr", ""}}},
      {"new base", {}},
      {"new base over leftovers", {{"REPORTS.jhr.tmp", std::string(2000, 'h')}, {"REPORTS.jdx", "xx"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int failures = 0;
    for (int n = 1;; ++n) {
      SCOPED_TRACE(n);
      testing_support::ScopedTempDir dir;
      for (const auto& [name, bytes] : c.files) WriteHostFile(dir.Path(name), bytes);
      const std::string before = DescribeHostDir(dir.path());
      platform::TestEnv env(dir.path());
      env.FailAt(kEveryOpButClose, n);
      const platform::Status s = PostWith(env);
      if (!env.injected()) {
        ASSERT_TRUE(s.ok()) << s.message;
        break;
      }
      if (s.ok()) continue;  // a failed lookup that the posting may take as it is
      ++failures;
      EXPECT_EQ(0, env.hold_depth());
      // A new base's leftovers may go; what readers see stays.
      if (c.files.empty() || c.name == std::string("existing base")) {
        EXPECT_EQ(before, DescribeHostDir(dir.path())) << s.message;
      } else {
        EXPECT_FALSE(testing_support::HostFileExists(dir.Path("REPORTS.jhr"))) << s.message;
      }
    }
    EXPECT_GT(failures, 5);
  }
}

TEST_F(JamWriterTest, AFailedCloseIsUndoneUntilTheMessageStands) {
  ASSERT_TRUE(Post());
  const JamFiles one = Files();
  // Closes come in the order text file, index file, header file; once the
  // other files are closed the message stands, and a failure to close the
  // header file is reported with the message in the base.
  const struct {
    int close;
    bool stands;
  } cases[] = {{1, false}, {2, false}, {3, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.close);
    jam_test::WriteJamFiles(dir_.path(), one);
    platform::TestEnv env(dir_.path());
    env.FailAt(platform::kOpClose, c.close);
    EXPECT_FALSE(PostWith(env).ok());
    if (c.stands) {
      EXPECT_EQ(2u, Read(Files()).messages.size());
    } else {
      EXPECT_TRUE(one == Files());
    }
  }
}

TEST_F(JamWriterTest, NoSymbolicLinkIsFollowedWhenMakingABase) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX host only: symbolic links made by the test are a POSIX host's";
#endif
  WriteHostFile(dir_.Path("target"), "keep");
  std::filesystem::create_symlink("target", dir_.Path("REPORTS.jhr.tmp"));
  EXPECT_FALSE(PostWith(env_).ok());
  EXPECT_EQ("keep", ReadHostFile(dir_.Path("target")));
  EXPECT_FALSE(testing_support::HostFileExists(dir_.Path("REPORTS.jhr")));

  ASSERT_TRUE(std::filesystem::remove(dir_.Path("REPORTS.jhr.tmp")));
  for (const char* name : {"REPORTS.jdx", "REPORTS.jdt.tmp"}) {
    std::filesystem::create_symlink("target", dir_.Path(name));
  }
  ASSERT_TRUE(Post());
  EXPECT_EQ("keep", ReadHostFile(dir_.Path("target")));
  EXPECT_EQ(8u, Files().jdx.size());
  EXPECT_EQ("", Read(Files()).error);
}

}  // namespace
}  // namespace msgbase
