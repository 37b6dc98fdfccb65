#include "msgbase/jam_format.h"

#include <gtest/gtest.h>

#include "common/endian.h"
#include "msgbase/jam_message.h"

namespace msgbase {
namespace {

TEST(JamFormatTest, CrcIsTheUninvertedCrc32OfTheLowerCaseText) {
  const struct {
    const char* text;
    std::uint32_t crc;
  } cases[] = {
      {"", 0xFFFFFFFFu},
      {"123456789", 0x340BC6D9u},  // the CRC-32 check value CBF43926, not inverted
      {"All", 0xC4E78E22u},
      {"aLL", 0xC4E78E22u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.crc, JamCrc(c.text));
  }
  // Bytes past ASCII are taken as they are, not folded.
  EXPECT_NE(JamCrc("\x8e"), JamCrc("\xae"));
}

TEST(JamFormatTest, MessageHeaderFieldsSitAtTheirOffsetsAndReadBack) {
  JamMessageHeader h;
  h.MsgIdCrc = 0x11111111;
  h.DateWritten = 0x22222222;
  h.MsgNum = 0x33333333;
  h.Attribute = kJamLocal | kJamTypeEcho;
  h.TxtOffset = 0x44444444;
  h.TxtLen = 0x55555555;
  h.subfields = {{kJamOAddress, "2:5020/1"}, {kJamFtsKludge, std::string("\x80\x81", 2)}, {kJamSubject, ""}};
  const std::vector<std::uint8_t> bytes = EncodeJamMessageHeader(h);
  ASSERT_EQ(kJamMessageHeaderSize + 3 * 8 + 8 + 2, bytes.size());
  const struct {
    std::size_t offset;
    std::uint32_t value;
  } fields[] = {{0, 0x004D414A}, {8, 34}, {16, 0x11111111}, {20, kJamNone}, {36, 0x22222222},
                {48, 0x33333333}, {52, 0x01000001}, {60, 0x44444444}, {64, 0x55555555}, {68, kJamNone},
                {76, 0}, {80, 8}, {92, 2000}, {96, 2}};
  for (const auto& f : fields) {
    SCOPED_TRACE(f.offset);
    EXPECT_EQ(f.value, common::DecodeFixed32(bytes.data() + f.offset));
  }
  EXPECT_EQ(1, common::DecodeFixed16(bytes.data() + 4));  // Revision

  JamMessageHeader back;
  std::size_t size = 0;
  ASSERT_TRUE(DecodeJamMessageHeader(bytes, &back, &size));
  EXPECT_EQ(bytes.size(), size);
  EXPECT_EQ(h.subfields, back.subfields);
  EXPECT_EQ(h.MsgNum, back.MsgNum);
  EXPECT_EQ(h.TxtLen, back.TxtLen);
}

TEST(JamFormatTest, HeadersThatDoNotAddUpAreRefused) {
  JamMessageHeader h;
  h.subfields = {{kJamSenderName, "Sysop"}};
  const std::vector<std::uint8_t> good = EncodeJamMessageHeader(h);
  const struct {
    const char* name;
    std::size_t at;
    std::uint32_t value;
    std::size_t keep;
  } cases[] = {
      {"signature", 0, 0x004D414B, good.size()},
      {"bytes end inside the subfields", 8, 13, good.size() - 1},
      {"subfield longer than SubfieldLen", 80, 6, good.size()},
      {"SubfieldLen cuts a subfield header", 8, 4, good.size()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> bytes = good;
    common::EncodeFixed32(bytes.data() + c.at, c.value);
    bytes.resize(c.keep);
    JamMessageHeader back;
    std::size_t size = 0;
    EXPECT_FALSE(DecodeJamMessageHeader(bytes, &back, &size));
  }
}

TEST(JamFormatTest, BaseHeaderAndDates) {
  JamBaseHeader base;
  base.DateCreated = 7;
  base.ActiveMsgs = 3;
  const std::vector<std::uint8_t> bytes = EncodeJamBaseHeader(base);
  ASSERT_EQ(kJamBaseHeaderSize, bytes.size());
  EXPECT_EQ(kJamNone, common::DecodeFixed32(bytes.data() + 16));
  EXPECT_EQ(1u, common::DecodeFixed32(bytes.data() + 20));
  JamBaseHeader back;
  ASSERT_TRUE(DecodeJamBaseHeader(bytes, &back));
  EXPECT_EQ(3u, back.ActiveMsgs);
  EXPECT_FALSE(DecodeJamBaseHeader(std::span(bytes).first(1023), &back));

  EXPECT_EQ(0u, JamSeconds({1970, 1, 1, 4, 0, 0, 0, 0}));
  EXPECT_EQ(1798761599u, JamSeconds({2026, 12, 31, 4, 23, 59, 59, 0}));
  EXPECT_EQ(951782400u, JamSeconds({2000, 2, 29, 2, 0, 0, 0, 0}));
  EXPECT_EQ("2:5020/1234.5", JamAddressText({2, 5020, 1234, 5}));
  EXPECT_EQ("1:2/3", JamAddressText({1, 2, 3, 0}));
}

}  // namespace
}  // namespace msgbase
