#include "msgbase/packet_writer.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "common/endian.h"
#include "msgbase/packet_reader.h"
#include "platform/test_env.h"
#include "tests/support/temp_dir.h"

namespace msgbase {
namespace {

using testing_support::DescribeHostDir;
using testing_support::ReadHostFile;

class PacketWriterTest : public ::testing::Test {
 protected:
  PacketWriterTest() : env_(dir_.path()) {
    env_.SetNow({2026, 12, 17, 4, 9, 30, 15, 50});
    testing_support::MakeHostDir(dir_.Path("in"));
    message_.header.FromName = "OutBound Tallykeeper";
    message_.header.ToName = "All";
    message_.header.Subject = "OutBound tally #1";
    message_.header.OrigAddr = {2, 5020, 1234, 0};
    message_.header.DestAddr = {2, 5020, 1234, 0};
    message_.header.Attribute = fido::kAttrLocal;
    message_.body.lines = {"Summary of the outbound", "2:5020/1  12K"};
    msg_id_.InitMsgId("2:5020/1234", env_.Now());
    options_.area = "LOCAL.STAT";
  }

  std::string MsgIdLine() const {
    MsgId id = msg_id_;
    return id.NextMsgIdLine();
  }

  ReadPacket Build(const PacketMessage& m, const PacketOptions& options) {
    MsgId id = msg_id_;
    const std::vector<std::uint8_t> bytes =
        BuildPacket(m.header.OrigAddr, m.header.DestAddr, env_.Now(), std::span(&m, 1), id, options);
    return ParsePacket(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }

  testing_support::ScopedTempDir dir_;
  platform::TestEnv env_;
  PacketMessage message_;
  MsgId msg_id_;
  PacketOptions options_;
};

TEST_F(PacketWriterTest, HeaderIsTypeTwoPlusFromTheNodeToItself) {
  MsgId id = msg_id_;
  options_.password = "Secret";
  const std::vector<std::uint8_t> b =
      BuildPacket(message_.header.OrigAddr, message_.header.DestAddr, env_.Now(), std::span(&message_, 1), id, options_);
  const struct {
    std::size_t offset;
    std::uint16_t value;
  } words[] = {{0, 1234}, {2, 1234}, {4, 2026}, {6, 11}, {8, 17}, {10, 9}, {12, 30}, {14, 15},
               {18, 2},   {20, 5020}, {22, 5020}, {34, 2}, {36, 2}, {38, 0}, {40, 0x0100}, {44, 0x0001},
               {46, 2},   {48, 2},   {50, 0},    {52, 0}};
  for (const auto& w : words) {
    SCOPED_TRACE(w.offset);
    EXPECT_EQ(w.value, common::DecodeFixed16(b.data() + w.offset));
  }
  EXPECT_EQ("Secret", std::string(reinterpret_cast<const char*>(b.data() + 26), 6));
  EXPECT_EQ(0, b[32]);
  // The packed message starts right after the 58 header bytes, the packet
  // ends with a zero word.
  EXPECT_EQ(2, common::DecodeFixed16(b.data() + 58));
  EXPECT_EQ(0, common::DecodeFixed16(b.data() + b.size() - 2));
  EXPECT_EQ(0, b[b.size() - 3]);
}

TEST_F(PacketWriterTest, MessagesCarryTheirAreaKludgesTextAndClosingLines) {
  const std::string msgid = MsgIdLine();
  const struct {
    const char* name;
    fido::FidoAddress from, to;
    PacketOptions options;
    std::string text;
    fido::FidoAddress header_from;
    std::string password;
  } cases[] = {
      {"echomail",
       {2, 5020, 1234, 0},
       {2, 5020, 1234, 0},
       {"LOCAL.STAT", "", 437, "", ""},
       "AREA:LOCAL.STAT\r" + msgid + "\r\x01" "CHRS: CP437 2\rSummary of the outbound\r2:5020/1  12K\r",
       {2, 5020, 1234, 0},
       ""},
      {"echomail with tearline and origin, CP866, long password",
       {2, 5020, 1234, 0},
       {2, 5020, 1234, 0},
       {"LOCAL.STAT", "LongPassword", 866, "tally", "My node"},
       "AREA:LOCAL.STAT\r" + msgid + "\r\x01" "CHRS: CP866 2\rSummary of the outbound\r2:5020/1  12K\r--- tally\r"
       " * Origin: My node (2:5020/1234)\r",
       {2, 5020, 1234, 0},
       "LongPass"},
      {"from a point: net FFFF hex and the real net in AuxNet",
       {2, 5020, 1234, 5},
       {2, 5020, 1234, 5},
       {"LOCAL.STAT", "", 0, "", ""},
       "AREA:LOCAL.STAT\r" + msgid + "\rSummary of the outbound\r2:5020/1  12K\r",
       {2, 5020, 1234, 5},
       ""},
      {"NetMail between points",
       {2, 5020, 1234, 5},
       {1, 2, 3, 4},
       {"", "", 437, "", ""},
       "\x01INTL 1:2/3 2:5020/1234\r\x01TOPT 4\r\x01" "FMPT 5\r" + msgid +
           "\r\x01" "CHRS: CP437 2\rSummary of the outbound\r2:5020/1  12K\r",
       {2, 5020, 1234, 5},
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PacketMessage m = message_;
    m.header.OrigAddr = c.from;
    m.header.DestAddr = c.to;
    const ReadPacket p = Build(m, c.options);
    ASSERT_EQ("", p.error);
    EXPECT_TRUE(p.type2plus);
    EXPECT_EQ(c.header_from, p.orig);
    EXPECT_EQ(c.to, p.dest);
    EXPECT_EQ(c.password, p.password);
    ASSERT_EQ(1u, p.messages.size());
    const ReadPacketMessage& r = p.messages[0];
    EXPECT_EQ(c.text, r.text);
    EXPECT_EQ("17 Dec 26  09:30:15", r.date);
    EXPECT_EQ("All", r.to);
    EXPECT_EQ("OutBound Tallykeeper", r.from);
    EXPECT_EQ("OutBound tally #1", r.subject);
    EXPECT_EQ(fido::kAttrLocal, r.attribute);
    EXPECT_EQ((fido::FidoAddress{0, c.from.Net, c.from.Node, 0}), r.orig);
    EXPECT_EQ((fido::FidoAddress{0, c.to.Net, c.to.Node, 0}), r.dest);
  }
}

TEST_F(PacketWriterTest, PacketsGetFreshNamesAndLeaveNothingElse) {
  std::string first, second;
  MsgId id = msg_id_;
  ASSERT_TRUE(WritePacket(env_, "in", std::span(&message_, 1), id, options_, &first).ok());
  ASSERT_TRUE(WritePacket(env_, "in\\", std::span(&message_, 1), id, options_, &second).ok());
  EXPECT_NE(first, second);
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir_.Path("in"))) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ((std::vector<std::string>{first, second}), names);
  for (const std::string& name : names) {
    EXPECT_TRUE(name.ends_with(".pkt")) << name;
    EXPECT_EQ(12u, name.size());
    const ReadPacket p = ParsePacket(ReadHostFile(dir_.Path("in/" + name)));
    EXPECT_EQ("", p.error);
    EXPECT_EQ(1u, p.messages.size());
  }
  // Two messages (as parts of one report) travel in one packet.
  const std::vector<PacketMessage> two = {message_, message_};
  std::string name;
  ASSERT_TRUE(WritePacket(env_, "in", two, id, options_, &name).ok());
  EXPECT_EQ(2u, ParsePacket(ReadHostFile(dir_.Path("in/" + name))).messages.size());
}

TEST_F(PacketWriterTest, AFailedOrKilledWriteLeavesNoPacket) {
  constexpr unsigned kChanges =
      platform::kOpWrite | platform::kOpTruncate | platform::kOpRemove | platform::kOpRename | platform::kOpOpen;
  for (const bool crash : {false, true}) {
    for (int n = 1;; ++n) {
      SCOPED_TRACE((crash ? "killed after change " : "failing call ") + std::to_string(n));
      testing_support::ScopedTempDir dir;
      testing_support::MakeHostDir(dir.Path("in"));
      platform::TestEnv env(dir.path());
      env.SetNow(env_.Now());
      if (crash) {
        env.CrashAfter(kChanges, n);
      } else {
        env.FailAt(platform::kOpAll, n);
      }
      MsgId id = msg_id_;
      const platform::Status s = WritePacket(env, "in", std::span(&message_, 1), id, options_);
      if (!(crash ? env.crashed() : env.injected())) {
        ASSERT_TRUE(s.ok()) << s.message;
        break;
      }
      // Only making the temporary file comes before the hold.
      EXPECT_LE(env.unheld_changes(), 1);
      EXPECT_EQ(0, env.hold_depth());
      std::string packets;
      for (const auto& e : std::filesystem::directory_iterator(dir.Path("in"))) {
        const std::string name = e.path().filename().string();
        if (name.ends_with(".pkt")) packets += name;
      }
      if (s.ok()) continue;
      // A killed run may have put the whole packet in place; never a part.
      if (!packets.empty()) {
        EXPECT_TRUE(crash);
        EXPECT_EQ("", ParsePacket(ReadHostFile(dir.Path("in/" + packets))).error);
      } else if (!crash) {
        EXPECT_EQ("", DescribeHostDir(dir.Path("in"))) << s.message;
      }
    }
  }
}

}  // namespace
}  // namespace msgbase
