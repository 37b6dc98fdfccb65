// The history on SQLite. Every change happens inside one write transaction
// (BEGIN IMMEDIATE), so that SQLite's rollback journal leaves the file as
// it was or with the whole run, whatever moment a run is killed at. Every
// value goes into SQL through a bound parameter.
#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <string_view>

#include "history/history.h"
#include "history/trend.h"

namespace history {

namespace {

constexpr std::int64_t kWeekSeconds = 7 * 24 * 60 * 60;
constexpr std::int64_t kDaySeconds = 24 * 60 * 60;

// Step i takes a file from schema version i to i + 1. Version 0 is a file
// with no tables (new or empty).
constexpr const char* kUpgrades[] = {
    R"sql(
CREATE TABLE meta(
  key TEXT PRIMARY KEY,
  value NOT NULL);
CREATE TABLE runs(
  id INTEGER PRIMARY KEY,
  time INTEGER NOT NULL,
  local_time TEXT NOT NULL,
  node TEXT NOT NULL,
  netmail INTEGER NOT NULL,
  arcmail INTEGER NOT NULL,
  files INTEGER NOT NULL,
  total INTEGER NOT NULL,
  missing_attachments INTEGER NOT NULL,
  unreadable_messages INTEGER NOT NULL,
  passed_over_poll INTEGER NOT NULL,
  passed_over_sent INTEGER NOT NULL,
  orphan_bundles INTEGER NOT NULL);
CREATE INDEX runs_by_time ON runs(time);
CREATE TABLE links(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  address TEXT NOT NULL UNIQUE,
  last_run INTEGER NOT NULL,
  last_total INTEGER NOT NULL,
  growing_runs INTEGER NOT NULL,
  waiting_since INTEGER,
  last_empty INTEGER);
CREATE TABLE link_totals(
  run_id INTEGER NOT NULL,
  link_id INTEGER NOT NULL,
  netmail INTEGER NOT NULL,
  arcmail INTEGER NOT NULL,
  files INTEGER NOT NULL,
  total INTEGER NOT NULL,
  hold INTEGER,
  normal INTEGER,
  crash INTEGER,
  direct INTEGER,
  immediate INTEGER,
  oldest INTEGER,
  PRIMARY KEY(run_id, link_id)) WITHOUT ROWID;
CREATE VIEW run_links AS
  SELECT r.id AS run_id, r.time, r.local_time, l.address, t.netmail, t.arcmail, t.files, t.total,
         t.hold, t.normal, t.crash, t.direct, t.immediate, t.oldest
  FROM link_totals t JOIN runs r ON r.id = t.run_id JOIN links l ON l.id = t.link_id;
INSERT INTO meta(key, value) VALUES('schema_version', 0);
)sql",
};
static_assert(std::size(kUpgrades) == kSchemaVersion);

// "5 s", "0.2 s": a wait in milliseconds as seconds with at most one decimal.
std::string Seconds(int ms) {
  std::string text = std::to_string(ms / 1000);
  if (ms % 1000 >= 100) text += "." + std::to_string(ms % 1000 / 100);
  return text + " s";
}

// A prepared statement; reset for reuse by Bind's first call after Step.
class Stmt {
 public:
  Stmt(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
  ~Stmt() { sqlite3_finalize(stmt_); }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;

  int prepare_rc() const { return rc_; }
  void Reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  void Bind(int i, std::int64_t v) { sqlite3_bind_int64(stmt_, i, v); }
  void Bind(int i, std::string_view v) {
    sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
  }
  void Bind(int i, const std::optional<std::int64_t>& v) {
    if (v) {
      sqlite3_bind_int64(stmt_, i, *v);
    } else {
      sqlite3_bind_null(stmt_, i);
    }
  }
  // SQLITE_ROW, SQLITE_DONE or an error.
  int Step() { return sqlite3_step(stmt_); }
  std::int64_t Int(int col) const { return sqlite3_column_int64(stmt_, col); }
  bool IsNull(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
  std::optional<std::int64_t> OptInt(int col) const {
    if (IsNull(col)) return std::nullopt;
    return Int(col);
  }
  std::string Text(int col) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col))) : std::string();
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int rc_ = SQLITE_OK;
};

// An open database with the messages of its failures.
class Db {
 public:
  explicit Db(std::string path) : path_(std::move(path)) {}
  ~Db() {
    if (db_ && !sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db_);
  }
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;

  Status Open(int flags, int busy_timeout_ms) {
    const int rc = sqlite3_open_v2(path_.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) return Fail(rc);
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, busy_timeout_ms);
    busy_timeout_ms_ = busy_timeout_ms;
    // The file's own views and triggers may not call functions with side
    // effects, and SQL cannot corrupt the file on purpose.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    return {};
  }

  sqlite3* get() { return db_; }
  const std::string& path() const { return path_; }

  // A Status for SQLite result code `rc`, with the file's name.
  Status Fail(int rc) const {
    std::string reason = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    const int system_errno = db_ ? sqlite3_system_errno(db_) : 0;
    Code code = Code::kError;
    switch (rc & 0xff) {
      case SQLITE_BUSY:
      case SQLITE_LOCKED:
        code = Code::kLocked;
        reason = "locked by another run (waited " + Seconds(busy_timeout_ms_) + ")";
        break;
      case SQLITE_NOTADB:
      case SQLITE_CORRUPT:
        code = Code::kNotHistory;
        reason = "not a readable history file (" + reason + ")";
        break;
      case SQLITE_CANTOPEN:
        if (system_errno == ENOENT) code = Code::kNotFound;
        if (system_errno != 0) reason += std::string(" (") + std::strerror(system_errno) + ")";
        break;
      default:
        break;
    }
    return {code, "history " + path_ + ": " + reason};
  }
  Status Fail(Code code, const std::string& reason) const { return {code, "history " + path_ + ": " + reason}; }

  Status Exec(const char* sql) {
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    return rc == SQLITE_OK ? Status{} : Fail(rc);
  }

 private:
  std::string path_;
  sqlite3* db_ = nullptr;
  int busy_timeout_ms_ = 0;
};

#define HISTORY_TRY(expr)         \
  do {                            \
    Status status_ = (expr);      \
    if (!status_.ok()) return status_; \
  } while (0)

// Runs `stmt` to its end (a statement that returns no rows).
Status Done(Db& db, Stmt& stmt) {
  const int rc = stmt.Step();
  return rc == SQLITE_DONE ? Status{} : db.Fail(rc);
}

// Checks that the statement compiled.
Status Prepared(Db& db, const Stmt& stmt) {
  return stmt.prepare_rc() == SQLITE_OK ? Status{} : db.Fail(stmt.prepare_rc());
}

// The schema version of the open file (inside a transaction): 0 for a file
// without tables. A file with tables but without ours is another
// program's, and one without a readable version is damaged.
Status ReadVersion(Db& db, int* version) {
  Stmt objects(db.get(),
               "SELECT count(*), coalesce(sum(name = 'meta' AND type = 'table'), 0) FROM sqlite_schema "
               "WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
  HISTORY_TRY(Prepared(db, objects));
  int rc = objects.Step();
  if (rc != SQLITE_ROW) return db.Fail(rc);
  const std::int64_t count = objects.Int(0);
  const bool has_meta = objects.Int(1) > 0;
  if (count == 0) {
    *version = 0;
    return {};
  }
  if (!has_meta) return db.Fail(Code::kNotHistory, "not a history file (it holds other tables)");
  Stmt read(db.get(), "SELECT value FROM meta WHERE key = 'schema_version'");
  HISTORY_TRY(Prepared(db, read));
  rc = read.Step();
  if (rc == SQLITE_DONE) return db.Fail(Code::kNotHistory, "not a history file (no schema_version)");
  if (rc != SQLITE_ROW) return db.Fail(rc);
  const std::int64_t v = read.Int(0);
  if (v < 1 || v > 1000000) return db.Fail(Code::kNotHistory, "not a history file (schema_version " + read.Text(0) + ")");
  if (v > kSchemaVersion) {
    return db.Fail(Code::kNewerSchema, "schema version " + std::to_string(v) +
                                           " is newer than this tally's " + std::to_string(kSchemaVersion) +
                                           "; left alone");
  }
  *version = static_cast<int>(v);
  return {};
}

// Brings the file up to kSchemaVersion (inside the write transaction).
Status Upgrade(Db& db, int version) {
  for (int v = version; v < kSchemaVersion; ++v) HISTORY_TRY(db.Exec(kUpgrades[v]));
  if (version == kSchemaVersion) return {};
  Stmt set(db.get(), "UPDATE meta SET value = ?1 WHERE key = 'schema_version'");
  HISTORY_TRY(Prepared(db, set));
  set.Bind(1, std::int64_t{kSchemaVersion});
  return Done(db, set);
}

Status RecordIn(Db& db, const Options& options, const RunRecord& run, std::vector<LinkTrend>* trends) {
  int version = 0;
  HISTORY_TRY(ReadVersion(db, &version));
  HISTORY_TRY(Upgrade(db, version));

  std::optional<PreviousRun> previous;
  {
    Stmt last(db.get(), "SELECT id, time FROM runs ORDER BY id DESC LIMIT 1");
    HISTORY_TRY(Prepared(db, last));
    const int rc = last.Step();
    if (rc == SQLITE_ROW) {
      previous = PreviousRun{last.Int(0), last.Int(1)};
    } else if (rc != SQLITE_DONE) {
      return db.Fail(rc);
    }
  }

  // The link totals of the last run at least a week before this one.
  std::optional<std::int64_t> week_run;
  std::map<std::int64_t, std::int64_t> week_totals;  // by link id
  {
    Stmt find(db.get(), "SELECT id FROM runs WHERE time <= ?1 ORDER BY time DESC, id DESC LIMIT 1");
    HISTORY_TRY(Prepared(db, find));
    find.Bind(1, run.time - kWeekSeconds);
    const int rc = find.Step();
    if (rc == SQLITE_ROW) {
      week_run = find.Int(0);
    } else if (rc != SQLITE_DONE) {
      return db.Fail(rc);
    }
  }
  if (week_run) {
    Stmt totals(db.get(), "SELECT link_id, total FROM link_totals WHERE run_id = ?1");
    HISTORY_TRY(Prepared(db, totals));
    totals.Bind(1, *week_run);
    int rc;
    while ((rc = totals.Step()) == SQLITE_ROW) week_totals[totals.Int(0)] = totals.Int(1);
    if (rc != SQLITE_DONE) return db.Fail(rc);
  }

  std::int64_t run_id = 0;
  {
    Stmt insert(db.get(),
                "INSERT INTO runs(time, local_time, node, netmail, arcmail, files, total, missing_attachments, "
                "unreadable_messages, passed_over_poll, passed_over_sent, orphan_bundles) "
                "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)");
    HISTORY_TRY(Prepared(db, insert));
    insert.Bind(1, run.time);
    insert.Bind(2, run.local_time);
    insert.Bind(3, run.node);
    insert.Bind(4, run.netmail);
    insert.Bind(5, run.arcmail);
    insert.Bind(6, run.files);
    insert.Bind(7, run.total);
    insert.Bind(8, run.health.missing_attachments);
    insert.Bind(9, run.health.unreadable_messages);
    insert.Bind(10, run.health.passed_over_poll);
    insert.Bind(11, run.health.passed_over_sent);
    insert.Bind(12, run.health.orphan_bundles);
    HISTORY_TRY(Done(db, insert));
    run_id = sqlite3_last_insert_rowid(db.get());
  }

  Stmt find_link(db.get(),
                 "SELECT id, last_run, last_total, growing_runs, waiting_since, last_empty FROM links "
                 "WHERE address = ?1");
  Stmt add_link(db.get(),
                "INSERT INTO links(address, last_run, last_total, growing_runs, waiting_since, last_empty) "
                "VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
  Stmt update_link(db.get(),
                   "UPDATE links SET last_run = ?2, last_total = ?3, growing_runs = ?4, waiting_since = ?5, "
                   "last_empty = ?6 WHERE id = ?1");
  Stmt add_totals(db.get(),
                  "INSERT INTO link_totals(run_id, link_id, netmail, arcmail, files, total, hold, normal, crash, "
                  "direct, immediate, oldest) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)");
  for (const Stmt* s : {&find_link, &add_link, &update_link, &add_totals}) HISTORY_TRY(Prepared(db, *s));

  std::vector<LinkTrend> result;
  result.reserve(run.links.size());
  for (const LinkRecord& link : run.links) {
    find_link.Reset();
    find_link.Bind(1, link.address);
    std::optional<std::int64_t> link_id;
    std::optional<LinkState> state;
    int rc = find_link.Step();
    if (rc == SQLITE_ROW) {
      link_id = find_link.Int(0);
      state = LinkState{find_link.Int(1), find_link.Int(2), static_cast<int>(find_link.Int(3)),
                        find_link.OptInt(4), find_link.OptInt(5)};
    } else if (rc != SQLITE_DONE) {
      return db.Fail(rc);
    }
    std::optional<std::int64_t> week_total;
    if (week_run) {
      const auto it = link_id ? week_totals.find(*link_id) : week_totals.end();
      week_total = it == week_totals.end() ? 0 : it->second;
    }
    TrendStep step = NextTrend(link.total, run_id, run.time, state, previous, week_total);
    step.trend.address = link.address;

    Stmt& write = link_id ? update_link : add_link;
    write.Reset();
    if (link_id) {
      write.Bind(1, *link_id);
    } else {
      write.Bind(1, link.address);
    }
    write.Bind(2, step.state.last_run);
    write.Bind(3, step.state.last_total);
    write.Bind(4, std::int64_t{step.state.growing_runs});
    write.Bind(5, step.state.waiting_since);
    write.Bind(6, step.state.last_empty);
    HISTORY_TRY(Done(db, write));
    if (!link_id) link_id = sqlite3_last_insert_rowid(db.get());

    add_totals.Reset();
    add_totals.Bind(1, run_id);
    add_totals.Bind(2, *link_id);
    add_totals.Bind(3, link.netmail);
    add_totals.Bind(4, link.arcmail);
    add_totals.Bind(5, link.files);
    add_totals.Bind(6, link.total);
    const FlavourBytes* f = link.flavours ? &*link.flavours : nullptr;
    for (int i = 0; i < 5; ++i) {
      const std::int64_t values[] = {f ? f->hold : 0, f ? f->normal : 0, f ? f->crash : 0, f ? f->direct : 0,
                                     f ? f->immediate : 0};
      add_totals.Bind(7 + i, f ? std::optional<std::int64_t>(values[i]) : std::nullopt);
    }
    add_totals.Bind(12, link.oldest);
    rc = add_totals.Step();
    if ((rc & 0xff) == SQLITE_CONSTRAINT) {
      return db.Fail(Code::kError, "the run lists link " + link.address + " twice");
    }
    if (rc != SQLITE_DONE) return db.Fail(rc);
    result.push_back(std::move(step.trend));
  }

  if (options.history_days > 0) {
    const std::int64_t cutoff = run.time - std::int64_t{options.history_days} * kDaySeconds;
    Stmt drop_totals(db.get(), "DELETE FROM link_totals WHERE run_id IN (SELECT id FROM runs WHERE time < ?1)");
    Stmt drop_runs(db.get(), "DELETE FROM runs WHERE time < ?1 AND id <> ?2");
    // A link whose last listed run is gone has had nothing waiting since.
    Stmt drop_links(db.get(), "DELETE FROM links WHERE last_run NOT IN (SELECT id FROM runs)");
    for (const Stmt* s : {&drop_totals, &drop_runs, &drop_links}) HISTORY_TRY(Prepared(db, *s));
    drop_totals.Bind(1, cutoff);
    HISTORY_TRY(Done(db, drop_totals));
    drop_runs.Bind(1, cutoff);
    drop_runs.Bind(2, run_id);
    HISTORY_TRY(Done(db, drop_runs));
    HISTORY_TRY(Done(db, drop_links));
  }
  *trends = std::move(result);
  return {};
}

}  // namespace

bool Available() { return true; }

Status Record(const Options& options, const RunRecord& run, std::vector<LinkTrend>* trends) {
  trends->clear();
  Db db(options.path);
  HISTORY_TRY(db.Open(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, options.busy_timeout_ms));
  HISTORY_TRY(db.Exec("BEGIN IMMEDIATE"));
  std::vector<LinkTrend> result;
  Status status = RecordIn(db, options, run, &result);
  if (status.ok()) status = db.Exec("COMMIT");
  if (!status.ok()) {
    // Db's destructor rolls back what the failed step left open.
    return status;
  }
  *trends = std::move(result);
  return {};
}

namespace {

Status ReadIn(Db& db, const Query& query, Table* table) {
  int version = 0;
  HISTORY_TRY(ReadVersion(db, &version));
  if (version < kSchemaVersion) {
    // An older file is upgraded by the next run that records; until then
    // this program has no query for it.
    if (version == 0) return db.Fail(Code::kNotFound, "no runs recorded yet");
    return db.Fail(Code::kNotHistory, "schema version " + std::to_string(version) + " is not known");
  }
  const std::int64_t limit = std::max(query.runs, 1) + 1;  // one more for the first row's change

  std::optional<std::int64_t> link_id;
  LinkState state;
  if (!query.link.empty()) {
    Stmt find(db.get(),
              "SELECT id, last_run, last_total, growing_runs, waiting_since, last_empty FROM links WHERE address = ?1");
    HISTORY_TRY(Prepared(db, find));
    find.Bind(1, query.link);
    const int rc = find.Step();
    if (rc == SQLITE_DONE) return db.Fail(Code::kNotFound, "no run kept lists link " + query.link);
    if (rc != SQLITE_ROW) return db.Fail(rc);
    link_id = find.Int(0);
    state = LinkState{find.Int(1), find.Int(2), static_cast<int>(find.Int(3)), find.OptInt(4), find.OptInt(5)};
  }

  Stmt rows(db.get(), link_id ? "SELECT r.id, r.time, r.local_time, r.node, coalesce(t.netmail, 0), "
                                "coalesce(t.arcmail, 0), coalesce(t.files, 0), coalesce(t.total, 0) "
                                "FROM runs r LEFT JOIN link_totals t ON t.run_id = r.id AND t.link_id = ?2 "
                                "ORDER BY r.id DESC LIMIT ?1"
                              : "SELECT id, time, local_time, node, netmail, arcmail, files, total FROM runs "
                                "ORDER BY id DESC LIMIT ?1");
  HISTORY_TRY(Prepared(db, rows));
  rows.Bind(1, limit);
  if (link_id) rows.Bind(2, *link_id);
  std::vector<Row> newest_first;
  std::int64_t latest_run = 0;
  int rc;
  while ((rc = rows.Step()) == SQLITE_ROW) {
    if (newest_first.empty()) {
      latest_run = rows.Int(0);
      table->node = rows.Text(3);
    }
    Row row;
    row.time = rows.Int(1);
    row.local_time = rows.Text(2);
    row.netmail = rows.Int(4);
    row.arcmail = rows.Int(5);
    row.files = rows.Int(6);
    row.total = rows.Int(7);
    newest_first.push_back(std::move(row));
  }
  if (rc != SQLITE_DONE) return db.Fail(rc);
  if (newest_first.empty()) return db.Fail(Code::kNotFound, "no runs recorded yet");

  table->link = query.link;
  table->rows.clear();
  for (std::size_t i = newest_first.size(); i-- > 0;) {
    Row row = newest_first[i];
    if (i + 1 < newest_first.size()) row.change = row.total - newest_first[i + 1].total;
    table->rows.push_back(std::move(row));
  }
  if (static_cast<std::int64_t>(table->rows.size()) == limit) table->rows.erase(table->rows.begin());

  if (link_id) {
    LinkTrend trend;
    trend.address = query.link;
    if (state.last_run == latest_run) {
      trend.total = state.last_total;
      trend.growing_runs = state.growing_runs;
      trend.waiting_since = state.waiting_since;
      trend.last_empty = state.last_empty;
    } else {
      // Not listed at the latest run: empty then.
      trend.last_empty = newest_first.front().time;
    }
    table->trend = trend;
  }
  return {};
}

}  // namespace

Status ReadTable(const Query& query, Table* table) {
  *table = Table{};
  Db db(query.path);
  HISTORY_TRY(db.Open(SQLITE_OPEN_READONLY, query.busy_timeout_ms));
  HISTORY_TRY(db.Exec("BEGIN"));
  Table result;
  HISTORY_TRY(ReadIn(db, query, &result));
  *table = std::move(result);
  return {};
}

}  // namespace history
