#include "platform/wildcard.h"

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
  // A plain loop: find_first_of asks memchr once per character, and this
  // runs for every file that a scan looks up.
  for (const char c : pattern) {
    if (c == '*' || c == '?') return true;
  }
  return false;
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
