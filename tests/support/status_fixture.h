// Results for the tests of the status outputs (the HTML page, the
// metrics, the JSON against its schema): a node with every health kind, a
// hub with many links, a node whose text tries to become markup; and the
// JSON report and the page of such results written side by side.
#ifndef TALLY_TESTS_SUPPORT_STATUS_FIXTURE_H_
#define TALLY_TESTS_SUPPORT_STATUS_FIXTURE_H_

#include <string>

#include "report/status_input.h"
#include "results/results.h"

namespace testing_support {

// Links dated 0 to 40 days back (one in each age band), one whose oldest
// item (hold, 30 days) is older than its NetMail (3 days), one without a
// counted item, byte totals beyond 32 bits; every health list filled.
results::Results AllHealthResults();
// `links` links, from 1:1/1.0 on, with assorted totals and ages.
results::Results HubResults(int links);
// Health entries whose subject word, message file name and reason hold
// `<script>`, `&` and both quotes; its one link has a stale busy flag, a
// passed hold and tries whose last error holds the same, and two outbound
// lint findings, one of them under such a name.
results::Results HostileResults();
// The text that HostileResults puts in its subject words and file names.
inline constexpr char kHostileText[] = "<script>alert(\"x\")</script> & 'y'";

// The status input of `r` as a run of the node 2:5020/1.0 would give it.
report::StatusInput StatusOf(const results::Results& r);
// Writes `dir`/`name`.json and `dir`/`name`.html of `r`.
void WriteStatusFiles(const results::Results& r, const std::string& dir, const std::string& name);

}  // namespace testing_support

#endif  // TALLY_TESTS_SUPPORT_STATUS_FIXTURE_H_
