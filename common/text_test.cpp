#include "common/text.h"

#include <gtest/gtest.h>

namespace common {
namespace {

TEST(TextTest, UpStrChangesOnlyAsciiLetters) {
  std::string s = "abz AZ 09_\x82\xe0-mail";
  UpStr(s);
  EXPECT_EQ("ABZ AZ 09_\x82\xe0-MAIL", s);
}

TEST(TextTest, TrimLeadingBlanks) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"  a b ", "a b "}, {"\t a", "\t a"}, {"    ", ""}, {"", ""}, {"x", "x"}};
  for (const auto& c : cases) {
    std::string s = c.in;
    TrimLeadingBlanks(s);
    EXPECT_EQ(c.out, s) << '"' << c.in << '"';
  }
}

TEST(TextTest, KeepFirstBoundsAValue) {
  EXPECT_EQ("abc", KeepFirst("abcdef", 3));
  EXPECT_EQ("ab", KeepFirst("ab", 3));
}

TEST(TextTest, EqualsIgnoreCase) {
  EXPECT_TRUE(EqualsIgnoreCase("Tobesent.$$$", "TOBESENT.$$$"));
  EXPECT_FALSE(EqualsIgnoreCase("a", "ab"));
  EXPECT_FALSE(EqualsIgnoreCase("\xe0", "\xc0"));
}

// Every byte value, in every position of the word, changes as
// LowerAsciiChar changes it alone, whatever its neighbours are.
TEST(TextTest, LowerAsciiWordAgreesWithOneByteAtATime) {
  const unsigned char neighbours[] = {0x00, 'A', 'z', 0x80, 0xC1, 0xFF};
  for (int b = 0; b < 256; ++b) {
    for (const unsigned char n : neighbours) {
      for (int at = 0; at < 8; ++at) {
        std::uint64_t word = 0;
        std::uint64_t expected = 0;
        for (int i = 0; i < 8; ++i) {
          const auto byte = static_cast<unsigned char>(i == at ? b : n);
          word |= std::uint64_t{byte} << (8 * i);
          expected |= std::uint64_t{static_cast<unsigned char>(LowerAsciiChar(static_cast<char>(byte)))} << (8 * i);
        }
        ASSERT_EQ(expected, LowerAsciiWord(word)) << b << " " << int{n} << " " << at;
      }
    }
  }
}

}  // namespace
}  // namespace common
