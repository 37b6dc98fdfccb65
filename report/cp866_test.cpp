#include "report/cp866.h"

#include <gtest/gtest.h>

#include "report/cp437.h"

namespace report {
namespace {

TEST(Cp866Test, CyrillicLettersAndSigns) {
  EXPECT_EQ("\xD0\x90", Cp866ToUtf8("\x80"));      // А
  EXPECT_EQ("\xD0\xAF", Cp866ToUtf8("\x9F"));      // Я
  EXPECT_EQ("\xD0\xB0", Cp866ToUtf8("\xA0"));      // а
  EXPECT_EQ("\xD1\x80", Cp866ToUtf8("\xE0"));      // р
  EXPECT_EQ("\xD1\x8F", Cp866ToUtf8("\xEF"));      // я
  EXPECT_EQ("\xD0\x81", Cp866ToUtf8("\xF0"));      // Ё
  EXPECT_EQ("\xE2\x84\x96", Cp866ToUtf8("\xFC"));  // №
  EXPECT_EQ("\xC2\xA0", Cp866ToUtf8("\xFF"));      // no-break space
  EXPECT_EQ("Tally", Cp866ToUtf8("Tally"));
}

// The frame characters have the same codes in both code pages.
TEST(Cp866Test, BoxDrawingAsInCodePage437) {
  for (int b = 0xB0; b <= 0xDF; ++b) {
    const std::string byte(1, static_cast<char>(b));
    EXPECT_EQ(Cp437ToUtf8(byte), Cp866ToUtf8(byte)) << b;
  }
}

TEST(Cp866Test, CodePageKey) {
  CodePage cp = CodePage::k437;
  EXPECT_TRUE(ParseCodePage("866", &cp));
  EXPECT_EQ(CodePage::k866, cp);
  EXPECT_TRUE(ParseCodePage("437", &cp));
  EXPECT_EQ(CodePage::k437, cp);
  for (const char* bad : {"", "850", "cp866", "0866", "1251"}) EXPECT_FALSE(ParseCodePage(bad, &cp)) << bad;
  EXPECT_EQ("\xE2\x95\x94", ToUtf8("\xC9", CodePage::k866));
  EXPECT_EQ("\xD0\xA9", ToUtf8("\x99", CodePage::k866));
  EXPECT_EQ("\xC3\x96", ToUtf8("\x99", CodePage::k437));
}

}  // namespace
}  // namespace report
