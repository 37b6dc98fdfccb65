#include "msgbase/msg_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/test_env.h"
#include "tests/support/msg_fixture.h"
#include "tests/support/temp_dir.h"

namespace msgbase {
namespace {

using testing_support::DescribeHostDir;
using testing_support::Le16Bytes;
using testing_support::ReadHostFile;

const fido::FidoAddress kOwn{2, 5020, 1234, 5};
constexpr char kOwnText[] = "2:5020/1234.5";

platform::LocalTime At(int hour, int minute, int second) {
  platform::LocalTime t;
  t.year = 1998;
  t.month = 3;
  t.day = 5;
  t.hour = hour;
  t.minute = minute;
  t.second = second;
  return t;
}

// A node whose drive C: is a fresh temporary directory holding the base
// C:\MAIL, with the clock at 5 March 1998 07:04:09, the MSGID serial of
// that moment (0a1fc034) and the summary posting's header prepared.
struct Node {
  Node() : env(tmp.path()) {
    env.MapDrive('C', tmp.path());
    testing_support::MakeHostDir(Dir());
    env.SetNow(At(7, 4, 9));
    msg_id.InitMsgId(kOwnText, env.Now());
    PreparePostingHeader(1, BaseKind::kMsg, kOwn, &header);
    body.lines = {"Body", "", "--- tail", " * Origin: somewhere"};
  }

  std::string Dir() const { return tmp.Path("MAIL"); }

  // Puts `names` into the base: "N.msg" as a file, "N.msg/" as a directory.
  void Add(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      if (name.back() == '/') {
        testing_support::MakeHostDir(Dir() + "/" + name.substr(0, name.size() - 1));
      } else {
        testing_support::WriteHostFile(Dir() + "/" + name, "old " + name);
      }
    }
  }

  testing::AssertionResult Post(std::string_view base = "C:\\MAIL") {
    const platform::Status s = PostToMsgBase(env, base, header, body, msg_id);
    if (s.ok()) return testing::AssertionSuccess();
    return testing::AssertionFailure() << s.message;
  }

  testing_support::ScopedTempDir tmp;
  platform::TestEnv env;
  MsgId msg_id;
  fido::MsgHeader header;
  MessageBody body;
};


std::string Field(std::string_view text, std::size_t width) {
  std::string field(text);
  field.resize(width, '\0');
  return field;
}

// The stored header of a posting from 2:5020/1234.5 to itself.
std::string ExpectedHeader(std::string_view subject, std::string_view date_text, std::uint16_t date,
                           std::uint16_t time) {
  return Field("OutBound Tallykeeper", 36) + Field("All", 36) + Field(subject, 72) + Field(date_text, 20) +
         Le16Bytes(0) +                    // timesRead
         Le16Bytes(1234) + Le16Bytes(1234) +    // destNode, origNode
         Le16Bytes(0) +                    // cost
         Le16Bytes(5020) + Le16Bytes(5020) +    // origNet, destNet
         Le16Bytes(date) + Le16Bytes(time) +    // DOS stamp of the writing
         std::string(4, '\0') +       // second reserved word
         Le16Bytes(0) + Le16Bytes(0x0180) + Le16Bytes(0);  // replyTo, Local + KillSent, nextReply
}

TEST(MsgWriterTest, PostedMessagesByteForByte) {
  Node node;
  // A full-width line is written whole.
  node.body.lines = {"Summary of the outbound", "", "", "--- tally", std::string(80, 'O')};
  const std::string text =
      "Summary of the outbound\r\n"
      "\r\n"
      "\r\n"
      "--- tally\r\n" +
      std::string(80, 'O') + "\r\n" + std::string(1, '\0');

  ASSERT_TRUE(node.Post());
  const std::string first = ReadHostFile(node.Dir() + "/1.msg");
  EXPECT_EQ(ExpectedHeader("OutBound tally #1", "05 Mar 98  07:04:09", 9317, 14468) +
                "\x01MSGID: 2:5020/1234.5 0a1fc034\r\n" + text,
            first);
  const std::size_t msgid_length = 30;
  EXPECT_EQ(190 + (msgid_length + 2) + (23 + 2) + (0 + 2) + (0 + 2) + (9 + 2) + (80 + 2) + 1, first.size());

  // The second posting of the run sees the first, takes the next serial and
  // reads the clock anew.
  node.env.SetNow(At(7, 4, 10));
  PreparePostingHeader(2, BaseKind::kMsg, kOwn, &node.header);
  ASSERT_TRUE(node.Post());
  EXPECT_EQ(ExpectedHeader("OutBound tally #2", "05 Mar 98  07:04:10", 9317, 14469) +
                "\x01MSGID: 2:5020/1234.5 0a1fc035\r\n" + text,
            ReadHostFile(node.Dir() + "/2.msg"));
  EXPECT_EQ(first, ReadHostFile(node.Dir() + "/1.msg"));
}

// A clock that moves on by one second at every reading.
class TickingEnv : public platform::TestEnv {
 public:
  using TestEnv::TestEnv;
  platform::LocalTime Now() override {
    platform::LocalTime t = TestEnv::Now();
    ++t.second;
    SetNow(t);
    return t;
  }
};

TEST(MsgWriterTest, CharacterSetKludgeFollowsTheMsgIdOnlyWhenAsked) {
  const struct {
    int code_page;
    std::string kludges;
  } cases[] = {
      {0, "\x01MSGID: 2:5020/1234.5 0a1fc034\r\n"},
      {866, "\x01MSGID: 2:5020/1234.5 0a1fc034\r\n\x01" "CHRS: CP866 2\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code_page);
    Node node;
    ASSERT_TRUE(PostToMsgBase(node.env, "C:\\MAIL", node.header, node.body, node.msg_id, c.code_page).ok());
    const std::string file = ReadHostFile(node.Dir() + "/1.msg");
    EXPECT_EQ(c.kludges + "Body\r\n", file.substr(190, c.kludges.size() + 6));
  }
}

TEST(MsgWriterTest, DateTextAndStampComeFromOneReadingOfTheClock) {
  Node node;
  TickingEnv env(node.tmp.path());
  env.MapDrive('C', node.tmp.path());
  env.SetNow(At(7, 4, 8));
  ASSERT_TRUE(PostToMsgBase(env, "C:\\MAIL", node.header, node.body, node.msg_id).ok());
  const std::string msg = ReadHostFile(node.Dir() + "/1.msg");
  ASSERT_GE(msg.size(), 180u);
  EXPECT_EQ("05 Mar 98  07:04:09", msg.substr(144, 19));
  EXPECT_EQ(Le16Bytes(9317) + Le16Bytes(14468), msg.substr(176, 4));  // 07:04:09 as well
}

TEST(MsgWriterTest, AddressPairsGoToTheirOwnFields) {
  Node node;
  node.header.OrigAddr = {2, 0x0102, 0x0304, 0};
  node.header.DestAddr = {2, 0x0506, 0x0708, 0};
  ASSERT_TRUE(node.Post());
  const std::string msg = ReadHostFile(node.Dir() + "/1.msg");
  ASSERT_GE(msg.size(), 176u);
  EXPECT_EQ(Le16Bytes(0x0708) + Le16Bytes(0x0304) + Le16Bytes(0) + Le16Bytes(0x0102) + Le16Bytes(0x0506), msg.substr(166, 10));
}

TEST(MsgWriterTest, MsgIdLineIsCutTo80Characters) {
  Node node;
  const std::string address = "2:5020/1234.5@" + std::string(56, 'd');  // 70 characters
  node.msg_id.InitMsgId(address, node.env.Now());
  ASSERT_TRUE(node.Post());
  // 8 + 70 + 1 characters leave room for only the first serial digit.
  EXPECT_EQ("\x01MSGID: " + address + " 0\r\nBody\r\n",
            ReadHostFile(node.Dir() + "/1.msg").substr(190, 80 + 2 + 6));
}

TEST(MsgWriterTest, NewFileNumber) {
  const struct {
    const char* what;
    std::vector<std::string> present;
    const char* base;
    const char* created;  // nullptr: the posting fails
  } cases[] = {
      {"empty base", {}, "C:\\MAIL", "1.msg"},
      {"1 to 10",
       {"1.msg", "2.msg", "3.msg", "4.msg", "5.msg", "6.msg", "7.msg", "8.msg", "9.msg", "10.msg"},
       "C:\\MAIL",
       "11.msg"},
      {"gaps stay", {"1.msg", "5.msg"}, "C:\\MAIL", "6.msg"},
      {"not a number", {"readme.msg", "3.msg"}, "C:\\MAIL", "4.msg"},
      {"only not a number", {"readme.msg"}, "C:\\MAIL", "1.msg"},
      {"leading zeros", {"00012.msg"}, "C:\\MAIL", "13.msg"},
      {"hexadecimal by the number rule", {"$10.msg"}, "C:\\MAIL", "17.msg"},
      {"other letter case", {"7.MSG"}, "C:\\MAIL", "8.msg"},
      {"directory ignored", {"9.msg/", "3.msg"}, "C:\\MAIL", "4.msg"},
      {"above 65535 ignored", {"70000.msg", "3.msg"}, "C:\\MAIL", "4.msg"},
      {"final backslash", {"1.msg"}, "C:\\MAIL\\", "2.msg"},
      {"name taken by a directory", {"5.msg", "6.msg/"}, "C:\\MAIL", "7.msg"},
      {"65535 is a number", {"65534.msg"}, "C:\\MAIL", "65535.msg"},
      {"65535 is the last number", {"65535.msg"}, "C:\\MAIL", nullptr},
      {"numbers run out", {"65534.msg", "65535.msg/"}, "C:\\MAIL", nullptr},
      {"missing base directory", {"1.msg"}, "C:\\MAIL\\NOWHERE", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Node node;
    node.Add(c.present);
    const std::string before = DescribeHostDir(node.Dir());
    const platform::Status s = PostToMsgBase(node.env, c.base, node.header, node.body, node.msg_id);
    EXPECT_EQ(c.created != nullptr, s.ok()) << s.message;
    // A failure names the base.
    if (!s.ok()) {
      EXPECT_EQ(0u, s.message.rfind(c.base, 0)) << s.message;
    }
    if (c.created != nullptr) {
      const std::string created = node.Dir() + "/" + c.created;
      EXPECT_EQ(190u + 32u + 4 * 2u + 4u + 8u + 20u + 1u, ReadHostFile(created).size());
      std::filesystem::remove(created);
    }
    // Nothing else was made or touched.
    EXPECT_EQ(before, DescribeHostDir(node.Dir()));
  }
}

// Kept free for a tosser's high-water mark, 1.msg is never taken, nor
// written over when the tosser has made it.
TEST(MsgWriterTest, HighWaterMarkKeepsOneMsgFree) {
  const struct {
    std::vector<std::string> present;
    const char* created;
  } cases[] = {
      {{}, "2.msg"},
      {{"1.msg"}, "2.msg"},
      {{"1.msg", "7.msg"}, "8.msg"},
  };
  for (const auto& c : cases) {
    Node node;
    node.Add(c.present);
    const platform::Status s = PostToMsgBase(node.env, "C:\\MAIL", node.header, node.body, node.msg_id, 0, true);
    ASSERT_TRUE(s.ok()) << s.message;
    EXPECT_TRUE(std::filesystem::exists(node.Dir() + "/" + c.created)) << c.created;
    EXPECT_EQ(!c.present.empty(), std::filesystem::exists(node.Dir() + "/1.msg")) << c.created;
  }
}

// The run read the base's names earlier (a base in the NetMail directory
// is scanned first); messages that another program wrote since, in any
// letter case, still count, and the ones that tally itself posted too.
TEST(MsgWriterTest, NumberComesFromTheNamesAsTheyAreAtThePosting) {
  Node node;
  node.Add({"1.msg", "2.msg"});
  platform::DirEntry entry;
  ASSERT_TRUE(platform::FindFirstFile(node.env, "C:\\MAIL\\1.MSG", &entry).ok());  // the names are read
  node.Add({"3.MSG"});
  ASSERT_TRUE(node.Post());
  ASSERT_TRUE(node.Post());
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(node.Dir())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ((std::vector<std::string>{"1.msg", "2.msg", "3.MSG", "4.msg", "5.msg"}), names);
  EXPECT_EQ("old 3.MSG", ReadHostFile(node.Dir() + "/3.MSG"));
}

TEST(MsgWriterTest, FailedListingCountsAsEmptyYetReplacesNothing) {
  for (int n : {1, 3}) {  // the listing's opening, or a later entry
    SCOPED_TRACE(n);
    Node node;
    node.Add({"1.msg", "2.msg", "3.msg"});
    node.env.FailAt(platform::kOpList, n);
    EXPECT_EQ(0, HighestMsgNumber(node.env, "C:\\MAIL"));
    EXPECT_TRUE(node.env.injected());

    node.env.FailAt(platform::kOpList, n);
    ASSERT_TRUE(node.Post());
    EXPECT_EQ("old 1.msg", ReadHostFile(node.Dir() + "/1.msg"));
    EXPECT_EQ("old 3.msg", ReadHostFile(node.Dir() + "/3.msg"));
    EXPECT_TRUE(testing_support::HostFileExists(node.Dir() + "/4.msg"));
  }
}

// A leftover temporary file that is a hard link to another file: the
// posting makes its own file and never writes through that name.
TEST(MsgWriterTest, TemporaryNameLinkedToAnotherFileLeavesThatFileAlone) {
  Node node;
  node.Add({"1.msg"});
  testing_support::WriteHostFile(node.tmp.Path("precious.txt"), "keep me");
  std::error_code ec;
  std::filesystem::create_hard_link(node.tmp.Path("precious.txt"), node.Dir() + "/.tally-msg.tmp", ec);
  if (ec) GTEST_SKIP() << "no hard links here: " << ec.message();
  ASSERT_TRUE(node.Post());
  EXPECT_EQ("keep me", ReadHostFile(node.tmp.Path("precious.txt")));
  EXPECT_EQ("1.msg=old 1.msg\n2.msg=" + ReadHostFile(node.Dir() + "/2.msg") + "\n", DescribeHostDir(node.Dir()));
}

TEST(MsgWriterTest, FailedPostingLeavesTheBaseAsItWas) {
  const unsigned ops = platform::kOpOpen | platform::kOpWrite | platform::kOpClose;
  for (int n = 1; n < 100; ++n) {
    SCOPED_TRACE(n);
    Node node;
    node.Add({"1.msg", "2.msg"});
    const std::string before = DescribeHostDir(node.Dir());
    node.env.FailAt(ops, n);
    const bool posted = node.Post();
    if (!node.env.injected()) {  // every call of the posting has failed once
      EXPECT_TRUE(posted);
      EXPECT_TRUE(testing_support::HostFileExists(node.Dir() + "/3.msg"));
      break;
    }
    EXPECT_FALSE(posted);
    EXPECT_EQ(before, DescribeHostDir(node.Dir()));
  }
}

TEST(MsgWriterTest, SerialAdvancesOnceTheHeaderIsWritten) {
  const struct {
    unsigned ops;
    int n;
    std::uint32_t used;
  } cases[] = {
      {platform::kOpOpen, 1, 0},   // no file
      {platform::kOpWrite, 1, 0},  // the header failed
      {platform::kOpWrite, 2, 1},  // the text failed
      {platform::kOpClose, 3, 1},  // the message file's, after the two of its making
      {0, 0, 1},  // posted
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ops << " " << c.n);
    Node node;
    const std::uint32_t start = node.msg_id.serial();
    node.env.FailAt(c.ops, c.n);
    node.Post();
    EXPECT_EQ(start + c.used, node.msg_id.serial());
  }
}

TEST(MsgWriterTest, WriteStoredHeaderReportsAFailedWrite) {
  Node node;
  std::unique_ptr<platform::File> file;
  ASSERT_TRUE(node.env.Create("C:\\MAIL\\header.bin", &file).ok());
  EXPECT_TRUE(WriteStoredHeader(*file, {}).ok());
  node.env.FailAt(platform::kOpWrite, 1);
  EXPECT_FALSE(WriteStoredHeader(*file, {}).ok());
  ASSERT_TRUE(file->Close().ok());
  EXPECT_EQ(std::string(190, '\0'), ReadHostFile(node.Dir() + "/header.bin"));
}

}  // namespace
}  // namespace msgbase
