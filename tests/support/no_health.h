// A health sink for scans whose tests do not look at what they pass over.
#ifndef TALLY_TESTS_SUPPORT_NO_HEALTH_H_
#define TALLY_TESTS_SUPPORT_NO_HEALTH_H_

#include "results/health.h"

namespace testing_support {

inline results::DiscardHealth no_health;

}  // namespace testing_support

#endif  // TALLY_TESTS_SUPPORT_NO_HEALTH_H_
