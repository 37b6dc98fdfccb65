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

  struct Memo {
    long long day = 0;
    long offset = 0;
    bool used = false;
  };
  // The date of a local day, worked out once.
  struct Civil {
    long long day = 0;
    LocalTime date;
    bool used = false;
  };
  static constexpr std::size_t kMemoSlots = 64;

  // The seconds [span_begin_, span_end_) that the last conversion's UTC
  // day and local day share: their local date is span_date_, and their
  // time of day counts from span_day_start_ (the local midnight, in UTC
  // seconds). The files of a scan come mostly of one day after another.
  long long span_begin_ = 0;
  long long span_end_ = 0;
  long long span_day_start_ = 0;
  LocalTime span_date_;

  std::unordered_map<long long, long> offsets_;
  std::array<Memo, kMemoSlots> memo_{};
  std::array<Civil, kMemoSlots> civil_{};
};

}  // namespace platform

#endif  // TALLY_PLATFORM_LOCAL_TIME_POSIX_H_
