#include "common/number.h"

#include <gtest/gtest.h>

namespace common {
namespace {

TEST(ParseNumberTest, Accepts) {
  const struct {
    const char* text;
    std::int64_t value;
  } cases[] = {
      {"0", 0},          {"7", 7},        {"  42", 42},       {"+5", 5},
      {"-5", -5},        {"007", 7},      {"$1F", 31},        {"$ff", 255},
      {"-$10", -16},     {" +$139C", 5020}, {"65535", 65535}, {"4294967295", 4294967295LL},
  };
  for (const auto& c : cases) {
    std::int64_t v = -1;
    EXPECT_TRUE(ParseNumber(c.text, &v)) << c.text;
    EXPECT_EQ(c.value, v) << c.text;
  }
}

TEST(ParseNumberTest, Rejects) {
  const char* cases[] = {"", " ", "+", "-", "$", "1 ", "1a", "a1", "$g", "1.5",
                         "1 2", "\t1", "4294967296", "99999999999999999999"};
  for (const char* c : cases) {
    std::int64_t v = -1;
    EXPECT_FALSE(ParseNumber(c, &v)) << '"' << c << '"';
    EXPECT_EQ(0, v) << c;
  }
}

TEST(ParseWordTest, KeepsTo16Bits) {
  const struct {
    const char* text;
    bool ok;
    std::uint16_t value;
  } cases[] = {
      {"65535", true, 65535}, {"65536", false, 0}, {"-1", false, 0}, {"-0", true, 0},
      {"$FFFF", true, 65535}, {"x", false, 0},
  };
  for (const auto& c : cases) {
    std::uint16_t v = 1;
    EXPECT_EQ(c.ok, ParseWord(c.text, &v)) << c.text;
    EXPECT_EQ(c.value, v) << c.text;
  }
}

}  // namespace
}  // namespace common
