// Every tally command that the README and the manual pages show (in their
// examples and code blocks) runs on the example node as documented: a
// plain run (the cron line) posts each report once, and every other one
// (a dry run, a check, a feed of the JSON, the page or the metrics) leaves
// the node as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "driver/tally_main.h"
#include "platform/forwarding_env.h"
#include "platform/test_env.h"
#include "tests/support/example_node.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::HostContents;
using testing_support::ScopedTempDir;

struct Example {
  std::string doc;
  std::string line;               // as the document shows it
  std::vector<std::string> args;  // after the program's name, before any redirection or pipe
};

// The lines that show commands: README's code blocks and code spans,
// the manual pages' .EX blocks; "\-" of a manual page is "-".
std::vector<std::string> CommandLines(const std::string& doc) {
  std::string text = testing_support::ReadHostFile(std::string(TALLY_SOURCE_DIR) + "/" + doc);
  for (std::size_t at; (at = text.find("\\-")) != std::string::npos;) text.replace(at, 2, "-");
  std::vector<std::string> lines;
  bool block = false;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    if (line.starts_with("```") || line == ".EX" || line == ".EE") {
      block = line.starts_with("```") ? !block : line == ".EX";
      continue;
    }
    if (block) {
      lines.push_back(line);
    } else if (doc.ends_with(".md")) {
      const std::regex span("`(tally [^`]*)`");
      for (std::sregex_iterator it(line.begin(), line.end(), span), stop; it != stop; ++it) lines.push_back((*it)[1]);
    }
  }
  return lines;
}

// The tally commands among `lines`; a synopsis (with "[", "|" or a
// placeholder such as FILE) is no example.
std::vector<Example> Examples(const std::string& doc) {
  std::vector<Example> examples;
  const std::regex command(R"((^|[\s/])tally(( [^ >|]+)*))");
  for (const std::string& line : CommandLines(doc)) {
    std::smatch match;
    if (!std::regex_search(line, match, command)) continue;
    Example example{doc, line, {}};
    const std::string args = match[2];
    bool synopsis = false;
    std::size_t at = 0;
    while (at < args.size()) {
      const std::size_t next = args.find(' ', at + 1);
      std::string arg = args.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
      at = next == std::string::npos ? args.size() : next;
      if (arg.empty()) continue;
      synopsis = synopsis || arg.find('[') != std::string::npos || arg == "FILE" || arg == "N";
      example.args.push_back(arg);
    }
    if (line.find(" | -") != std::string::npos) synopsis = true;
    if (!synopsis && (example.args.empty() || example.args[0] != "history")) examples.push_back(example);
  }
  return examples;
}

// True when the command is a plain run, which writes and posts the
// reports: nothing but -q, -v and -c. Every other command (a dry run, a
// check, a feed of the JSON, the page or the metrics for a status page or
// a monitoring system, which runs every few minutes) must post nothing.
bool Posts(const std::vector<std::string>& args) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "-c" || arg == "--config") {
      ++i;
    } else if (arg != "-q" && arg != "-v" && arg != "-qv" && arg != "-vq" && arg != "--quiet" && arg != "--verbose") {
      return false;
    }
  }
  return true;
}

std::size_t MessagesIn(const std::string& dir) {
  std::size_t count = 0;
  for (const auto& entry : fs::directory_iterator(dir)) count += entry.path().extension() == ".msg";
  return count;
}

TEST(DocExamplesTest, EachDocumentedCommandDoesWhatItSays) {
  std::vector<Example> examples;
  for (const char* doc : {"README.md", "doc/tally.1", "doc/tally.ctl.5"}) {
    for (Example& e : Examples(doc)) examples.push_back(std::move(e));
  }
  // The cron line, the check, and the JSON feed, at least.
  ASSERT_GE(examples.size(), 3u);
  for (const Example& e : examples) {
    SCOPED_TRACE(e.doc + ": " + e.line);
    ScopedTempDir node, elsewhere;
    testing_support::CopyExampleNode(node.path(), testing_support::ExampleOutbounds::kWithBinkley);
    // The node of the examples is the example node; the files they feed
    // lie elsewhere. Where drive letters are the host's own, the example
    // node's DriveC hides the host's C:, so that elsewhere is drive E:.
    std::vector<std::string> args = e.args;
    const bool windows = platform::ThisHostFamily() == platform::HostFamily::kWindows;
    if (windows) {
      std::ofstream(node.Path("tally.ctl"), std::ios::binary | std::ios::app) << "DriveE " << elsewhere.path() << "\r\n";
    }
    std::vector<std::string> fed;  // the JSON, page and metrics files
    for (std::size_t i = 0; i < args.size(); ++i) {
      std::string& arg = args[i];
      if (arg == "/home/fido/tally.ctl") {
        arg = node.Path("tally.ctl");
      } else if (arg.starts_with("/")) {
        const std::string name = fs::path(arg).filename().string();
        const bool feed = i > 0 && (args[i - 1] == "--json" || args[i - 1] == "--html" || args[i - 1] == "--prometheus");
        if (feed) fed.push_back(elsewhere.Path(name));
        arg = windows ? "E:\\" + name : elsewhere.Path(name);
      }
    }
    platform::TestEnv env(node.path());
    env.SetNow({2026, 12, 17, 4, 6, 30, 0, 0});
    const auto make_env = [&env](platform::HostEnvOptions) -> std::unique_ptr<platform::Env> {
      return std::make_unique<platform::ForwardingEnv>(static_cast<platform::Env&>(env));
    };
    const std::string summary = node.Path("drive_c/fido/msgbase/summary");
    const std::size_t messages = MessagesIn(summary);
    const std::string before = HostContents(node.path());
    const int status = driver::TallyMain(args, make_env);
    // A check may find the example's links stale (1 WARNING, 2 CRITICAL).
    EXPECT_TRUE(status == 0 || (status <= 2 && std::count(args.begin(), args.end(), "--check") == 1))
        << status << "\n" << env.console() << env.errors();
    if (Posts(args)) {
      EXPECT_EQ(messages + 1, MessagesIn(summary)) << env.console();
    } else {
      EXPECT_EQ(before, HostContents(node.path()));
    }
    for (const std::string& file : fed) EXPECT_TRUE(fs::exists(file)) << file;
  }
}

}  // namespace
