// The offset of local time from UTC, for time stamps that must say which
// zone they were taken in (ISO 8601 "+03:00").
#ifndef TALLY_PLATFORM_UTC_OFFSET_H_
#define TALLY_PLATFORM_UTC_OFFSET_H_

#include "platform/env.h"

namespace platform {

// Minutes east of UTC that the host's time zone gives the local time
// `local` (summer time included), as the C library tells; 0 when it cannot.
// What Env::UtcOffsetMinutes answers unless an Env knows better.
int HostUtcOffsetMinutes(const LocalTime& local);

}  // namespace platform

#endif  // TALLY_PLATFORM_UTC_OFFSET_H_
