// Small string helpers shared by every module.
#ifndef TALLY_COMMON_TEXT_H_
#define TALLY_COMMON_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace common {

// Longest string that a stored value holds.
inline constexpr std::size_t kMaxString = 255;

// A bounded string: the first `max_len` characters of `text`.
std::string KeepFirst(std::string_view text, std::size_t max_len);

// Upper-cases the ASCII letters a to z in place; every other byte stays.
void UpStr(std::string& s);

// Returns an upper-cased copy (UpStr on a copy).
std::string UpperCopy(std::string_view s);

// Removes leading spaces (code 32) in place; tabs stay.
void TrimLeadingBlanks(std::string& s);

// ASCII-only lower-casing of one byte.
inline char LowerAsciiChar(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// ASCII-only upper-casing of one byte.
inline bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

inline char UpperAsciiChar(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// True when a and b are equal without regard to ASCII letter case.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

}  // namespace common

#endif  // TALLY_COMMON_TEXT_H_
