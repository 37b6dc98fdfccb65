// The status outputs checked by outside tools: the JSON report against the
// published schema (python3-jsonschema), the page in headless Chromium
// (tests/browser/check_html_page.py), and the built program's command
// line for them. A test whose tool is not installed is skipped and says
// which package brings it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/status_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::ReadHostFile;
using testing_support::ScopedTempDir;
using testing_support::SetHostMtime;
using testing_support::WriteHostFile;

constexpr int kSkipped = 77;

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

// Runs `command` through sh; its exit status, its output in *out.
int Shell(const std::string& command, const ScopedTempDir& dir, std::string* out = nullptr) {
  const std::string log = dir.Path("shell.log");
  const std::string rc = dir.Path("shell.rc");
  const std::string line = "(" + command + ") >" + Quoted(log) + " 2>&1; echo $? >" + Quoted(rc);
  if (std::system(line.c_str()) != 0) return -1;
  if (out != nullptr) *out = ReadHostFile(log);
  return std::stoi(ReadHostFile(rc));
}

// The example node, its items dated as a real outbound's are.
void CopyDatedExampleNode(const ScopedTempDir& dir) {
  std::filesystem::copy(TALLY_SOURCE_DIR "/examples", dir.path(), std::filesystem::copy_options::recursive);
  const struct {
    const char* file;
    int day;
  } dates[] = {{"drive_c/fido/netmail/1.msg", 27},        {"drive_c/fido/netmail/4.msg", 18},
               {"drive_c/fido/netmail/5.msg", 1},         {"drive_c/fido/bso/139c0002.cut", 10},
               {"drive_c/fido/bso/0000fffe.th1", 24},     {"drive_c/fido/bso/139c0030.hlo", 21},
               {"drive_c/fido/bso.001/007d006f.hut", 22}, {"drive_c/fido/bso/139c0001.pnt/00000007.out", 29}};
  for (const auto& d : dates) {
    if (std::filesystem::exists(dir.Path(d.file))) SetHostMtime(dir.Path(d.file), 2026, 11, d.day);
  }
}

// Runs the built program in `dir` with `args`; its exit status. Its output
// is kept in `logs`, `dir` by default.
int RunTally(const ScopedTempDir& dir, const std::string& args, std::string* out = nullptr,
             const ScopedTempDir* logs = nullptr) {
  return Shell("cd " + Quoted(dir.path()) + " && " + Quoted(TALLY_BINARY) + " " + args, logs ? *logs : dir, out);
}

TEST(JsonSchemaTest, ExampleNodeAndEveryHealthKindValidate) {
  ScopedTempDir dir;
  CopyDatedExampleNode(dir);
  ASSERT_EQ(0, RunTally(dir, "-q --json example.json"));
  testing_support::WriteStatusFiles(testing_support::AllHealthResults(), dir.path(), "health");
  testing_support::WriteStatusFiles(testing_support::HostileResults(), dir.path(), "hostile");
  std::string out;
  const int status = Shell("cd " + Quoted(dir.path()) + " && python3 " +
                               Quoted(TALLY_SOURCE_DIR "/tests/check_json_schema.py") + " " +
                               Quoted(TALLY_SOURCE_DIR "/doc/tally.schema.json") + " example.json health.json hostile.json",
                           dir, &out);
  if (status == kSkipped || status == 127) GTEST_SKIP() << out;
  EXPECT_EQ(0, status) << out;
}

// The schema is strict where it says so: a document with a wrong field
// fails.
TEST(JsonSchemaTest, WrongDocumentsFail) {
  ScopedTempDir dir;
  testing_support::WriteStatusFiles(testing_support::AllHealthResults(), dir.path(), "health");
  const std::string good = ReadHostFile(dir.Path("health.json"));
  const struct {
    const char* from;
    const char* to;
  } cases[] = {
      {"\"schema_version\": 1", "\"schema_version\": 2"},
      {"\"netmail\": 1000,", "\"netmail\": -1,"},
      {"\"address\": \"2:5020/10.0\"", "\"address\": \"2:5020/10\""},
      {"\"poll\": 3", "\"poll\": \"3\""},
      {"\"reason\": ", "\"why\": "},
      {"\"kind\": \"not collecting\"", "\"kind\": \"late\""},
      {"\"flavour\": \"hold\"", "\"flavour\": \"urgent\""},
      {"\"kind\": \"flow file entry\"", "\"kind\": \"file\""},
      {"\"count\": 1,", "\"count\": -1,"},
      {"\"oldest_item\": ", "\"oldest_thing\": "},
      {"\"immediate\": {", "\"urgent\": {"},
      {"\"code\": \"old-empty-poll\"", "\"code\": \"odd\""},
      {"\"kind\": \"csy\"", "\"kind\": \"lck\""},
      {"\"failed\": 7", "\"failed\": -7"},
      {"\"hold_expired\": true", "\"hold_expired\": \"yes\""},
  };
  std::string names;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    std::string bad = good;
    const std::size_t at = bad.find(cases[i].from);
    ASSERT_NE(std::string::npos, at) << cases[i].from;
    bad.replace(at, std::string(cases[i].from).size(), cases[i].to);
    const std::string name = "bad" + std::to_string(i) + ".json";
    WriteHostFile(dir.Path(name), bad);
    std::string out;
    const int status = Shell("cd " + Quoted(dir.path()) + " && python3 " +
                                 Quoted(TALLY_SOURCE_DIR "/tests/check_json_schema.py") + " " +
                                 Quoted(TALLY_SOURCE_DIR "/doc/tally.schema.json") + " " + name,
                             dir, &out);
    if (status == kSkipped || status == 127) GTEST_SKIP() << out;
    EXPECT_EQ(1, status) << cases[i].to << "\n" << out;
  }
}

// "--html -" in a dry run writes the page and nothing else.
TEST(StatusCommandLineTest, DryRunPageAloneOnStandardOutput) {
  ScopedTempDir dir;
  ScopedTempDir logs;
  CopyDatedExampleNode(dir);
  const std::string before = testing_support::HostTree(dir.path());
  std::string out;
  ASSERT_EQ(0, RunTally(dir, "--dry-run --html - 2>/dev/null", &out, &logs)) << out;
  EXPECT_EQ(0u, out.find("<!DOCTYPE html>\n")) << out.substr(0, 200);
  ASSERT_GE(out.size(), 8u);
  EXPECT_EQ("</html>\n", out.substr(out.size() - 8));
  EXPECT_EQ(std::string::npos, out.find("Reading CTL"));
  // A dry run changes nothing.
  EXPECT_EQ(before, testing_support::HostTree(dir.path()));
}

TEST(StatusCommandLineTest, OptionsThatDoNotGoTogether) {
  ScopedTempDir dir;
  // A check that cannot run is UNKNOWN (3); other usage errors give 2.
  const struct {
    const char* args;
    int status;
    const char* message;
  } cases[] = {
      {"--check --html x.html", 3, "option '--check' writes nothing and does not go with '--html'"},
      {"--check --prometheus x.prom", 3, "option '--check' writes nothing and does not go with '--prometheus'"},
      {"--json - --html -", 2, "options '--json -' and '--html -' cannot both write to standard output"},
      {"--html - --prometheus -", 2, "options '--html -' and '--prometheus -' cannot both write to standard output"},
  };
  for (const auto& c : cases) {
    std::string out;
    EXPECT_EQ(c.status, RunTally(dir, c.args, &out)) << c.args;
    EXPECT_NE(std::string::npos, out.find(c.message)) << c.args << "\n" << out;
  }
}

// The page in headless Chromium: the example node (its screenshot kept in
// the build tree), a hub of 1,000 links, a node with every health kind and
// one whose names and subjects hold markup.
TEST(BrowserTest, PagesLoadWithTheNumbersOfTheirJson) {
  ScopedTempDir dir;
  std::filesystem::create_directories(TALLY_BROWSER_DIR);
  const std::string node = dir.Path("node");
  std::filesystem::create_directories(node);
  ScopedTempDir example;
  CopyDatedExampleNode(example);
  ASSERT_EQ(0, RunTally(example, "-q --json example.json --html example.html"));
  std::filesystem::copy(example.Path("example.json"), dir.Path("example.json"));
  std::filesystem::copy(example.Path("example.html"), dir.Path("example.html"));
  testing_support::WriteStatusFiles(testing_support::HubResults(1000), dir.path(), "hub");
  testing_support::WriteStatusFiles(testing_support::AllHealthResults(), dir.path(), "health");
  testing_support::WriteStatusFiles(testing_support::HostileResults(), dir.path(), "hostile");
  WriteHostFile(dir.Path("hostile.txt"), std::string(testing_support::kHostileText) + "\n" +
                                             testing_support::kHostileText + ".msg\n");
  for (const std::string name : {"example", "hub", "health", "hostile"}) {
    std::string out;
    const std::string texts = name == "hostile" ? " --text-file hostile.txt" : "";
    const int status = Shell("cd " + Quoted(dir.path()) + " && python3 " +
                                 Quoted(TALLY_SOURCE_DIR "/tests/browser/check_html_page.py") + " " + name + ".html " +
                                 name + ".json " + Quoted(std::string(TALLY_BROWSER_DIR) + "/" + name + ".png") + texts,
                             dir, &out);
    if (status == kSkipped || status == 127) GTEST_SKIP() << out;
    EXPECT_EQ(0, status) << name << "\n" << out;
  }
}

}  // namespace
