// Calendar arithmetic on the proleptic Gregorian calendar: a date and its
// number of days since 1 January 1970, both ways, for any year.
#ifndef TALLY_COMMON_CIVIL_DATE_H_
#define TALLY_COMMON_CIVIL_DATE_H_

#include <cstdint>

namespace common {

struct CivilDate {
  std::int64_t year = 0;
  int month = 0;  // 1..12
  int day = 0;    // 1..31
};

// Days from 1970-01-01 to `year`-`month`-`day` (negative before it).
std::int64_t DaysFromCivil(std::int64_t year, int month, int day);

// The date of day `days` counted from 1970-01-01 (negative before it).
CivilDate CivilFromDays(std::int64_t days);

// `seconds` since 1970-01-01 00:00 as whole days, rounded down (negative
// before it), and the second of that day, 0 to 86399.
struct DaySecond {
  std::int64_t days = 0;
  int second = 0;
};
DaySecond SplitDaySeconds(std::int64_t seconds);

}  // namespace common

#endif  // TALLY_COMMON_CIVIL_DATE_H_
