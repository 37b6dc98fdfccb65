#include "common/civil_date.h"

#include <gtest/gtest.h>

namespace common {
namespace {

// Dates on both sides of the epoch, leap days and century rules, and
// every day of four centuries there and back.
TEST(CivilDateTest, DaysAndDatesAgree) {
  const struct {
    std::int64_t year;
    int month, day;
    std::int64_t days;
  } cases[] = {
      {1970, 1, 1, 0},    {1969, 12, 31, -1}, {2000, 2, 29, 11016}, {2000, 3, 1, 11017},
      {1900, 3, 1, -25508}, {2026, 12, 17, 20804}, {1601, 1, 1, -134774},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.days, DaysFromCivil(c.year, c.month, c.day)) << c.year << "-" << c.month << "-" << c.day;
    const CivilDate d = CivilFromDays(c.days);
    EXPECT_EQ(c.year, d.year) << c.days;
    EXPECT_EQ(c.month, d.month) << c.days;
    EXPECT_EQ(c.day, d.day) << c.days;
  }
  for (std::int64_t days = -146097; days <= 146097; ++days) {
    const CivilDate d = CivilFromDays(days);
    ASSERT_EQ(days, DaysFromCivil(d.year, d.month, d.day)) << days;
  }
}

// Seconds before the epoch round down to the day before, never toward zero.
TEST(CivilDateTest, SecondsSplitIntoDayAndSecond) {
  const struct {
    std::int64_t seconds, days;
    int second;
  } cases[] = {
      {0, 0, 0},         {86399, 0, 86399}, {86400, 1, 0},         {-1, -1, 86399},
      {-86400, -1, 0},   {-86401, -2, 86399}, {1797552000 + 3661, 20805, 3661},
  };
  for (const auto& c : cases) {
    const DaySecond split = SplitDaySeconds(c.seconds);
    EXPECT_EQ(c.days, split.days) << c.seconds;
    EXPECT_EQ(c.second, split.second) << c.seconds;
  }
}

}  // namespace
}  // namespace common
