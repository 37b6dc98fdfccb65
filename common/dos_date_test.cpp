#include "common/dos_date.h"

#include <gtest/gtest.h>

namespace common {
namespace {

TEST(DosDateTest, PacksAndUnpacks) {
  const struct {
    int year, month, day;
    std::uint16_t packed;
  } cases[] = {
      {1980, 1, 1, 0x0021},
      {1997, 10, 3, (17 << 9) | (10 << 5) | 3},
      {2026, 12, 16, (46 << 9) | (12 << 5) | 16},
      {2107, 12, 31, 0xFF9F},
  };
  for (const auto& c : cases) {
    const DosDate date = DosDate::Pack(c.year, c.month, c.day);
    EXPECT_EQ(c.packed, date.packed()) << c.year;
    const DosDate back = DosDate::FromPacked(c.packed);
    EXPECT_EQ(c.year, back.year());
    EXPECT_EQ(c.month, back.month());
    EXPECT_EQ(c.day, back.day());
  }
}

// A time stamp outside the years the form holds takes its nearest end;
// a plain pack wraps the year round instead.
TEST(DosDateTest, ClampedKeepsTheEnds) {
  const struct {
    int year, month, day;
    DosDate clamped;
  } cases[] = {
      {1979, 12, 31, DosDate::Pack(1980, 1, 1)},
      {1970, 6, 15, DosDate::Pack(1980, 1, 1)},
      {1980, 1, 1, DosDate::Pack(1980, 1, 1)},
      {2107, 12, 31, DosDate::Pack(2107, 12, 31)},
      {2108, 1, 1, DosDate::Pack(2107, 12, 31)},
      {2026, 3, 9, DosDate::Pack(2026, 3, 9)},
  };
  for (const auto& c : cases) EXPECT_EQ(c.clamped, DosDate::Clamped(c.year, c.month, c.day)) << c.year;
  EXPECT_EQ(DosDate::Pack(1980, 1, 1), DosDate::Pack(2108, 1, 1));
  EXPECT_LT(DosDate::Pack(2025, 12, 31), DosDate::Pack(2026, 1, 1));
}

}  // namespace
}  // namespace common
