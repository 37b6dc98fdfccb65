// The one rule by which text becomes a number: leading spaces are skipped,
// an optional "+" or "-" follows, then decimal digits, or "$" and
// hexadecimal digits. The whole text must be used up.
#ifndef TALLY_COMMON_NUMBER_H_
#define TALLY_COMMON_NUMBER_H_

#include <cstdint>
#include <string_view>

namespace common {

// Converts `text` by the number rule. Returns false and stores 0 when the
// text breaks the rule or its magnitude does not fit in 32 bits.
bool ParseNumber(std::string_view text, std::int64_t* value);

// ParseNumber limited to 0..65535: any other value is a failed conversion
// and gives 0.
bool ParseWord(std::string_view text, std::uint16_t* value);

}  // namespace common

#endif  // TALLY_COMMON_NUMBER_H_
