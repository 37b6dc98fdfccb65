#include "msgbase/squish_format.h"

#include <gtest/gtest.h>

#include "tests/support/squish_test_base.h"

namespace msgbase {
namespace {

using squish_test::Get32;

std::string AsString(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

SquishBaseHeader SampleBase() {
  SquishBaseHeader b;
  b.HeaderLength = 0x0100;
  b.MessageCount = 0x11223344;
  b.HighestMessage = 0x55667788;
  b.SkipCount = 3;
  b.HighWater = 4;
  b.NextUid = 0x99AABBCC;
  b.BaseName = "Reports";
  b.FirstFrame = 0x101;
  b.LastFrame = 0x202;
  b.FirstFreeFrame = 0x303;
  b.LastFreeFrame = 0x404;
  b.EndOfData = 0x505;
  b.MaxMessages = 0x606;
  b.KeepDays = 0x0707;
  b.FrameHeaderSize = 0x001C;
  return b;
}

TEST(SquishBaseHeaderTest, FieldsAtTheirOffsets) {
  const std::string bytes = AsString(EncodeBaseHeader(SampleBase()));
  ASSERT_EQ(256u, bytes.size());
  EXPECT_EQ(std::string("\x00\x01\x00\x00", 4), bytes.substr(0, 4));  // HeaderLength, reserved
  const struct {
    std::size_t at;
    std::uint32_t value;
  } fields[] = {{4, 0x11223344}, {8, 0x55667788}, {12, 3},      {16, 4},      {20, 0x99AABBCC},
                {104, 0x101},    {108, 0x202},    {112, 0x303}, {116, 0x404}, {120, 0x505},
                {124, 0x606},    {128, 0x001C0707}};
  for (const auto& f : fields) EXPECT_EQ(f.value, Get32(bytes, f.at)) << f.at;
  EXPECT_EQ(std::string("Reports") + std::string(73, '\0'), bytes.substr(24, 80));
  EXPECT_EQ(std::string(124, '\0'), bytes.substr(132));
}

TEST(SquishBaseHeaderTest, RoundTripAndShortInput) {
  SquishBaseHeader in = SampleBase();
  in.BaseName = std::string(80, 'n');  // fills the field: no NUL
  const std::vector<std::uint8_t> bytes = EncodeBaseHeader(in);
  SquishBaseHeader out;
  ASSERT_TRUE(DecodeBaseHeader(bytes, &out));
  EXPECT_EQ(in.BaseName, out.BaseName);
  EXPECT_EQ(bytes, EncodeBaseHeader(out));
  EXPECT_FALSE(DecodeBaseHeader(std::span<const std::uint8_t>(bytes).first(255), &out));
}

TEST(SquishBaseHeaderTest, BaseNameEndsAtItsFirstNul) {
  std::vector<std::uint8_t> bytes = EncodeBaseHeader(SampleBase());
  bytes[24 + 3] = 0;  // "Rep", NUL, "orts"
  SquishBaseHeader out;
  ASSERT_TRUE(DecodeBaseHeader(bytes, &out));
  EXPECT_EQ("Rep", out.BaseName);
}

TEST(SquishFrameHeaderTest, BytesRoundTripAndEveryTruncation) {
  SquishFrameHeader in;
  in.NextFrame = 0x01020304;
  in.PrevFrame = 0x05060708;
  in.FrameLength = 1000;
  in.MessageLength = 999;
  in.ControlLength = 33;
  in.FrameType = kFrameTypeFree;
  in.FrameReserved = 0xBEEF;
  const std::vector<std::uint8_t> bytes = EncodeFrameHeader(in);
  const std::vector<std::uint8_t> expected = {0x53, 0x44, 0xAE, 0xAF, 4, 3,    2, 1, 8,    7,    6, 5, 0xE8, 3,
                                              0,    0,    0xE7, 3,    0, 0,    33, 0, 0,   0,    1, 0, 0xEF, 0xBE};
  EXPECT_EQ(expected, bytes);
  SquishFrameHeader out;
  ASSERT_TRUE(DecodeFrameHeader(bytes, &out));
  EXPECT_EQ(bytes, EncodeFrameHeader(out));
  for (std::size_t len = 0; len < bytes.size(); ++len) {
    EXPECT_FALSE(DecodeFrameHeader(std::span<const std::uint8_t>(bytes).first(len), &out)) << len;
  }
}

TEST(SquishIndexRecordTest, Bytes) {
  const std::vector<std::uint8_t> expected = {0, 1, 0, 0, 57, 0, 0, 0, 0x2C, 0x68, 0, 0};
  EXPECT_EQ(expected, EncodeIndexRecord({256, 57, 26668}));
}

TEST(IndexHashTest, KnownValues) {
  const struct {
    std::string name;
    std::uint32_t hash;
  } cases[] = {
      {"All", 26668},  // 682C hex
      {"all", 26668},
      {"ALL", 26668},
      {"", 0},
      {std::string("All\0Bob", 7), 26668},  // ends at the first NUL
      {"OutBound Tallykeeper", 16500674},
      {"Sergey Ivanovich Petrov-Vodkin", 115343358},  // long enough to fold the top bits
      {"\xC0\x80\xFF zz", 210769946},                // bytes above 127 count unsigned
      {"@", 0x40},                                   // the neighbours of A and Z keep their case
      {"[", 0x5B},
  };
  for (const auto& c : cases) EXPECT_EQ(c.hash, IndexHash(c.name)) << c.name;
}

}  // namespace
}  // namespace msgbase
