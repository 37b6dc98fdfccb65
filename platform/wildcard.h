// DOS wildcard matching for the last component of a listed path.
#ifndef TALLY_PLATFORM_WILDCARD_H_
#define TALLY_PLATFORM_WILDCARD_H_

#include <string_view>

namespace platform {

// True when `pattern` holds "*" or "?".
bool HasWildcards(std::string_view pattern);

// Matches `name` against a DOS pattern without regard to ASCII letter
// case: "*" matches any run of characters, "?" any one character. As in
// DOS, "*.*" matches every name, and a pattern ending in ".*" also matches
// names without an extension ("FOO.*" matches "FOO").
bool MatchesWildcard(std::string_view pattern, std::string_view name);

}  // namespace platform

#endif  // TALLY_PLATFORM_WILDCARD_H_
