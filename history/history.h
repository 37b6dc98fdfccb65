// The history of runs: one SQLite database that keeps, for every run, the
// node's totals and health counts and each link's totals, and that answers
// what the reports cannot see in one run: how a link's queue moved since
// the previous run and since a week ago, for how many runs it has grown,
// since when it has had mail waiting and when it was last empty.
//
// The module takes neutral records (RunRecord) and opens the database by
// its host path. Every failure comes back as a Status with a one-line
// message; none ends the run, and a file that is not a history this
// program can read is never changed, deleted or replaced. The schema is
// described in doc/history.md.
#ifndef TALLY_HISTORY_HISTORY_H_
#define TALLY_HISTORY_HISTORY_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace history {

// The schema version this program writes; a file with a higher one is
// refused.
inline constexpr int kSchemaVersion = 1;
// Runs older than this many days are removed when a run is recorded.
inline constexpr int kDefaultHistoryDays = 400;
// How long a run waits for another run's lock on the file.
inline constexpr int kDefaultBusyTimeoutMs = 5000;

enum class Code {
  kOk,
  kUnavailable,  // this build has no SQLite
  kLocked,       // another run held the file longer than the wait
  kNewerSchema,  // written by a newer program: left alone
  kNotHistory,   // damaged, not an SQLite database, or another program's database
  kNotFound,     // no such file or directory; a query: no run yet, or no such link
  kError,        // cannot open, read-only, disk full, I/O error
};

struct Status {
  Code code = Code::kOk;
  std::string message{};  // one line, naming the file; empty when ok

  bool ok() const { return code == Code::kOk; }
};

// Bytes waiting per flavour of one link; a flavour is unknown when the
// outbound style does not tell it.
struct FlavourBytes {
  std::int64_t hold = 0;
  std::int64_t normal = 0;
  std::int64_t crash = 0;
  std::int64_t direct = 0;
  std::int64_t immediate = 0;
};

// One link of a run. A link that a run does not list had nothing waiting
// then.
struct LinkRecord {
  std::string address{};  // the link's address as text ("2:5020/1.0"): the key of its series
  std::int64_t netmail = 0;  // bytes
  std::int64_t arcmail = 0;  // bytes
  std::int64_t files = 0;    // bytes
  std::int64_t total = 0;    // bytes; the trends follow this figure
  std::optional<FlavourBytes> flavours{};
  std::optional<std::int64_t> oldest{};  // date of the oldest waiting item, seconds since 1970 UTC
};

// Counts of what the scans noticed but did not count.
struct HealthCounts {
  std::int64_t missing_attachments = 0;
  std::int64_t unreadable_messages = 0;
  std::int64_t passed_over_poll = 0;
  std::int64_t passed_over_sent = 0;
  std::int64_t orphan_bundles = 0;
};

struct RunRecord {
  std::int64_t time = 0;   // seconds since 1970 UTC
  std::string local_time{};  // the same moment as the node's clock shows it, e.g. "2026-12-17 10:00:00"
  std::string node{};        // the node's own address as text
  std::int64_t netmail = 0;
  std::int64_t arcmail = 0;
  std::int64_t files = 0;
  std::int64_t total = 0;
  HealthCounts health{};
  std::vector<LinkRecord> links{};  // one record per address
};

struct Options {
  std::string path{};  // host path of the database file; created when missing
  int history_days = kDefaultHistoryDays;  // runs older than this before the recorded one are removed; 0 keeps all
  int busy_timeout_ms = kDefaultBusyTimeoutMs;
};

// What the history says about one link of the recorded run. Times are
// seconds since 1970 UTC.
struct LinkTrend {
  std::string address{};
  std::int64_t total = 0;
  // total minus the link's total at the previous run (0 when it was not
  // listed); none at the first run of the history.
  std::optional<std::int64_t> change_since_previous{};
  // total minus the link's total at the last run at least 7 days before
  // this one; none when the history is younger.
  std::optional<std::int64_t> change_since_week{};
  // For how many runs in a row, this one included, the total went up.
  int growing_runs = 0;
  // The first run of the unbroken series of runs up to this one in which
  // the link had mail waiting; none when nothing waits now.
  std::optional<std::int64_t> waiting_since{};
  // The last run in which nothing waited for the link (this run when
  // nothing waits); none when no run the history knows saw it empty.
  std::optional<std::int64_t> last_empty{};
};

// False in a build without SQLite: then every call below fails with
// kUnavailable and a message saying so.
bool Available();

// Records `run` in one transaction: creates the file and its schema when
// missing, upgrades an older schema, adds the run and its links, removes
// runs older than options.history_days, and fills *trends (one per link of
// `run`, in its order) from the history as it stands with the run added.
// On any failure nothing is changed and *trends is left empty.
Status Record(const Options& options, const RunRecord& run, std::vector<LinkTrend>* trends);

// A query for `tally history [LINK]`.
struct Query {
  std::string path{};  // host path of the database file; never created
  std::string link{};  // the address as the runs recorded it; empty: the whole node
  int runs = 24;     // how many of the latest runs
  int busy_timeout_ms = kDefaultBusyTimeoutMs;
};

// One run's figures for the node or one link.
struct Row {
  std::int64_t time = 0;
  std::string local_time{};
  std::int64_t netmail = 0;
  std::int64_t arcmail = 0;
  std::int64_t files = 0;
  std::int64_t total = 0;
  std::optional<std::int64_t> change{};  // against the run before it; none for the first run kept
};

struct Table {
  std::string link{};       // empty for the whole node
  std::string node{};       // the node's address at the latest run
  std::vector<Row> rows{};  // oldest first
  // For a link: its trend figures at the latest run (change fields unset).
  std::optional<LinkTrend> trend{};
};

// Reads the latest query.runs runs. kNotFound when the file does not exist,
// holds no run, or (for a link) never saw the link; the file is opened
// read-only.
Status ReadTable(const Query& query, Table* table);

}  // namespace history

#endif  // TALLY_HISTORY_HISTORY_H_
