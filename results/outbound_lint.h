// What sits in an outbound that no mailer will ever send, each finding
// with a reason code: the record that the outbound lint fills and the
// outputs read.
#ifndef TALLY_RESULTS_OUTBOUND_LINT_H_
#define TALLY_RESULTS_OUTBOUND_LINT_H_

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fido/address.h"

namespace results {

enum class LintCode {
  kEmptyBundle,    // an ArcMail bundle of 0 bytes
  kTicFileGone,    // a ".tic" file whose file is not beside it
  kOldTemporary,   // a tosser's or mailer's temporary file older than a day
  kWrongZone,      // a flow file or packet in a zone directory that is not its zone's
  kNoSuchPoint,    // a flow file or packet in a point directory under a name that is no point
  kCaseOnlyName,   // a flow file names a file that only a match ignoring letter case finds
  kOldEmptyPoll,   // an empty flow file (a poll) older than the link's alert days
  kOrphanBundle,   // an ArcMail bundle that nothing waiting names
  kHistoryFault,   // the history could not be read or written: the run is not kept in it
};

inline constexpr std::array<std::string_view, 9> kLintCodeNames = {
    "empty-bundle", "tic-file-gone", "old-temporary", "wrong-zone",     "no-such-point",
    "case-only-name", "old-empty-poll", "orphan-bundle", "history-fault"};

inline std::string_view LintCodeName(LintCode code) { return kLintCodeNames[static_cast<std::size_t>(code)]; }

struct LintFinding {
  LintCode code = LintCode::kEmptyBundle;
  std::string path;  // the file: its directory as the outbound names it, then the name as the host stores it
                     // (the history: its file as the configuration names it)
  std::optional<fido::FidoAddress> link;  // whose it is, where the name or contents tell
};

}  // namespace results

#endif  // TALLY_RESULTS_OUTBOUND_LINT_H_
