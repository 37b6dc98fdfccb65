// Small string helpers shared by every module.
#ifndef TALLY_COMMON_TEXT_H_
#define TALLY_COMMON_TEXT_H_

#include <cstddef>
#include <cstdint>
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

inline bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// ASCII-only upper-casing of one byte.
inline char UpperAsciiChar(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// True when a and b are equal without regard to ASCII letter case.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

// Eight bytes at once with their ASCII capitals made small: a byte below
// 0x80 between 'A' and 'Z' gains 0x20; every other byte stays. For hashing
// and comparing names without regard to letter case a word at a step.
[[gnu::always_inline]] inline std::uint64_t LowerAsciiWord(std::uint64_t w) {
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  const std::uint64_t low = w & kLow7;
  const std::uint64_t from_a = low + 0x3F3F3F3F3F3F3F3Full;  // high bit set from 'A' (0x41) up
  const std::uint64_t past_z = low + 0x2525252525252525ull;  // high bit set from '[' (0x5B) up
  const std::uint64_t capital = from_a & ~past_z & ~w & kHigh;
  return w | (capital >> 2);
}

}  // namespace common

#endif  // TALLY_COMMON_TEXT_H_
