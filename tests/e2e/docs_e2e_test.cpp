// The documents agree with the program: every option that --help lists
// is in tally(1) and in the README, and every Mailer value in tally(1).
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "driver/options.h"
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

}  // namespace
