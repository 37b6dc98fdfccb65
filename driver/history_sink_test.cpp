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

// A history that cannot be written: one line on standard error, the run
// ends Done. with 0, and the file is as it was.
TEST_F(HistorySinkTest, AHistoryThatCannotBeWrittenCostsTheRunNothing) {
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
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  }
}

}  // namespace
}  // namespace driver
