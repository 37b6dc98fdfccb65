// The program's version text, shown in the banner and, from its sixth
// character on, in the tear line of posted reports.
#ifndef TALLY_COMMON_VERSION_H_
#define TALLY_COMMON_VERSION_H_

#include <string_view>

namespace common {

inline constexpr std::string_view kVersionText = "Ver. 1.80beta/OS2";

// Who holds the copyright and the licence it is given under, as --version
// shows them (the LICENSE file holds the licence's text).
inline constexpr std::string_view kCopyrightText = "Copyright (c) 2026 The tally authors";
inline constexpr std::string_view kLicenceText =
    "MIT License: free to use, copy, modify and distribute; no warranty (see LICENSE).";

}  // namespace common

#endif  // TALLY_COMMON_VERSION_H_
