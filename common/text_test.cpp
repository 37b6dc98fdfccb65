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

}  // namespace
}  // namespace common
