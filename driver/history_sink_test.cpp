// The history through whole runs: successive runs at set times on a node
// whose outbound changes, the trends each run gives (-v) and what `tally
// history` prints, worked out by hand; two runs at once; and a history
// file that cannot be written, which costs the run nothing.
#include "driver/history_sink.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <thread>

#include "driver/check.h"
#include "driver/run.h"
#include "platform/test_env.h"
#include "tests/support/box_text.h"
#include "tests/support/json_parser.h"
#include "tests/support/node_fixture.h"
#include "tests/support/temp_dir.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace driver {
namespace {

using testing_support::MakeHostDir;
using testing_support::ReadHostFile;
using testing_support::ScopedTempDir;
using testing_support::WriteHostFile;

constexpr char kCtl[] = "Mailer BSO\r\nAddress 2:5020/1.0\r\nOrigin o\r\nOutbound outb\r\nHistory hist.db\r\n";

// The "tally: history ..." lines of standard error.
std::string HistoryLines(const std::string& errors) {
  std::istringstream in(errors);
  std::string line, out;
  while (std::getline(in, line)) {
    if (line.starts_with("tally: history ")) out += line + "\n";
  }
  return out;
}

class HistorySinkTest : public testing_support::NodeTest {
 protected:
  void SetUp() override {
    if (!history::Available()) GTEST_SKIP() << "built without SQLite";
    MakeHostDir(dir_.Path("outb"));
    Ctl(kCtl);
  }
  // Sets the NetMail waiting for 2:5020/`node` to `bytes` (none at 0).
  void Waiting(int node, std::size_t bytes) {
    const std::string path = dir_.Path("outb/139c000" + std::to_string(node) + ".out");
    if (bytes == 0) {
      std::filesystem::remove(path);
    } else {
      WriteHostFile(path, std::string(bytes, 'p'));
    }
  }
  // A verbose run at the given UTC time (the node's clock on UTC).
  int RunAt(int day, int hour, platform::TestEnv& env, bool verbose = true) {
    env.SetNow({2026, 12, day, 4, hour, 0, 0, 0});
    env.SetUtcOffset(0);
    RunOptions options;
    options.verbose = verbose;
    return RunTally(env, options);
  }
};

TEST_F(HistorySinkTest, SuccessiveRunsGiveTheTrendsWorkedOutByHand) {
  // 2:5020/2 grows, then stands; 2:5020/3 leaves the outbound for a run
  // and comes back.
  const struct {
    int day, hour;
    std::size_t link2, link3;
    const char* lines;
  } runs[] = {
      {10, 10, 100, 50,
       "tally: history 2:5020/2.0: 100 bytes, waiting since 2026-12-10T10:00:00Z\n"
       "tally: history 2:5020/3.0: 50 bytes, waiting since 2026-12-10T10:00:00Z\n"},
      {10, 11, 300, 0,
       "tally: history 2:5020/2.0: 300 bytes, +200 since the previous run, growing for 1 runs, "
       "waiting since 2026-12-10T10:00:00Z\n"},
      {17, 10, 600, 40,
       "tally: history 2:5020/2.0: 600 bytes, +300 since the previous run, +500 in 7 days, growing for 2 runs, "
       "waiting since 2026-12-10T10:00:00Z\n"
       "tally: history 2:5020/3.0: 40 bytes, +40 since the previous run, -10 in 7 days, growing for 1 runs, "
       "waiting since 2026-12-17T10:00:00Z, last empty 2026-12-10T11:00:00Z\n"},
      {17, 11, 600, 80,
       "tally: history 2:5020/2.0: 600 bytes, 0 since the previous run, +300 in 7 days, "
       "waiting since 2026-12-10T10:00:00Z\n"
       "tally: history 2:5020/3.0: 80 bytes, +40 since the previous run, +80 in 7 days, growing for 2 runs, "
       "waiting since 2026-12-17T10:00:00Z, last empty 2026-12-10T11:00:00Z\n"},
  };
  for (const auto& r : runs) {
    Waiting(2, r.link2);
    Waiting(3, r.link3);
    platform::TestEnv env(dir_.path());
    ASSERT_EQ(0, RunAt(r.day, r.hour, env)) << env.console() << env.errors();
    EXPECT_TRUE(env.console().ends_with("\nDone.\n"));
    EXPECT_EQ(r.lines, HistoryLines(env.errors())) << r.day << " " << r.hour;
  }

  // The command prints the same runs; the link may be written without its point.
  const struct {
    const char* link;
    const char* text;
  } tables[] = {
      {"",
       "History of node 2:5020/1.0\n"
       "Run                  NetMail  ArcMail  Files  Total  Change\n"
       "2026-12-10 10:00:00      150        0      0    150\n"
       "2026-12-10 11:00:00      300        0      0    300    +150\n"
       "2026-12-17 10:00:00      640        0      0    640    +340\n"
       "2026-12-17 11:00:00      680        0      0    680     +40\n"},
      {"2:5020/3",
       "History of link 2:5020/3.0 at node 2:5020/1.0\n"
       "Run                  NetMail  ArcMail  Files  Total  Change\n"
       "2026-12-10 10:00:00       50        0      0     50\n"
       "2026-12-10 11:00:00        0        0      0      0     -50\n"
       "2026-12-17 10:00:00       40        0      0     40     +40\n"
       "2026-12-17 11:00:00       80        0      0     80     +40\n"
       "Growing for 2 runs; waiting since 2026-12-17T10:00:00Z; last empty 2026-12-10T11:00:00Z\n"},
  };
  for (const auto& t : tables) {
    platform::TestEnv env(dir_.path());
    EXPECT_EQ(0, ShowHistory(env, dir_.Path("hist.db"), t.link, false, 24)) << env.errors();
    EXPECT_EQ(t.text, env.console()) << t.link;
  }
  platform::TestEnv env(dir_.path());
  EXPECT_EQ(1, ShowHistory(env, dir_.Path("hist.db"), "2:5020", false, 24));
  EXPECT_NE(std::string::npos, env.errors().find("is not an address")) << env.errors();

  // The check reads the history as the last run left it and records nothing.
  const struct {
    const char* key;
    int status;
    const char* line;
  } checks[] = {
      {"GrowingRuns 2\r\n", kCheckWarning,
       "TALLY WARNING - 1 link growing for 2 runs (2:5020/3) | total=680B links=2 oldest=0s;1209600s;2419200s;0;"},
      {"GrowingRuns 3\r\n", kCheckOk, "TALLY OK - 2 links, 680 bytes waiting | total=680B links=2 oldest=0s;1209600s;2419200s;0;"},
  };
  for (const auto& c : checks) {
    WriteHostFile(dir_.Path("tally.ctl"), std::string(kCtl) + c.key);
    platform::TestEnv check_env(dir_.path());
    check_env.SetNow({2026, 12, 17, 4, 12, 0, 0, 0});
    RunOptions options;
    options.check = true;
    options.dry_run = true;
    EXPECT_EQ(c.status, RunTally(check_env, options)) << check_env.errors();
    EXPECT_TRUE(check_env.console().ends_with(std::string(c.line) + "\n")) << check_env.console();
  }
  platform::TestEnv after(dir_.path());
  ASSERT_EQ(0, ShowHistory(after, dir_.Path("hist.db"), "", false, 24));
  EXPECT_EQ(std::string::npos, after.console().find("12:00:00")) << after.console();
}

TEST_F(HistorySinkTest, TwoRunsAtOnceBothLand) {
  Waiting(2, 100);
  platform::TestEnv first(dir_.path()), second(dir_.path());
  int a = -1, b = -1;
  std::thread one([&] { a = RunAt(10, 10, first, false); });
  std::thread two([&] { b = RunAt(10, 11, second, false); });
  one.join();
  two.join();
  EXPECT_EQ(0, a);
  EXPECT_EQ(0, b);
  EXPECT_EQ("", first.errors());
  EXPECT_EQ("", second.errors());
  platform::TestEnv env(dir_.path());
  ASSERT_EQ(0, ShowHistory(env, dir_.Path("hist.db"), "", false, 24));
  EXPECT_NE(std::string::npos, env.console().find("2026-12-10 10:00:00")) << env.console();
  EXPECT_NE(std::string::npos, env.console().find("2026-12-10 11:00:00")) << env.console();
}

// A history that cannot be written: one line on standard error, one
// history-fault finding in the JSON's lint, the run ends Done. with 0, and
// the file is as it was.
TEST_F(HistorySinkTest, AHistoryThatCannotBeWrittenCostsTheRunNothing) {
  WriteHostFile(dir_.Path("tally.ctl"), std::string(kCtl) + "JSONReport tally.json\r\n");
  Waiting(2, 100);
  const struct {
    const char* name;
    bool directory;
    bool read_only;
  } cases[] = {
      {"damaged", false, false},
      {"directory", true, false},
      {"read-only", false, true},
  };
  for (const auto& c : cases) {
    const std::string path = dir_.Path("hist.db");
    std::filesystem::remove_all(path);
    if (c.directory) {
      MakeHostDir(path);
    } else if (c.read_only) {
#ifndef _WIN32
      if (::geteuid() == 0) continue;  // root writes anyway: the unprivileged run of CI covers it
#endif
      platform::TestEnv make(dir_.path());
      ASSERT_EQ(0, RunAt(9, 10, make, false));
      std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    } else {
      WriteHostFile(path, std::string("SQLite format 3") + std::string(200, '\x7f'));
    }
    const std::string before = c.directory ? "" : ReadHostFile(path);
    platform::TestEnv env(dir_.path());
    EXPECT_EQ(0, RunAt(10, 10, env, false)) << c.name;
    EXPECT_TRUE(env.console().ends_with("\nDone.\n")) << c.name;
    const std::string errors = env.errors();
    EXPECT_TRUE(errors.starts_with("tally: history ") && errors.ends_with("(run not kept in the history)\n") &&
                errors.find('\n') == errors.size() - 1)
        << c.name << ": " << errors;
    if (!c.directory) {
      EXPECT_EQ(before, ReadHostFile(path)) << c.name;
    }
    EXPECT_EQ(c.directory, std::filesystem::is_directory(path)) << c.name;
    testing_support::Json doc;
    std::string error;
    ASSERT_TRUE(testing_support::ParseJson(ReadHostFile(dir_.Path("tally.json")), &doc, &error)) << error;
    const testing_support::Json& lint = doc["health"]["lint"];
    ASSERT_EQ(testing_support::Json::Type::kArray, lint.type) << c.name;
    int faults = 0;
    for (const testing_support::Json& finding : lint.items) {
      if (finding["code"].text != "history-fault") continue;
      ++faults;
      EXPECT_EQ("hist.db", finding["path"].text) << c.name;
      EXPECT_TRUE(finding["link"].is_null()) << c.name;
    }
    EXPECT_EQ(1, faults) << c.name;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  }
}

// The line of the ages report that starts with `start`, and the one after
// it; empty when there is none.
std::pair<std::string, std::string> AgesRow(const std::string& report, const std::string& start) {
  const std::size_t at = report.find("\r\n" + report::Cp437(start));
  if (at == std::string::npos) return {};
  const std::size_t first = at + 2;
  const std::size_t second = report.find("\r\n", first) + 2;
  return {report.substr(first, second - 2 - first), report.substr(second, report.find("\r\n", second) - second)};
}

// The trends of the recorded run reach the ages report (a column: since
// when mail waits, for how many runs the queue grew) and the JSON report;
// the same runs as above, worked out by hand. A history that cannot be
// written leaves both without them.
TEST_F(HistorySinkTest, TrendsReachTheAgesReportAndTheJson) {
  WriteHostFile(dir_.Path("tally.ctl"), std::string(kCtl) + "ReportAges ages.txt\r\nJSONReport tally.json\r\n");
  const struct {
    int day, hour;
    std::size_t link2, link3;
  } runs[] = {{10, 10, 100, 50}, {10, 11, 300, 0}, {17, 10, 600, 40}};
  for (const auto& r : runs) {
    Waiting(2, r.link2);
    Waiting(3, r.link3);
    platform::TestEnv env(dir_.path());
    ASSERT_EQ(0, RunAt(r.day, r.hour, env, false)) << env.console() << env.errors();
  }
  // Largest first: 2:5020/2 (600 bytes), 2:5020/3 (40).
  const std::string ages = ReadHostFile(dir_.Path("ages.txt"));
  const auto link2 = AgesRow(ages, "║ 2:5020/2.0 ");
  const auto link3 = AgesRow(ages, "║ 2:5020/3.0 ");
  EXPECT_TRUE(link2.first.ends_with(report::Cp437("│ 10.12.26  ║"))) << link2.first;
  EXPECT_TRUE(link2.second.ends_with(report::Cp437("│ +2 runs   ║"))) << link2.second;
  EXPECT_TRUE(link3.first.ends_with(report::Cp437("│ 17.12.26  ║"))) << link3.first;
  EXPECT_TRUE(link3.second.ends_with(report::Cp437("│ +1 run    ║"))) << link3.second;
  EXPECT_LT(ages.find(report::Cp437("║ 2:5020/2.0 ")), ages.find(report::Cp437("║ 2:5020/3.0 ")));

  testing_support::Json doc;
  std::string error;
  ASSERT_TRUE(testing_support::ParseJson(ReadHostFile(dir_.Path("tally.json")), &doc, &error)) << error;
  const struct {
    std::size_t link;
    std::int64_t previous, week, growing;
    const char* since;
    const char* empty;  // nullptr: null
  } trends[] = {
      {0, 300, 500, 2, "2026-12-10T10:00:00Z", nullptr},
      {1, 40, -10, 1, "2026-12-17T10:00:00Z", "2026-12-10T11:00:00Z"},
  };
  for (const auto& t : trends) {
    const testing_support::Json& trend = doc["links"][t.link]["trend"];
    EXPECT_EQ(t.previous, trend["change_since_previous"].Int()) << t.link;
    EXPECT_EQ(t.week, trend["change_since_week"].Int()) << t.link;
    EXPECT_EQ(t.growing, trend["growing_runs"].Int()) << t.link;
    EXPECT_EQ(t.since, trend["waiting_since"].text) << t.link;
    if (t.empty) {
      EXPECT_EQ(t.empty, trend["last_empty"].text) << t.link;
    } else {
      EXPECT_TRUE(trend.Has("last_empty") && trend["last_empty"].is_null()) << t.link;
    }
  }

  // A directory where the history should be: no trends anywhere.
  std::filesystem::remove_all(dir_.Path("hist.db"));
  MakeHostDir(dir_.Path("hist.db"));
  platform::TestEnv env(dir_.path());
  ASSERT_EQ(0, RunAt(18, 10, env, false));
  EXPECT_EQ(std::string::npos, ReadHostFile(dir_.Path("ages.txt")).find("Trend"));
  ASSERT_TRUE(testing_support::ParseJson(ReadHostFile(dir_.Path("tally.json")), &doc, &error)) << error;
  EXPECT_FALSE(doc["links"][0].Has("trend"));
}

}  // namespace
}  // namespace driver
