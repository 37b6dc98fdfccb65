#include "msgbase/squish_message.h"

#include <gtest/gtest.h>

#include "msgbase/squish_format.h"
#include "platform/test_env.h"
#include "tests/support/msg_fixture.h"
#include "tests/support/temp_dir.h"

namespace msgbase {
namespace {

using testing_support::Le16Bytes;

class SquishMessageTest : public ::testing::Test {
 protected:
  SquishMessageTest() : env_(dir_.path()) {
    PreparePostingHeader(1, BaseKind::kSquish, fido::FidoAddress{2, 5020, 1234, 5}, &header_);
    // The clock of TestEnv: 5 October 1997, 09:05:03.00.
    msg_id_.InitMsgId("2:5020/1234.5", env_.Now());
  }

  std::string Build(const MessageBody& body, SquishMessage* m) {
    const std::uint32_t total = BuildSquishMessage(env_, header_, body, msg_id_, m);
    EXPECT_EQ(m->bytes.size(), total);
    return std::string(m->bytes.begin(), m->bytes.end());
  }

  testing_support::ScopedTempDir dir_;
  platform::TestEnv env_;
  fido::MsgHeader header_;
  MsgId msg_id_;
};


TEST_F(SquishMessageTest, WholeMessageByteForByte) {
  const MessageBody lines{{"Summary", "", "--- tally", " * Origin: Test (2:5020/1234.5)"}};
  SquishMessage m;
  const std::string bytes = Build(lines, &m);

  std::string expected;
  expected += std::string("\x00\x01\x00\x00", 4);  // MsgAttr: Local
  expected += "OutBound Tallykeeper" + std::string(16, '\0');
  expected += "All" + std::string(33, '\0');
  expected += "OutBound tally #1" + std::string(55, '\0');
  expected += Le16Bytes(2) + Le16Bytes(5020) + Le16Bytes(1234) + Le16Bytes(5);  // MsgOrig
  expected += Le16Bytes(2) + Le16Bytes(5020) + Le16Bytes(1234) + Le16Bytes(5);  // MsgDest
  expected += Le16Bytes(17 * 512 + 10 * 32 + 5) + Le16Bytes(9 * 2048 + 5 * 32 + 1);  // DateWritten
  expected += std::string(4 + 2 + 4 + 36 + 4, '\0');  // DateArrived .. MsgUid
  expected += std::string("05 Oct 97  09:05:03") + '\0';
  ASSERT_EQ(238u, expected.size());
  expected += std::string("\x01MSGID: 2:5020/1234.5 6d1cd4ec") + '\0';
  expected += "Summary\r\r--- tally\r * Origin: Test (2:5020/1234.5)\r";
  EXPECT_EQ(expected, bytes);
  EXPECT_EQ(31u, m.ControlLength);
  EXPECT_EQ(26668u, m.NameHash);
  EXPECT_EQ(0x6d1cd4edu, msg_id_.serial());  // one serial used
}

TEST_F(SquishMessageTest, LengthsOfTextAndControlInformation) {
  const MessageBody lines{{"0123456789", "", "abcde"}};
  SquishMessage m;
  const std::string bytes = Build(lines, &m);
  EXPECT_EQ(238u + m.ControlLength + 18u, bytes.size());
  EXPECT_EQ("0123456789\r\rabcde\r", bytes.substr(238 + m.ControlLength));

  // A long address makes a MSGID line of more than 80 characters; it is
  // kept whole.
  const std::string address(70, '7');
  msg_id_.InitMsgId(address, env_.Now());
  Build(lines, &m);
  EXPECT_EQ(8u + 70u + 1u + 8u + 1u, m.ControlLength);
  EXPECT_EQ(std::string("\x01MSGID: ") + address + " 6d1cd4ec" + '\0',
            std::string(m.bytes.begin() + 238, m.bytes.begin() + 238 + m.ControlLength));
}

TEST_F(SquishMessageTest, CharacterSetKludgeFollowsTheMsgIdOnlyWhenAsked) {
  const MessageBody lines{{"Text", "", ""}};
  const struct {
    int code_page;
    std::string control;
  } cases[] = {
      {0, std::string("\x01MSGID: 2:5020/1234.5 6d1cd4ec") + '\0'},
      {437, std::string("\x01MSGID: 2:5020/1234.5 6d1cd4ec\x01" "CHRS: CP437 2") + '\0'},
      {866, std::string("\x01MSGID: 2:5020/1234.5 6d1cd4ec\x01" "CHRS: CP866 2") + '\0'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code_page);
    MsgId id = msg_id_;
    SquishMessage m;
    BuildSquishMessage(env_, header_, lines, id, &m, c.code_page);
    EXPECT_EQ(c.control.size(), m.ControlLength);
    EXPECT_EQ(c.control, std::string(m.bytes.begin() + 238, m.bytes.begin() + 238 + m.ControlLength));
    EXPECT_EQ("Text\r\r\r", std::string(m.bytes.begin() + 238 + m.ControlLength, m.bytes.end()));
  }
}

TEST_F(SquishMessageTest, FullWidthFieldsHaveNoNul) {
  header_.FromName = std::string(36, 'F');
  header_.ToName = std::string(35, 'T') + "X";
  header_.Subject = std::string(72, 'S');
  const MessageBody lines;
  SquishMessage m;
  const std::string bytes = Build(lines, &m);
  EXPECT_EQ(std::string(36, 'F') + std::string(35, 'T') + "X" + std::string(72, 'S'), bytes.substr(4, 144));
  EXPECT_EQ(IndexHash(header_.ToName), m.NameHash);
  EXPECT_EQ(Le16Bytes(2), bytes.substr(148, 2));  // MsgOrig follows directly
}

}  // namespace
}  // namespace msgbase
