#include "common/endian.h"

#include <gtest/gtest.h>

namespace common {
namespace {

TEST(EndianTest, EncodesLeastSignificantByteFirst) {
  std::vector<std::uint8_t> out;
  ByteWriter w(&out);
  w.U16(0x0180);
  w.U32(0xAFAE4453);
  w.FixedString("All", 5);
  EXPECT_EQ(std::vector<std::uint8_t>({0x80, 0x01, 0x53, 0x44, 0xAE, 0xAF, 'A', 'l', 'l', 0, 0}), out);
}

TEST(EndianTest, RoundTrip) {
  std::vector<std::uint8_t> out;
  ByteWriter w(&out);
  w.U16(65535);
  w.U32(0x12345678);
  w.FixedString("exactly8", 8);
  w.FixedString("ab", 4);
  ByteReader r(out);
  EXPECT_EQ(65535, r.U16());
  EXPECT_EQ(0x12345678u, r.U32());
  EXPECT_EQ("exactly8", r.FixedString(8));  // no NUL: the whole field
  EXPECT_EQ("ab", r.FixedString(4));
  EXPECT_TRUE(r.ok());
}

TEST(EndianTest, ShortBufferFailsAtEveryLength) {
  const std::vector<std::uint8_t> data = {1, 2, 3, 4, 5, 6};
  for (std::size_t len = 0; len < data.size(); ++len) {
    ByteReader r(std::span<const std::uint8_t>(data).first(len));
    r.U16();
    r.U32();
    EXPECT_FALSE(r.ok()) << len;
  }
  ByteReader r(data);
  r.U16();
  r.U32();
  EXPECT_TRUE(r.ok());
}

}  // namespace
}  // namespace common
