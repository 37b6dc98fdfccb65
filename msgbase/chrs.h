// The character-set kludge of FTS-5003 that tells readers how to show the
// text: "CHRS: CP437 2" (level 2: eight-bit characters), or the same with
// another DOS code page.
#ifndef TALLY_MSGBASE_CHRS_H_
#define TALLY_MSGBASE_CHRS_H_

#include <string>

namespace msgbase {

// The code page that a posting takes when none is set.
inline constexpr int kDefaultCodePage = 437;

// "CHRS: CP<code_page> 2", without the leading SOH and without a line end.
inline std::string ChrsKludgeText(int code_page) { return "CHRS: CP" + std::to_string(code_page) + " 2"; }

}  // namespace msgbase

#endif  // TALLY_MSGBASE_CHRS_H_
