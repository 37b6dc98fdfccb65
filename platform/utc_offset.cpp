#include "platform/utc_offset.h"

#include <chrono>
#include <ctime>

namespace platform {

namespace {

long long DaysOf(int year, int month, int day) {
  const std::chrono::sys_days days = std::chrono::year(year) / month / day;
  return days.time_since_epoch().count();
}

}  // namespace

int HostUtcOffsetMinutes(const LocalTime& local) {
  std::tm tm{};
  tm.tm_year = local.year - 1900;
  tm.tm_mon = local.month - 1;
  tm.tm_mday = local.day;
  tm.tm_hour = local.hour;
  tm.tm_min = local.minute;
  tm.tm_sec = local.second;
  tm.tm_isdst = -1;
  const std::time_t when = std::mktime(&tm);
  if (when == static_cast<std::time_t>(-1)) return 0;
  const std::tm* utc = std::gmtime(&when);
  if (utc == nullptr) return 0;
  const long long minutes = (DaysOf(local.year, local.month, local.day) -
                             DaysOf(utc->tm_year + 1900, utc->tm_mon + 1, utc->tm_mday)) * 1440 +
                            (local.hour - utc->tm_hour) * 60 + (local.minute - utc->tm_min);
  return static_cast<int>(minutes);
}

}  // namespace platform
