// The one way a run ends on an error. FatalError throws Fatal; only the run
// driver catches it, prints the message and returns exit status 1. Nothing
// else may catch Fatal.
#ifndef TALLY_COMMON_FATAL_ERROR_H_
#define TALLY_COMMON_FATAL_ERROR_H_

#include <string>
#include <string_view>

namespace common {

struct Fatal {
  std::string message;
};

// Ends the run with `message`. Never returns.
[[noreturn]] void FatalError(std::string_view message);

}  // namespace common

#endif  // TALLY_COMMON_FATAL_ERROR_H_
