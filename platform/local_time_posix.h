// Local dates and times of file times on a POSIX host: one conversion
// through the C library, and a cache that answers the many file times of
// a scan with arithmetic.
#ifndef TALLY_PLATFORM_LOCAL_TIME_POSIX_H_
#define TALLY_PLATFORM_LOCAL_TIME_POSIX_H_

#include <array>
#include <climits>
#include <cstddef>
#include <unordered_map>

#include "platform/env.h"

namespace platform {

// The local date and time of `seconds_since_epoch` as the C library gives
// it, with `hundredths` added.
LocalTime LocalTimeOf(long long seconds_since_epoch, int hundredths);

// Converts the last-write times of files to local time. Within one UTC day
// whose first and last second lie the same offset from UTC, local time is
// that offset away; the offset is asked of the C library once per such day
// (a run meets a few dozen days among thousands of files), and the rest is
// arithmetic. A day in which the offset changes is left to the library.
class LocalTimes {
 public:
  // The local date and time of `t`, seconds since 1970-01-01 UTC
  // (hundredths 0).
  LocalTime Of(long long t);

 private:
  static constexpr long kVaries = LONG_MIN;

  // The offset from UTC, in seconds, of local time at `t`; kVaries when
  // the C library cannot tell.
  static long OffsetAt(long long t);
  // The Gregorian date and weekday of a day counted from 1 January 1970.
  static LocalTime CivilDate(long long days);

  // What one UTC day needs: the UTC second of the local midnight at or
  // before its start, and the local dates of that midnight's day and the
  // next, between which the day's seconds fall.
  struct Memo {
    long long day = 0;
    bool used = false;
    bool varies = false;  // the offset changes within the day
    long long local_start = 0;
    LocalTime first;
    LocalTime second;
  };
  static constexpr std::size_t kMemoSlots = 64;

  std::unordered_map<long long, long> offsets_;
  std::array<Memo, kMemoSlots> memo_{};
};

}  // namespace platform

#endif  // TALLY_PLATFORM_LOCAL_TIME_POSIX_H_
