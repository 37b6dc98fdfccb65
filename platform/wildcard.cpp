#include "platform/wildcard.h"

#include <cstdint>
#include <cstring>

#include "common/text.h"

namespace platform {

namespace {

bool Match(std::string_view p, std::string_view n) {
  // Iterative glob with backtracking to the last "*".
  std::size_t pi = 0, ni = 0, star = std::string_view::npos, mark = 0;
  while (ni < n.size()) {
    if (pi < p.size() && (p[pi] == '?' || common::LowerAsciiChar(p[pi]) == common::LowerAsciiChar(n[ni]))) {
      ++pi;
      ++ni;
    } else if (pi < p.size() && p[pi] == '*') {
      star = pi++;
      mark = ni;
    } else if (star != std::string_view::npos) {
      pi = star + 1;
      ni = ++mark;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

}  // namespace

bool HasWildcards(std::string_view pattern) {
  // This runs for every file that a scan looks up. A short name is looked
  // at a character at a time; a longer one eight characters a step, the
  // last step being the last eight (overlapping the one before): a byte
  // of a word is "*" or "?" when it is zero after the XOR with that
  // character repeated, and a zero byte sets its high bit in
  // (x - 0x01..) & ~x.
  const std::size_t n = pattern.size();
  if (n < 8) {
    for (const char c : pattern) {
      if (c == '*' || c == '?') return true;
    }
    return false;
  }
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  const auto has_zero_byte = [](std::uint64_t x) { return ((x - kOnes) & ~x & kHigh) != 0; };
  const auto wild_at = [&](std::size_t at) {
    std::uint64_t w;
    std::memcpy(&w, pattern.data() + at, 8);
    return has_zero_byte(w ^ (kOnes * '*')) || has_zero_byte(w ^ (kOnes * '?'));
  };
  for (std::size_t at = 0; at + 8 < n; at += 8) {
    if (wild_at(at)) return true;
  }
  return wild_at(n - 8);
}

bool MatchesWildcard(std::string_view pattern, std::string_view name) {
  if (pattern == "*.*" || pattern == "*") return true;
  if (Match(pattern, name)) return true;
  if (pattern.size() >= 2 && pattern.ends_with(".*") && name.find('.') == std::string_view::npos) {
    return Match(pattern.substr(0, pattern.size() - 2), name);
  }
  return false;
}

}  // namespace platform
