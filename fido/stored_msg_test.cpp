#include "fido/stored_msg.h"

#include <gtest/gtest.h>

namespace fido {
namespace {

// A header whose fields all differ from their defaults and each other.
StoredMsgHeader SampleHeader() {
  StoredMsgHeader h;
  h.FromUserName = std::string(36, 'F');  // full width: no NUL
  h.ToUserName = "All";
  h.Subject = "OutBound tally #1";
  h.DateTime = "05 Mar 98  07:04:09";
  h.DestNode = 56;
  h.OrigNode = 0x1234;
  h.OrigNet = 234;
  h.DestNet = 0xBEEF;
  h.Reserved1 = 0x38842465;
  h.Attribute = 0x0180;
  return h;
}

TEST(StoredMsgTest, KnownBytesAndRoundTrip) {
  const StoredMsgHeader h = SampleHeader();
  const auto bytes = EncodeStoredHeader(h);
  EXPECT_EQ('F', bytes[35]);
  EXPECT_EQ('A', bytes[36]);
  EXPECT_EQ(0, bytes[39]);
  EXPECT_EQ(0, bytes[163]);
  EXPECT_EQ(56, bytes[166]);
  EXPECT_EQ(0x34, bytes[168]);
  EXPECT_EQ(0x12, bytes[169]);
  EXPECT_EQ(0xEF, bytes[174]);
  EXPECT_EQ(0xBE, bytes[175]);
  EXPECT_EQ(0x65, bytes[176]);
  EXPECT_EQ(0x24, bytes[177]);
  EXPECT_EQ(0x84, bytes[178]);
  EXPECT_EQ(0x38, bytes[179]);
  EXPECT_EQ(0x80, bytes[186]);
  EXPECT_EQ(0x01, bytes[187]);

  StoredMsgHeader back;
  ASSERT_TRUE(DecodeStoredHeader(bytes, &back));
  EXPECT_EQ(h.FromUserName, back.FromUserName);
  EXPECT_EQ(h.ToUserName, back.ToUserName);
  EXPECT_EQ(h.Subject, back.Subject);
  EXPECT_EQ(h.DateTime, back.DateTime);
  EXPECT_EQ(h.DestNet, back.DestNet);
  EXPECT_EQ(h.Reserved1, back.Reserved1);
  EXPECT_EQ(h.Attribute, back.Attribute);
  EXPECT_FALSE(DecodeStoredHeader(std::span(bytes).first(189), &back));
}

TEST(StoredMsgTest, TextFieldEndsAtFirstNul) {
  auto bytes = EncodeStoredHeader({});
  const char subject[] = "Poll\0junk";
  std::copy(subject, subject + sizeof subject, bytes.begin() + kSubjectOffset);
  StoredMsgHeader h;
  ASSERT_TRUE(DecodeStoredHeader(bytes, &h));
  EXPECT_EQ("Poll", h.Subject);
}

// The fields a MsgHeader holds come out as DecodeStoredHeader reads them,
// over whatever the MsgHeader held before.
TEST(StoredMsgTest, MsgHeaderFieldsAsTheStoredHeaderGivesThem) {
  const StoredMsgHeader h = SampleHeader();
  auto bytes = EncodeStoredHeader(h);
  const char subject[] = "Poll\0junk";
  std::copy(subject, subject + sizeof subject, bytes.begin() + kSubjectOffset);

  MsgHeader m;
  m.ToName = std::string(36, 'x');
  m.Subject = std::string(72, 'y');
  m.DestAddr = {2, 1, 1, 1};
  m.OrigAddr = {2, 1, 1, 1};
  m.Size = 99;
  m.Date = 7;
  ASSERT_TRUE(DecodeMsgHeaderFields(bytes, &m));
  EXPECT_EQ(h.FromUserName, m.FromName);
  EXPECT_EQ("All", m.ToName);
  EXPECT_EQ("Poll", m.Subject);
  EXPECT_EQ((FidoAddress{0, 0xBEEF, 56, 0}), m.DestAddr);
  EXPECT_EQ((FidoAddress{0, 234, 0x1234, 0}), m.OrigAddr);
  EXPECT_EQ(0x0180, m.Attribute);
  EXPECT_EQ(99u, m.Size);
  EXPECT_EQ(7, m.Date);
  EXPECT_FALSE(DecodeMsgHeaderFields(std::span(bytes).first(189), &m));
}

}  // namespace
}  // namespace fido
