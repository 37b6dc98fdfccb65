// The one way a run ends on an error. FatalError throws Fatal; only the run
// driver catches it, prints the message and returns exit status 1. Nothing
// else may catch Fatal.
#ifndef TALLY_COMMON_FATAL_ERROR_H_
#define TALLY_COMMON_FATAL_ERROR_H_

#include <string>
#include <string_view>

namespace common {

struct Fatal {
  std::string message;  // the console line
  std::string detail;   // what failed in host terms, for standard error; may be empty
};

// Ends the run with `message`. `detail` says what failed in the host's
// terms (see PathDetail). Never returns.
[[noreturn]] void FatalError(std::string_view message, std::string_view detail = {});

// The detail of a failure on `path` (as configured, DOS-style): "PATH ->
// REASON", where `reason` is the platform's account of it, which starts
// with the host path ("/home/fido/netmail: Permission denied"). A reason
// that already starts with `path` stands alone; an empty one leaves the
// path alone.
std::string PathDetail(std::string_view path, std::string_view reason);

}  // namespace common

#endif  // TALLY_COMMON_FATAL_ERROR_H_
