// The program's version text, shown in the banner and, from its sixth
// character on, in the tear line of posted reports.
#ifndef TALLY_COMMON_VERSION_H_
#define TALLY_COMMON_VERSION_H_

#include <string_view>

namespace common {

inline constexpr std::string_view kVersionText = "Ver. 1.80beta/OS2";

}  // namespace common

#endif  // TALLY_COMMON_VERSION_H_
