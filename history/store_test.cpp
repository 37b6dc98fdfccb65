#include <sqlite3.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "history/history.h"
#include "history/render.h"
#include "history/store_test_base.h"
#include "tests/support/json_parser.h"
#include "tests/support/temp_dir.h"

namespace history {
namespace {

using Opt = std::optional<std::int64_t>;
using testing_support::ReadHostFile;
using testing_support::ScopedTempDir;
using testing_support::WriteHostFile;

constexpr std::int64_t D(double days) { return kDay0 + static_cast<std::int64_t>(days * kDay); }

class StoreTest : public ::testing::Test {
 protected:
  Status Add(const RunRecord& run, std::vector<LinkTrend>* trends = nullptr, int history_days = 400) {
    std::vector<LinkTrend> ignored;
    return Record(Options{path_, history_days}, run, trends ? trends : &ignored);
  }

  ScopedTempDir dir_;
  std::string path_ = dir_.Path("history.db");
};

// Seven runs over ten days with two links whose queues come and go; every
// figure below is worked out by hand from the totals.
TEST_F(StoreTest, TrendsOfSuccessiveRuns) {
  struct Expected {
    const char* address;
    std::int64_t total;
    Opt change;
    Opt week_change;
    int growing;
    Opt waiting_since;
    Opt last_empty;
  };
  struct Step {
    double day;
    std::vector<std::pair<std::string, std::int64_t>> links;
    std::vector<Expected> trends;
  };
  const Opt none;
  const std::string a = "2:5020/1", b = "2:5020/2";
  const std::vector<Step> steps = {
      {0, {{a, 100}}, {{"2:5020/1", 100, none, none, 0, D(0), none}}},
      {1, {{a, 150}, {b, 50}}, {{"2:5020/1", 150, 50, none, 1, D(0), none}, {"2:5020/2", 50, 50, none, 1, D(1), D(0)}}},
      // A is listed with nothing left.
      {3, {{a, 0}, {b, 70}}, {{"2:5020/1", 0, -150, none, 0, none, D(3)}, {"2:5020/2", 70, 20, none, 2, D(1), D(0)}}},
      // A is not listed; the week reaches back to day 0, where B was not listed.
      {7, {{b, 90}}, {{"2:5020/2", 90, 20, 90, 3, D(1), D(0)}}},
      // Week back: day 1.
      {8, {{a, 40}, {b, 90}}, {{"2:5020/1", 40, 40, -110, 1, D(8), D(7)}, {"2:5020/2", 90, 0, 40, 0, D(1), D(0)}}},
      // Week back: still day 1 (day 2 had no run).
      {9, {{a, 60}, {b, 20}}, {{"2:5020/1", 60, 20, -90, 2, D(8), D(7)}, {"2:5020/2", 20, -70, -30, 0, D(1), D(0)}}},
      // Week back: day 3, where A was listed empty.
      {10, {{a, 80}}, {{"2:5020/1", 80, 20, 80, 3, D(8), D(7)}}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE("day " + std::to_string(step.day));
    std::vector<LinkTrend> trends;
    ASSERT_TRUE(Add(MakeRun(D(step.day), step.links), &trends).ok());
    ASSERT_EQ(trends.size(), step.trends.size());
    for (std::size_t i = 0; i < trends.size(); ++i) {
      const Expected& e = step.trends[i];
      SCOPED_TRACE(e.address);
      EXPECT_EQ(trends[i].address, e.address);
      EXPECT_EQ(trends[i].total, e.total);
      EXPECT_EQ(trends[i].change_since_previous, e.change);
      EXPECT_EQ(trends[i].change_since_week, e.week_change);
      EXPECT_EQ(trends[i].growing_runs, e.growing);
      EXPECT_EQ(trends[i].waiting_since, e.waiting_since);
      EXPECT_EQ(trends[i].last_empty, e.last_empty);
    }
  }

  Table table;
  ASSERT_TRUE(ReadTable(Query{path_, a, 4}, &table).ok());
  const std::string local7 = "local " + std::to_string(D(7));
  EXPECT_EQ(RenderText(table),
            "History of link 2:5020/1 at node 2:5020/999\n"
            "Run               NetMail  ArcMail  Files  Total  Change\n"
            "local 1796688000        0        0      0      0       0\n"
            "local 1796774400        0       40      0     40     +40\n"
            "local 1796860800        0       60      0     60     +20\n"
            "local 1796947200        0       80      0     80     +20\n"
            "Growing for 3 runs; waiting since 2026-12-09T00:00:00Z; last empty 2026-12-08T00:00:00Z\n");
  EXPECT_EQ(table.rows.front().local_time, local7);

  // B is not listed at the latest run: nothing waits, empty then.
  ASSERT_TRUE(ReadTable(Query{path_, b, 2}, &table).ok());
  testing_support::Json doc;
  std::string error;
  ASSERT_TRUE(testing_support::ParseJson(RenderJson(table), &doc, &error)) << error;
  ASSERT_EQ(doc["runs"].items.size(), 2u);
  EXPECT_EQ(doc["runs"][0]["total"].Int(), 20);
  EXPECT_EQ(doc["runs"][0]["change"].Int(), -70);
  EXPECT_EQ(doc["runs"][1]["total"].Int(), 0);
  EXPECT_EQ(doc["runs"][1]["change"].Int(), -20);
  EXPECT_EQ(doc["trend"]["total"].Int(), 0);
  EXPECT_EQ(doc["trend"]["growing_runs"].Int(), 0);
  EXPECT_TRUE(doc["trend"]["waiting_since"].is_null());
  EXPECT_EQ(doc["trend"]["last_empty"].text, "2026-12-11T00:00:00Z");

  // The whole node, all seven runs: the first has no change.
  ASSERT_TRUE(ReadTable(Query{path_, "", 100}, &table).ok());
  ASSERT_EQ(table.rows.size(), 7u);
  const std::int64_t totals[] = {100, 200, 70, 90, 130, 80, 80};
  for (std::size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(table.rows[i].total, totals[i]) << i;
    EXPECT_EQ(table.rows[i].change, i ? Opt(totals[i] - totals[i - 1]) : none) << i;
  }
  EXPECT_FALSE(table.trend);
}

TEST_F(StoreTest, KeepsEveryFigureOfARun) {
  RunRecord run = MakeRun(D(0), {});
  run.netmail = 1;
  run.arcmail = 2;
  run.files = 3;
  run.total = 6;
  run.health = {4, 5, 6, 7, 8};
  LinkRecord flavoured{"1:2/3", 10, 20, 30, 60, FlavourBytes{1, 2, 3, 4, 5}, 1796000000};
  LinkRecord plain{"1:2/4.5", 0, 7, 0, 7, std::nullopt, std::nullopt};
  run.links = {flavoured, plain};
  ASSERT_TRUE(Add(run).ok());
  const std::string dump = Dump(path_);
  EXPECT_NE(dump.find("1|1796083200|local 1796083200|2:5020/999|1|2|3|6|4|5|6|7|8\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("1|1|10|20|30|60|1|2|3|4|5|1796000000\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("1|2|0|7|0|7|NULL|NULL|NULL|NULL|NULL|NULL\n"), std::string::npos) << dump;
  EXPECT_EQ(QueryInt(path_, "SELECT value FROM meta WHERE key = 'schema_version'"), kSchemaVersion);
  EXPECT_EQ(QueryInt(path_, "SELECT count(*) FROM run_links WHERE address = '1:2/4.5' AND total = 7"), 1);
  EXPECT_EQ(IntegrityCheck(path_), "ok");
}

// Runs older than HistoryDays before the recorded one go in its
// transaction, with the links that no kept run lists; what a link's series
// said stays.
TEST_F(StoreTest, RetentionRemovesOldRuns) {
  ASSERT_TRUE(Add(MakeRun(D(0), {{"1:1/1", 5}, {"1:1/2", 10}}), nullptr, 2).ok());
  ASSERT_TRUE(Add(MakeRun(D(1), {{"1:1/2", 20}}), nullptr, 2).ok());
  ASSERT_TRUE(Add(MakeRun(D(2), {{"1:1/2", 30}}), nullptr, 2).ok());
  EXPECT_EQ(QueryInt(path_, "SELECT count(*) FROM runs"), 3);  // day 0 is exactly 2 days back: kept
  std::vector<LinkTrend> trends;
  ASSERT_TRUE(Add(MakeRun(D(3.5), {{"1:1/2", 40}}), &trends, 2).ok());
  EXPECT_EQ(QueryInt(path_, "SELECT count(*) FROM runs"), 2);
  EXPECT_EQ(QueryInt(path_, "SELECT min(time) FROM runs"), D(2));
  EXPECT_EQ(QueryInt(path_, "SELECT count(*) FROM link_totals"), 2);
  EXPECT_EQ(QueryInt(path_, "SELECT count(*) FROM links"), 1);
  ASSERT_EQ(trends.size(), 1u);
  EXPECT_EQ(trends[0].waiting_since, D(0));
  EXPECT_EQ(trends[0].growing_runs, 3);
  Table table;
  EXPECT_EQ(ReadTable(Query{path_, "1:1/1", 5}, &table).code, Code::kNotFound);

  // 0 keeps everything.
  ASSERT_TRUE(Add(MakeRun(D(900), {}), nullptr, 0).ok());
  EXPECT_EQ(QueryInt(path_, "SELECT count(*) FROM runs"), 3);
}

// Files that are not a history this program may write: each is refused
// with its message and left exactly as it was.
TEST_F(StoreTest, RefusesWhatItCannotRead) {
  // A history with two runs, for the cases that start from one.
  ASSERT_TRUE(Add(MakeRun(D(0), {{"1:1/1", 5}})).ok());
  ASSERT_TRUE(Add(MakeRun(D(1), {{"1:1/1", 6}})).ok());
  const std::string history = ReadHostFile(path_);
  std::string damaged = history;
  // Page 2 onwards (the tables' roots) overwritten.
  for (std::size_t i = 4096; i < damaged.size(); ++i) damaged[i] = static_cast<char>(0xA5 ^ i);
  struct Case {
    const char* what;
    std::string contents;  // empty: the case makes its own file
    const char* sql;       // run on the history first, when set
    Code code;
    const char* message;
  } cases[] = {
      {"text file", std::string(3000, 'x'), nullptr, Code::kNotHistory,
       "history.db: not a readable history file (file is not a database)"},
      {"damaged pages", damaged, nullptr, Code::kNotHistory, "history.db: not a readable history file (database disk image is malformed)"},
      {"newer schema", history, "UPDATE meta SET value = 2 WHERE key = 'schema_version'", Code::kNewerSchema,
       "history.db: schema version 2 is newer than this tally's 1; left alone"},
      {"no schema_version", history, "DELETE FROM meta", Code::kNotHistory,
       "history.db: not a history file (no schema_version)"},
      {"another program's database", "", "CREATE TABLE accounts(name TEXT)", Code::kNotHistory,
       "history.db: not a history file (it holds other tables)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(path_);
    if (!c.contents.empty()) WriteHostFile(path_, c.contents);
    if (c.sql) {
      ASSERT_TRUE(ExecSql(path_, c.sql));
    }
    const std::string before = ReadHostFile(path_);
    std::vector<LinkTrend> trends{LinkTrend{}};
    const Status status = Add(MakeRun(D(2), {{"1:1/1", 7}}), &trends);
    EXPECT_EQ(status.code, c.code);
    EXPECT_EQ(status.message, "history " + dir_.path() + "/" + c.message);
    EXPECT_TRUE(trends.empty());
    EXPECT_EQ(ReadHostFile(path_), before);
    EXPECT_FALSE(std::filesystem::exists(path_ + "-journal"));
    Table table;
    EXPECT_EQ(ReadTable(Query{path_}, &table).code, c.code);
  }
}

TEST_F(StoreTest, ADirectoryInItsPlace) {
  std::filesystem::create_directory(path_);
  const Status status = Add(MakeRun(D(0), {}));
  EXPECT_EQ(status.code, Code::kError);
  EXPECT_EQ(status.message, "history " + path_ + ": unable to open database file (Is a directory)");
  EXPECT_TRUE(std::filesystem::is_directory(path_));
  EXPECT_TRUE(std::filesystem::is_empty(path_));
}

TEST_F(StoreTest, LockedByAnotherRun) {
  ASSERT_TRUE(Add(MakeRun(D(0), {{"1:1/1", 5}})).ok());
  const std::string before = ReadHostFile(path_);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path_.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  std::vector<LinkTrend> trends;
  Options options{path_};
  options.busy_timeout_ms = 200;
  const Status status = Record(options, MakeRun(D(1), {{"1:1/1", 6}}), &trends);
  EXPECT_EQ(status.code, Code::kLocked);
  EXPECT_EQ(status.message, "history " + path_ + ": locked by another run (waited 0.2 s)");
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_EQ(ReadHostFile(path_), before);
  EXPECT_TRUE(Add(MakeRun(D(1), {{"1:1/1", 6}})).ok());
}

TEST_F(StoreTest, ARunListingALinkTwiceIsRefusedWhole) {
  ASSERT_TRUE(Add(MakeRun(D(0), {{"1:1/1", 5}})).ok());
  const std::string before = Dump(path_);
  const Status status = Add(MakeRun(D(1), {{"1:1/1", 6}, {"1:1/2", 1}, {"1:1/1", 7}}));
  EXPECT_EQ(status.code, Code::kError);
  EXPECT_EQ(status.message, "history " + path_ + ": the run lists link 1:1/1 twice");
  EXPECT_EQ(Dump(path_), before);
}

TEST_F(StoreTest, QueriesOfWhatIsNotThere) {
  Table table;
  const struct {
    const char* what;
    int setup;  // 0: no file, 1: an empty file, 2: a history of one run
    std::string link;
    Code code;
    std::string message;
  } cases[] = {
      {"no file", 0, "", Code::kNotFound,
       "history " + path_ + ": unable to open database file (No such file or directory)"},
      {"no runs", 1, "", Code::kNotFound, "history " + path_ + ": no runs recorded yet"},
      {"unknown link", 2, "9:9/9", Code::kNotFound, "history " + path_ + ": no run kept lists link 9:9/9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.setup >= 1) WriteHostFile(path_, "");
    if (c.setup == 2) {
      ASSERT_TRUE(Add(MakeRun(D(0), {{"1:1/1", 5}})).ok());
    }
    const Status status = ReadTable(Query{path_, c.link}, &table);
    EXPECT_EQ(status.code, c.code);
    EXPECT_EQ(status.message, c.message);
  }
  EXPECT_FALSE(ReadTable(Query{dir_.Path("other.db")}, &table).ok());
  EXPECT_FALSE(std::filesystem::exists(dir_.Path("other.db")));  // a query never creates the file
}

}  // namespace
}  // namespace history
