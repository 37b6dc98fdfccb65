// The one lookup of a file that a waiting item names (an attach subject, a
// flow file line, a "TOBESENT.$$$" line), with one rule for its outcome:
// only absence counts as 0 bytes; any other failure makes the totals
// unknowable and ends the run.
#ifndef TALLY_OUTBOUND_NAMED_FILE_H_
#define TALLY_OUTBOUND_NAMED_FILE_H_

#include <string>
#include <string_view>

#include "platform/env.h"

namespace outbound {

// Looks up `path`. True with `entry` set when it is there; false when it
// (or its directory) is not, with *host_path where it was looked for
// (empty when not known). Ends the run with "Error checking <path>." when
// the lookup fails for another reason; the detail names the path and the
// host's reason.
bool FindNamedFile(platform::Env& env, std::string_view path, platform::DirEntry* entry, std::string* host_path);

}  // namespace outbound

#endif  // TALLY_OUTBOUND_NAMED_FILE_H_
