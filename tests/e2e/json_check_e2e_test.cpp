// Whole runs for scripts and monitoring: the JSON report of the example
// node against its summary report, and the monitoring check's line and
// exit status on small nodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/check.h"
#include "driver/quiet_env.h"
#include "driver/run.h"
#include "driver/tally_main.h"
#include "platform/test_env.h"
#include "report/layout.h"
#include "tests/support/json_parser.h"
#include "tests/support/msg_fixture.h"
#include "tests/support/node_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::HostTree;
using testing_support::Json;
using testing_support::MsgSpec;
using testing_support::ReadHostFile;
using testing_support::ScopedTempDir;
using testing_support::WriteHostFile;
using testing_support::WriteMsg;

// The cells of a table row of a report file: the text between the outer
// borders, split at the column separators, blanks trimmed.
std::vector<std::string> Cells(std::string row) {
  row = row.substr(1, row.rfind(report::kOuterBorder) - 1);
  std::vector<std::string> cells;
  std::size_t from = 0;
  for (;;) {
    const std::size_t sep = row.find(report::kColumnSeparator, from);
    std::string cell = row.substr(from, sep == std::string::npos ? std::string::npos : sep - from);
    cell.erase(0, cell.find_first_not_of(' '));
    cell.erase(cell.find_last_not_of(' ') + 1);
    cells.push_back(cell);
    if (sep == std::string::npos) return cells;
    from = sep + 1;
  }
}

std::string Trimmed(std::string s) {
  s.erase(0, s.find_first_not_of(' '));
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// The rows of the summary report file: link rows, then the totals row.
std::vector<std::vector<std::string>> SummaryRows(const std::string& summary) {
  std::vector<std::vector<std::string>> rows;
  std::size_t at = 0;
  int line = 0;
  while (at < summary.size()) {
    const std::size_t end = summary.find("\r\n", at);
    const std::string text = summary.substr(at, end - at);
    at = end + 2;
    // Lines 1 to 6 are the title and the table's head.
    if (++line > 6 && text.size() > 1 && text[0] == report::kOuterBorder) rows.push_back(Cells(text));
  }
  return rows;
}

// A JSON report that exists is replaced in one step: when the new one
// cannot take its place, the old one is still there, whole.
TEST(JsonReportTest, AnOldReportStaysWhenTheNewOneCannotTakeItsPlace) {
  ScopedTempDir dir;
  std::filesystem::copy(TALLY_SOURCE_DIR "/examples", dir.path(), std::filesystem::copy_options::recursive);
  driver::RunOptions options;
  options.json = "report.json";
  // The JSON report is the run's last rename (counted in a second run, as
  // the first one makes files that later runs replace).
  int renames = 0;
  for (int run = 0; run < 2; ++run) {
    platform::TestEnv env(dir.path());
    ASSERT_EQ(0, driver::RunTally(env, options)) << env.console();
    renames = env.Calls(platform::kOpRename);
  }
  ASSERT_GT(renames, 0);
  testing_support::WriteHostFile(dir.Path("report.json"), "old\n");
  platform::TestEnv env(dir.path());
  env.FailAt(platform::kOpRename, renames);
  EXPECT_EQ(1, driver::RunTally(env, options));
  EXPECT_EQ("old\n", ReadHostFile(dir.Path("report.json")));
  EXPECT_FALSE(std::filesystem::exists(dir.Path("report.json.tmp")));
}

// The example node's JSON holds, field by field, the numbers of the
// summary that the same run wrote, whatever links the node has.
TEST(JsonReportTest, ExampleNodeAgreesWithItsSummary) {
  ScopedTempDir dir;
  std::filesystem::copy(TALLY_SOURCE_DIR "/examples", dir.path(), std::filesystem::copy_options::recursive);
  platform::TestEnv env(dir.path());
  driver::RunOptions options;
  options.json = "report.json";
  ASSERT_EQ(0, driver::RunTally(env, options)) << env.console();
  EXPECT_NE(std::string::npos, env.console().find("Reporting to report.json...\n"));
  EXPECT_FALSE(std::filesystem::exists(dir.Path("report.json.tmp")));

  Json doc;
  std::string error;
  ASSERT_TRUE(testing_support::ParseJson(ReadHostFile(dir.Path("report.json")), &doc, &error)) << error;
  const std::vector<std::vector<std::string>> rows = SummaryRows(ReadHostFile(dir.Path("summary.txt")));
  const Json& links = doc["links"];
  ASSERT_EQ(rows.size(), links.items.size() + 1);
  ASSERT_FALSE(links.items.empty());
  int largest_age = 0;
  for (std::size_t i = 0; i < links.items.size(); ++i) {
    const Json& link = links[i];
    const std::vector<std::string>& row = rows[i];
    ASSERT_EQ(7u, row.size());
    EXPECT_EQ(row[0], link["address"].text);
    EXPECT_EQ(row[0], std::to_string(link["zone"].Int()) + ":" + std::to_string(link["net"].Int()) + "/" +
                          std::to_string(link["node"].Int()) + "." + std::to_string(link["point"].Int()));
    EXPECT_EQ(row[1], Trimmed(report::FormatSize(link["netmail"].Int())));
    EXPECT_EQ(row[2], Trimmed(report::FormatSize(link["arcmail"].Int())));
    EXPECT_EQ(row[3], Trimmed(report::FormatSize(link["files"].Int())));
    EXPECT_EQ(link["total"].Int(), link["netmail"].Int() + link["arcmail"].Int() + link["files"].Int());
    EXPECT_EQ(row[4], Trimmed(report::FormatSize(link["total"].Int())));
    const int age = link["age_days"].is_null() ? 0 : std::min<int>(99, link["age_days"].Int());
    EXPECT_EQ(link["age_days"].is_null(), link["oldest"].is_null());
    EXPECT_EQ(row[5], std::to_string(age)) << row[0];
    largest_age = std::max(largest_age, age);
    EXPECT_EQ(row[6], link["share"].text + "%");
  }
  const std::vector<std::string>& totals = rows.back();
  const Json& total = doc["total"];
  EXPECT_EQ("Total OutBound", totals[0]);
  EXPECT_EQ(totals[1], Trimmed(report::FormatSize(total["netmail"].Int())));
  EXPECT_EQ(totals[2], Trimmed(report::FormatSize(total["arcmail"].Int())));
  EXPECT_EQ(totals[3], Trimmed(report::FormatSize(total["files"].Int())));
  EXPECT_EQ(totals[4], Trimmed(report::FormatSize(total["total"].Int())));
  EXPECT_EQ(totals[5], std::to_string(largest_age));
  EXPECT_EQ(static_cast<std::int64_t>(links.items.size()), total["links"].Int());
  EXPECT_EQ("2:5020/1.0@fidonet", doc["node"].text);
  EXPECT_EQ("Example Node, Moscow", doc["origin"].text);
}

// A T-Mail node on drive C with one plain message to 2:5020/2, `age`
// days old on the test clock (5 October 1997), whose tally.ctl asks for
// every report file and a JSON report.
class CheckTest : public testing_support::NodeTest {
 protected:
  CheckTest() {
    Ctl("Mailer T-Mail\r\nMailerCtl C:\\T-MAIL\\T-MAIL.CTL\r\nAddress 2:5020/1.0\r\nOrigin o\r\n"
        "DriveC c\r\nReportSummary sum.txt\r\nReportTen ten.txt\r\nJSONReport r.json\r\n"
        "MSGReportSummary C:\\BASE\\\r\n");
    WriteHostFile(dir_.Path("c/t-mail/t-mail.ctl"), "MAIL_OUT C:\\NETMAIL\r\n");
    std::filesystem::create_directories(dir_.Path("c/base"));
  }

  void Message(int day, const std::string& subject = "Hello", std::uint16_t attribute = 0) {
    MsgSpec spec;
    spec.dest_node = 2;
    spec.subject = subject;
    spec.attribute = attribute;
    spec.kludges = {"INTL 2:5020/2 2:5020/1"};
    spec.text = "Hi\r";
    spec.pad_to = 200;
    spec.month = day <= 0 ? 9 : 10;
    spec.day = day <= 0 ? 30 + day : day;
    WriteMsg(dir_.Path("c/netmail/1.msg"), spec);
  }

  // Runs --check as the command line does: the console held back, the
  // line past it.
  int Check(std::string* line) {
    platform::TestEnv& env = NewEnv(platform::LocalTime{1997, 10, 5, 0, 9, 5, 3, 0});
    driver::QuietEnv quiet(env);
    driver::RunOptions options;
    options.dry_run = true;
    options.check = true;
    options.held = &quiet;
    const int status = driver::RunTally(quiet, options);
    *line = env.console();
    return status;
  }
};

TEST_F(CheckTest, FourOutcomesWriteNothing) {
  const struct {
    int day;  // of the message: October, or September 30 + day
    const char* subject;
    std::uint16_t attribute;
    int status;
    const char* line;
  } cases[] = {
      {3, "Hello", 0, driver::kCheckOk, "TALLY OK - 1 link, 200 bytes waiting | total=200B links=1 oldest=172800s;1209600s;2419200s;0;\n"},
      {-9, "Hello", 0, driver::kCheckWarning,
       "TALLY WARNING - 1 stale link (2:5020/2 14d not delivered) | total=200B links=1 oldest=1209600s;1209600s;2419200s;0;\n"},
      {3, "C:\\OUT\\GONE.ZIP", 0x0010, driver::kCheckWarning,
       "TALLY WARNING - 1 missing attachment | total=0B links=1 oldest=172800s;1209600s;2419200s;0;\n"},
      {-23, "Hello", 0, driver::kCheckCritical,
       "TALLY CRITICAL - 1 stale link (2:5020/2 28d not delivered) | total=200B links=1 oldest=2419200s;1209600s;2419200s;0;\n"},
  };
  for (const auto& c : cases) {
    Message(c.day, c.subject, c.attribute);
    const std::string before = HostTree(dir_.path());
    std::string line;
    EXPECT_EQ(c.status, Check(&line)) << c.line;
    EXPECT_EQ(c.line, line);
    EXPECT_EQ(before, HostTree(dir_.path())) << c.line;
  }
  // A message that cannot be read: its link is missing from the counts.
  Message(3);
  WriteHostFile(dir_.Path("c/netmail/2.msg"), "cut short");
  std::string line;
  EXPECT_EQ(driver::kCheckWarning, Check(&line));
  EXPECT_TRUE(line.starts_with("TALLY WARNING - 1 unreadable message |")) << line;
  // An empty NetMail directory is a node whose mail has gone out.
  std::filesystem::remove(dir_.Path("c/netmail/1.msg"));
  std::filesystem::remove(dir_.Path("c/netmail/2.msg"));
  EXPECT_EQ(driver::kCheckOk, Check(&line));
  EXPECT_EQ("TALLY OK - 0 links, 0 bytes waiting | total=0B links=0 oldest=0s;1209600s;2419200s;0;\n", line);
  // A run that cannot finish: unknown, with the fatal message.
  std::filesystem::remove_all(dir_.Path("c/netmail"));
  const std::string before = HostTree(dir_.path());
  EXPECT_EQ(driver::kCheckUnknown, Check(&line));
  EXPECT_EQ("TALLY UNKNOWN - Error scanning NetMail directory.\n", line);
  EXPECT_EQ(before, HostTree(dir_.path()));
  std::filesystem::remove(dir_.Path("tally.ctl"));
  EXPECT_EQ(driver::kCheckUnknown, Check(&line));
  EXPECT_EQ("TALLY UNKNOWN - Configuration file not found!\n", line);
}

// --json - puts the document alone on the console; a dry run with it
// writes nothing else.
TEST_F(CheckTest, JsonOnTheConsoleInADryRun) {
  Message(3);
  platform::TestEnv env(dir_.path());
  env.SetNow({1997, 10, 5, 0, 9, 5, 3, 0});
  env.SetUtcOffset(-150);  // the zone comes from the Env, like the clock
  driver::QuietEnv quiet(env);
  driver::RunOptions options;
  options.dry_run = true;
  options.json = "-";
  options.held = &quiet;
  const std::string before = HostTree(dir_.path());
  ASSERT_EQ(0, driver::RunTally(quiet, options));
  EXPECT_EQ(before, HostTree(dir_.path()));
  Json doc;
  std::string error;
  ASSERT_TRUE(testing_support::ParseJson(env.console(), &doc, &error)) << error << "\n" << env.console();
  EXPECT_EQ(1u, doc["links"].items.size());
  EXPECT_EQ("1997-10-05T09:05:03-02:30", doc["generated"].text);
}

// The JSON file is written whole or not at all: when it cannot be
// written, the run ends with the report file's error, and an earlier
// JSON report stays as it was.
TEST_F(CheckTest, JsonFileWholeOrNotAtAll) {
  Message(3);
  WriteHostFile(dir_.Path("r.json"), "old");
  platform::TestEnv env(dir_.path());
  ASSERT_EQ(0, driver::RunTally(env)) << env.console();
  const std::string written = ReadHostFile(dir_.Path("r.json"));
  EXPECT_TRUE(written.starts_with("{\n")) << written;

  // The temporary file's name is taken by a directory: nothing can be made.
  std::filesystem::create_directories(dir_.Path("r.json.tmp/x"));
  platform::TestEnv failing(dir_.path());
  EXPECT_EQ(1, driver::RunTally(failing));
  EXPECT_TRUE(failing.console().ends_with("\nError writing report file.\a\n")) << failing.console();
  EXPECT_EQ(written, ReadHostFile(dir_.Path("r.json")));
}

// A test Env that hands what was printed to the test when the program is
// done with it.
class RecordingEnv : public platform::TestEnv {
 public:
  RecordingEnv(std::string base_dir, std::string* out, std::string* err)
      : TestEnv(std::move(base_dir)), out_(out), err_(err) {
    SetNow({1997, 10, 5, 0, 9, 5, 3, 0});
  }
  ~RecordingEnv() override {
    *out_ += console();
    *err_ += errors();
  }

 private:
  std::string* out_;
  std::string* err_;
};

// The command line: --check holds back the console and prints its line
// alone; a command line that a check cannot run with is UNKNOWN (3), not
// the usage error's 2, which a monitoring system would read as CRITICAL.
TEST_F(CheckTest, CommandLine) {
  Message(3);
  const std::string ctl = dir_.Path("tally.ctl");
  const struct {
    std::vector<std::string> args;
    int status;
    const char* out;
  } cases[] = {
      {{"--check", "-c", ctl}, 0, "TALLY OK - 1 link, 200 bytes waiting | total=200B links=1 oldest=172800s;1209600s;2419200s;0;\n"},
      {{"--check", "--alert-days=1", "-c", ctl}, 2,
       "TALLY CRITICAL - 1 stale link (2:5020/2 2d not delivered) | total=200B links=1 oldest=172800s;86400s;172800s;0;\n"},
      {{"--check", "--alert-days", "0"}, 3,
       "TALLY UNKNOWN - invalid number of days '0' for '--alert-days' (1 to 9999)\n"},
      {{"--check", "--json", "-"}, 3, "TALLY UNKNOWN - option '--check' writes nothing and does not go with '--json'\n"},
      {{"--bogus", "--check"}, 3, "TALLY UNKNOWN - unrecognized option '--bogus'\n"},
      {{"--bogus", "--", "--check"}, 2, ""},
      {{"--alert-days", "x"}, 2, ""},
  };
  for (const auto& c : cases) {
    const std::string before = HostTree(dir_.path());
    std::string out, err;
    const int status = driver::TallyMain(c.args, [&](platform::HostEnvOptions options) {
      return std::make_unique<RecordingEnv>(options.base_dir.empty() ? dir_.path() : options.base_dir, &out, &err);
    });
    EXPECT_EQ(c.status, status) << c.out;
    EXPECT_EQ(c.out, out);
    EXPECT_EQ(before, HostTree(dir_.path())) << c.out;
  }
}

// Standard output carries what the command line asks for and nothing
// else: nothing under -q -n, the JSON alone under --json -, even when the
// run fails; -c takes a directory for the tally.ctl in it.
TEST_F(CheckTest, StandardOutputCarriesOnlyWhatItShould) {
  Message(3);
  const std::string ctl = dir_.Path("tally.ctl");
  const struct {
    std::vector<std::string> args;
    bool netmail;  // whether the NetMail directory is there
    int status;
    bool json;     // standard output is the JSON report; else empty
    const char* error;  // a line standard error must hold
  } cases[] = {
      {{"-q", "-n", "-c", ctl}, true, 0, false, ""},
      {{"-qn", "-c", dir_.path()}, true, 0, false, ""},
      {{"-n", "--json", "-", "-c", ctl}, true, 0, true, "Creating summary report..."},
      {{"-qn", "--json=-", "-c", dir_.path() + "/"}, true, 0, true, ""},
      {{"--json", "-", "-c", ctl}, false, 1, false, "Error scanning NetMail directory."},
      {{"-q", "--json", "-", "-c", ctl}, false, 1, false, "Error scanning NetMail directory."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    if (!c.netmail) std::filesystem::rename(dir_.Path("c/netmail"), dir_.Path("c/away"));
    const std::string before = HostTree(dir_.path());
    std::string out, err;
    const int status = driver::TallyMain(c.args, [&](platform::HostEnvOptions options) {
      return std::make_unique<RecordingEnv>(options.base_dir.empty() ? dir_.path() : options.base_dir, &out, &err);
    });
    EXPECT_EQ(c.status, status) << err;
    if (c.json) {
      EXPECT_TRUE(out.starts_with("{") && out.ends_with("}\n")) << out;
    } else {
      EXPECT_EQ("", out);
    }
    EXPECT_NE(std::string::npos, err.find(c.error)) << err;
    EXPECT_EQ(before, HostTree(dir_.path()));
    if (!c.netmail) std::filesystem::rename(dir_.Path("c/away"), dir_.Path("c/netmail"));
  }
}

}  // namespace
