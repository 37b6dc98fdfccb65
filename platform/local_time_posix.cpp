#include "platform/local_time_posix.h"

#include <ctime>

namespace platform {

LocalTime LocalTimeOf(long long seconds_since_epoch, int hundredths) {
  const std::time_t t = static_cast<std::time_t>(seconds_since_epoch);
  std::tm tm{};
  ::localtime_r(&t, &tm);
  LocalTime lt;
  lt.year = tm.tm_year + 1900;
  lt.month = tm.tm_mon + 1;
  lt.day = tm.tm_mday;
  lt.weekday = tm.tm_wday;
  lt.hour = tm.tm_hour;
  lt.minute = tm.tm_min;
  lt.second = tm.tm_sec;
  lt.hundredths = hundredths;
  return lt;
}

namespace {

// The local date `date` with the time of day `second_of_day` (0..86399).
LocalTime AtSecond(const LocalTime& date, long long second_of_day) {
  LocalTime lt = date;
  const int s = static_cast<int>(second_of_day);
  lt.hour = s / 3600;
  lt.minute = s / 60 % 60;
  lt.second = s % 60;
  return lt;
}

}  // namespace

LocalTime LocalTimes::Of(long long t) {
  constexpr long long kDay = 86400;
  const long long day = t >= 0 ? t / kDay : (t - (kDay - 1)) / kDay;
  // A small direct-mapped memo in front of the table: the files of a
  // scan were written on a few dozen days.
  Memo& memo = memo_[static_cast<std::size_t>(day) & (kMemoSlots - 1)];
  if (!memo.used || memo.day != day) {
    auto it = offsets_.find(day);
    if (it == offsets_.end()) {
      const long first = OffsetAt(day * kDay), last = OffsetAt(day * kDay + kDay - 1);
      it = offsets_.emplace(day, first == last ? first : kVaries).first;
    }
    memo.day = day;
    memo.used = true;
    memo.varies = it->second == kVaries || it->second <= -kDay || it->second >= kDay;
    if (!memo.varies) {
      // The offset lies within a day of UTC, so the day's seconds fall in
      // the local day of its start or the next one.
      const long offset = it->second;
      const long long local = day * kDay + offset;
      const long long local_day = local >= 0 ? local / kDay : (local - (kDay - 1)) / kDay;
      memo.local_start = local_day * kDay - offset;
      memo.first = CivilDate(local_day);
      memo.second = CivilDate(local_day + 1);
    }
  }
  if (memo.varies) return LocalTimeOf(t, 0);
  long long second_of_day = t - memo.local_start;
  const bool next_day = second_of_day >= kDay;
  if (next_day) second_of_day -= kDay;
  return AtSecond(next_day ? memo.second : memo.first, second_of_day);
}

long LocalTimes::OffsetAt(long long t) {
  const std::time_t tt = static_cast<std::time_t>(t);
  std::tm tm{};
  if (::localtime_r(&tt, &tm) == nullptr) return kVaries;
  return tm.tm_gmtoff;
}

LocalTime LocalTimes::CivilDate(long long days) {
  LocalTime lt;
  lt.weekday = static_cast<int>(((days % 7) + 11) % 7);  // 1 January 1970 was a Thursday
  const long long z = days + 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  lt.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  lt.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  lt.year = static_cast<int>(yoe + era * 400 + (lt.month <= 2 ? 1 : 0));
  return lt;
}

}  // namespace platform
