#include "driver/check.h"

#include <gtest/gtest.h>

namespace driver {
namespace {

report::StaleLink Stale(const char* address, int days, bool not_collecting = false) {
  return {address, 0, days, not_collecting};
}

TEST(CheckTest, StatusAndLine) {
  const struct {
    std::vector<report::StaleLink> stale;
    std::size_t orphans;
    std::size_t missing;
    int status;
    const char* line;
    std::size_t unreadable = 0;
  } cases[] = {
      {{}, 0, 0, kCheckOk, "TALLY OK - 6 links, 21426 bytes waiting | total=21426B links=6 oldest=1123200s;1209600s;2419200s;0;"},
      {{Stale("2:5020/2.0", 27, true), Stale("1:125/111.0", 21)}, 1, 0, kCheckWarning,
       "TALLY WARNING - 2 stale links (2:5020/2 27d not collecting, 1:125/111 21d not delivered), 1 orphan bundle"
       " | total=21426B links=6 oldest=1123200s;1209600s;2419200s;0;"},
      {{}, 0, 2, kCheckWarning, "TALLY WARNING - 2 missing attachments | total=21426B links=6 oldest=1123200s;1209600s;2419200s;0;"},
      {{}, 3, 1, kCheckWarning,
       "TALLY WARNING - 3 orphan bundles, 1 missing attachment | total=21426B links=6 oldest=1123200s;1209600s;2419200s;0;"},
      // Unreadable or truncated messages drop their links from the counts.
      {{}, 0, 0, kCheckWarning,
       "TALLY WARNING - 1 unreadable message | total=21426B links=6 oldest=1123200s;1209600s;2419200s;0;", 1},
      {{}, 1, 0, kCheckWarning,
       "TALLY WARNING - 1 orphan bundle, 2 unreadable messages | total=21426B links=6 oldest=1123200s;1209600s;2419200s;0;",
       2},
      // Twice AlertDays is critical, one day less is not.
      {{Stale("2:5020/2.5", 28)}, 0, 0, kCheckCritical,
       "TALLY CRITICAL - 1 stale link (2:5020/2.5 28d not delivered) | total=21426B links=6 oldest=1123200s;1209600s;2419200s;0;"},
      {{Stale("2:5020/2.0", 27)}, 0, 0, kCheckWarning,
       "TALLY WARNING - 1 stale link (2:5020/2 27d not delivered) | total=21426B links=6 oldest=1123200s;1209600s;2419200s;0;"},
      // A critical link behind a merely stale one still makes it critical.
      {{Stale("2:5020/2.0", 20), Stale("2:5020/3.0", 30)}, 0, 0, kCheckCritical,
       "TALLY CRITICAL - 2 stale links (2:5020/2 20d not delivered, 2:5020/3 30d not delivered) | total=21426B links=6 oldest=1123200s;1209600s;2419200s;0;"},
  };
  for (const auto& c : cases) {
    CheckFigures figures;
    figures.stale = c.stale;
    figures.orphan_bundles = c.orphans;
    figures.missing_attachments = c.missing;
    figures.unreadable_messages = c.unreadable;
    figures.total = 21426;
    figures.links = 6;
    figures.oldest_days = 13;
    figures.alert_days = 14;
    EXPECT_EQ(c.status, CheckStatus(figures)) << c.line;
    EXPECT_EQ(c.line, CheckLine(figures));
  }
}

TEST(CheckTest, AtMostFiveStaleLinksAreNamed) {
  CheckFigures figures;
  for (int i = 1; i <= 7; ++i) figures.stale.push_back(Stale(("2:5020/" + std::to_string(i) + ".0").c_str(), 20));
  EXPECT_EQ(
      "TALLY WARNING - 7 stale links (2:5020/1 20d not delivered, 2:5020/2 20d not delivered, 2:5020/3 20d not delivered, "
      "2:5020/4 20d not delivered, 2:5020/5 20d not delivered, ...)"
      " | total=0B links=0 oldest=0s;1209600s;2419200s;0;",
      CheckLine(figures));
  EXPECT_EQ("TALLY UNKNOWN - Configuration file not found!", UnknownLine("Configuration file not found!"));
}

// The mailer's stale busy flags and passed holds name their links; lint
// findings are counted. Each makes a WARNING on its own.
TEST(CheckTest, MailerStateAndLint) {
  const struct {
    std::vector<std::pair<std::string, std::int64_t>> busy;
    std::vector<std::string> holds;
    std::size_t lint;
    const char* problems;
  } cases[] = {
      {{{"2:5020/1.0", 16}}, {}, 0, "1 stale busy flag (2:5020/1 16h)"},
      {{}, {"2:5020/3.0", "2:5020/3.7"}, 0, "2 expired holds (2:5020/3, 2:5020/3.7)"},
      {{}, {}, 1, "1 outbound lint finding"},
      {{{"1:125/111.0", 13}, {"2:5020/1.0", 400}}, {"2:5020/3.0"}, 3,
       "2 stale busy flags (1:125/111 13h, 2:5020/1 400h), 1 expired hold (2:5020/3), 3 outbound lint findings"},
  };
  for (const auto& c : cases) {
    CheckFigures figures;
    figures.stale_busy = c.busy;
    figures.expired_holds = c.holds;
    figures.lint = c.lint;
    figures.total = 100;
    figures.links = 1;
    EXPECT_EQ(kCheckWarning, CheckStatus(figures)) << c.problems;
    EXPECT_EQ(std::string("TALLY WARNING - ") + c.problems + " | total=100B links=1 oldest=0s;1209600s;2419200s;0;",
              CheckLine(figures));
  }
}

}  // namespace
}  // namespace driver
