#include "platform/local_time_posix.h"

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace platform {
namespace {

// Sets the process's time zone for the life of the object, then puts the
// one before back.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* tz) {
    if (const char* before = std::getenv("TZ")) before_ = before;
    ::setenv("TZ", tz, 1);
    ::tzset();
  }
  ~ScopedTimeZone() {
    if (before_) {
      ::setenv("TZ", before_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  std::optional<std::string> before_;
};

std::string Text(const LocalTime& t) {
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d wd%d", t.year, t.month, t.day, t.hour, t.minute,
                t.second, t.weekday);
  return text;
}

// The cache answers what the C library answers, on ordinary days, on the
// days summer time starts and ends, before 1970 and on leap days, in
// zones east and west of UTC.
TEST(LocalTimesTest, AgreesWithTheLibrary) {
  const char* zones[] = {"UTC0", "MSK-3", "CET-1CEST,M3.5.0,M10.5.0/3", "EST5EDT,M3.2.0,M11.1.0",
                         "<+0530>-5:30"};
  const long long times[] = {
      0,           -1,          86399,       86400,       -86401,      951782400,  // 2000-02-29
      1711846799,  1711846800,  1711850400,  1711900800,                        // around 2024-03-31 01:00 UTC
      1729990799,  1729990800,  1729994400,                                     // around 2024-10-27 01:00 UTC
      1710054000,  1730613600,                                                  // US changes, 2024
      -2208988800, 4102444799,  1735689599,  1735689600,
  };
  for (const char* zone : zones) {
    SCOPED_TRACE(zone);
    ScopedTimeZone tz(zone);
    LocalTimes cache;
    for (int pass = 0; pass < 2; ++pass) {  // the second pass is answered from the cache
      for (const long long t : times) {
        EXPECT_EQ(Text(LocalTimeOf(t, 0)), Text(cache.Of(t))) << t;
      }
    }
    // Every hour of a year, in order.
    for (long long t = 1704067200; t < 1704067200 + 366LL * 86400; t += 3600 + 17) {
      ASSERT_EQ(Text(LocalTimeOf(t, 0)), Text(cache.Of(t))) << t;
    }
    // Times close together, forwards and back, across local and UTC
    // midnights and the changes of summer time: each agrees whatever the
    // time asked before it.
    for (const long long start : {1711756800LL, 1729900800LL, 1730527200LL}) {
      for (long long t = start; t < start + 3 * 86400; t += 599) {
        ASSERT_EQ(Text(LocalTimeOf(t, 0)), Text(cache.Of(t))) << t;
        ASSERT_EQ(Text(LocalTimeOf(t - 86400 + 1, 0)), Text(cache.Of(t - 86400 + 1))) << t;
        ASSERT_EQ(Text(LocalTimeOf(t, 0)), Text(cache.Of(t))) << t;
      }
    }
  }
}

TEST(LocalTimesTest, LocalTimeOfKeepsTheHundredths) {
  ScopedTimeZone tz("UTC0");
  EXPECT_EQ(37, LocalTimeOf(1, 37).hundredths);
  EXPECT_EQ("1970-01-01 00:00:01 wd4", Text(LocalTimeOf(1, 37)));
}

}  // namespace
}  // namespace platform
