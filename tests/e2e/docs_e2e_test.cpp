// The documents agree with the program: every option that --help lists
// is in tally(1) and in the README, every Mailer value in tally(1), and
// every message that ends a run in the README's table and in tally(1).
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "driver/options.h"
#include "driver/settings.h"
#include "tests/support/temp_dir.h"

namespace {

// The text of a source file; in a manual page "\-" is a "-".
std::string Source(const std::string& name) {
  std::string text = testing_support::ReadHostFile(std::string(TALLY_SOURCE_DIR) + "/" + name);
  for (std::size_t at; (at = text.find("\\-")) != std::string::npos;) text.replace(at, 2, "-");
  return text;
}

TEST(DocsTest, EveryHelpOptionIsDocumented) {
  const std::string usage = driver::Usage();
  std::set<std::string> options;
  const std::regex option(R"((^|[\s\[|,])(--[a-z][a-z-]*|-[a-zA-Z])\b)");
  for (std::sregex_iterator it(usage.begin(), usage.end(), option), end; it != end; ++it) options.insert((*it)[2]);
  ASSERT_TRUE(options.count("--json") && options.count("-q")) << usage;
  for (const char* doc : {"doc/tally.1", "README.md"}) {
    const std::string text = Source(doc);
    for (const std::string& o : options) EXPECT_NE(std::string::npos, text.find(o)) << doc << " lacks " << o;
  }
}

TEST(DocsTest, EveryMailerValueIsInTheManualPage) {
  const std::string page = Source("doc/tally.1");
  for (const char* mailer : {"T-Mail", "SF-Mail", "BSO", "binkd"}) {
    EXPECT_NE(std::string::npos, page.find(mailer)) << mailer;
  }
}

// tally.ctl(5) states the default that the program takes for each key
// with one, in its list of defaults.
TEST(DocsTest, EveryDefaultIsInTheControlFilePage) {
  const std::string page = Source("doc/tally.ctl.5");
  const std::size_t from = page.find(".SS Defaults");
  ASSERT_NE(std::string::npos, from);
  const std::string defaults = page.substr(from, page.find(".SH", from) - from);
  const driver::RunSettings s;
  std::string bands;
  for (const int days : s.age_bands) bands += (bands.empty() ? "" : " ") + std::to_string(days);
  const auto yes_no = [](bool yes) { return yes ? "Yes" : "No"; };
  const struct {
    const char* key;
    std::string value;
  } cases[] = {
      {"AlertDays", std::to_string(s.alert_days)},
      {"AgeBands", bands},
      {"Chrs", yes_no(s.chrs)},
      {"CodePage", s.code_page == report::CodePage::k437 ? "437" : "866"},
      {"HistoryDays", std::to_string(s.history.days)},
      {"GrowingRuns", s.history.growing_runs == 0 ? "off" : std::to_string(s.history.growing_runs)},
      {"MsgHighWater", yes_no(s.msg_high_water)},
  };
  for (const auto& c : cases) {
    EXPECT_NE(std::string::npos, defaults.find(".B " + std::string(c.key) + "\n" + c.value + "\n"))
        << c.key << " " << c.value << "\n" << defaults;
  }
}

// The rule of line ends reads the same in the README, tally(1) and
// tally.ctl(5).
TEST(DocsTest, LineEndsAreTheSameInEveryDocument) {
  const std::string rule = "Lines end in CR LF, CR or LF alone; a Ctrl-Z character (code 26) ends the file.";
  for (const char* doc : {"README.md", "doc/tally.1", "doc/tally.ctl.5"}) {
    EXPECT_NE(std::string::npos, Source(doc).find(rule)) << doc;
  }
}

// The string literals of the message argument of each FatalError and
// SettingError call in `source`: a message made by joining text with a
// value ("Error in " + key + " variable.") gives its literal pieces.
std::vector<std::string> MessagePieces(const std::string& source) {
  std::vector<std::string> pieces;
  const std::regex call(R"(\b(FatalError|SettingError)\()");
  for (std::sregex_iterator it(source.begin(), source.end(), call), end; it != end; ++it) {
    std::size_t at = static_cast<std::size_t>(it->position() + it->length());
    // SettingError's message is its second argument.
    int skip = (*it)[1] == "SettingError" ? 1 : 0;
    int depth = 0;
    for (; at < source.size(); ++at) {
      const char c = source[at];
      if (c == '"') {
        const std::size_t close = source.find('"', at + 1);
        if (skip == 0) pieces.push_back(source.substr(at + 1, close - at - 1));
        at = close;
      } else if (c == '(') {
        ++depth;
      } else if (c == ')' && depth-- == 0) {
        break;
      } else if (c == ',' && depth == 0 && skip-- == 0) {
        break;
      }
    }
  }
  return pieces;
}

TEST(DocsTest, EveryMessageThatEndsARunIsDocumented) {
  namespace fs = std::filesystem;
  const std::string readme = Source("README.md");
  const std::string page = Source("doc/tally.1");
  std::set<std::string> pieces;
  for (const char* floor : {"common", "driver", "fido", "msgbase", "outbound", "report", "results", "history"}) {
    for (const auto& entry : fs::directory_iterator(fs::path(TALLY_SOURCE_DIR) / floor)) {
      const std::string name = entry.path().filename().string();
      if (entry.path().extension() != ".cpp" || name.ends_with("_test.cpp")) continue;
      for (std::string& piece : MessagePieces(testing_support::ReadHostFile(entry.path().string()))) {
        // The pieces that only join a value to the text say nothing alone.
        if (piece.size() > 3 && piece != " variable.") pieces.insert(std::move(piece));
      }
    }
  }
  ASSERT_TRUE(pieces.count("Error scanning NetMail directory.") && pieces.count("Error in ")) << pieces.size();
  for (const std::string& piece : pieces) {
    EXPECT_NE(std::string::npos, readme.find(piece)) << "README.md lacks \"" << piece << "\"";
    EXPECT_NE(std::string::npos, page.find(piece)) << "doc/tally.1 lacks \"" << piece << "\"";
  }
}

}  // namespace
