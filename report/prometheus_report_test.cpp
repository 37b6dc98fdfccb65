#include "report/prometheus_report.h"

#include <gtest/gtest.h>

#include <string>

#include "report/link_age.h"
#include "tests/support/prometheus_parser.h"
#include "tests/support/status_fixture.h"

namespace report {
namespace {

using testing_support::FindSample;
using testing_support::PromFamily;

std::vector<PromFamily> Parse(const std::string& text) {
  std::vector<PromFamily> families;
  std::string error;
  EXPECT_TRUE(testing_support::ParsePrometheusText(text, &families, &error)) << error << "\n" << text;
  return families;
}

std::string Value(const std::vector<PromFamily>& f, std::string_view family,
                  const std::map<std::string, std::string>& labels) {
  const testing_support::PromSample* s = FindSample(f, family, labels);
  return s == nullptr ? "(none)" : s->value;
}

TEST(PrometheusReportTest, FamiliesAreGaugesWithHelpAndNoTimeStamps) {
  const results::Results r = testing_support::AllHealthResults();
  const std::vector<PromFamily> families = Parse(BuildPrometheusMetrics(testing_support::StatusOf(r), 1.5));
  std::vector<std::string> names;
  for (const PromFamily& f : families) {
    names.push_back(f.name);
    EXPECT_EQ("gauge", f.type) << f.name;
    EXPECT_FALSE(f.help.empty()) << f.name;
    for (const auto& s : f.samples) EXPECT_FALSE(s.timestamp) << f.name;
  }
  EXPECT_EQ((std::vector<std::string>{"tally_link_bytes", "tally_link_items", "tally_link_oldest_item_age_seconds",
                                      "tally_link_busy_flags", "tally_link_busy_flag_age_seconds",
                                      "tally_link_hold_until_timestamp_seconds", "tally_link_hold_expired",
                                      "tally_link_good_tries", "tally_link_failed_tries",
                                      "tally_health_items", "tally_lint_findings",
                                      "tally_links", "tally_bytes", "tally_last_run_timestamp_seconds",
                                      "tally_run_duration_seconds"}),
            names);
}

TEST(PrometheusReportTest, NumbersAreTheResultsInBaseUnits) {
  const results::Results r = testing_support::AllHealthResults();
  const std::vector<PromFamily> f = Parse(BuildPrometheusMetrics(testing_support::StatusOf(r), 2.25));
  for (const results::LinkTotals& link : r.table.Links()) {
    const std::string address = fido::AddressText(link.Address);
    EXPECT_EQ(std::to_string(link.NetMail), Value(f, "tally_link_bytes", {{"link", address}, {"kind", "netmail"}}));
    EXPECT_EQ(std::to_string(link.ArcMail), Value(f, "tally_link_bytes", {{"link", address}, {"kind", "arcmail"}}));
    EXPECT_EQ(std::to_string(link.Files), Value(f, "tally_link_bytes", {{"link", address}, {"kind", "files"}}));
  }
  // The age is that of the oldest item of any kind and flavour, not of
  // the oldest NetMail; items are counted per flavour.
  const struct {
    const char* link;
    const char* age;
    const char* items[results::kFlavourCount];  // hold, normal, crash, direct, immediate
  } links[] = {
      {"2:5020/17.0", "2592000", {"1", "1", "1", "0", "0"}},
      {"2:5020/10.0", "0", {"0", "1", "0", "0", "0"}},
      {"2:5020/16.0", "3456000", {"0", "1", "0", "0", "0"}},
      {"2:5020/99.1", "(none)", {"0", "0", "0", "0", "0"}},
  };
  for (const auto& l : links) {
    EXPECT_EQ(l.age, Value(f, "tally_link_oldest_item_age_seconds", {{"link", l.link}})) << l.link;
    for (std::size_t i = 0; i < results::kFlavourCount; ++i) {
      const std::string flavour(results::FlavourName(static_cast<results::Flavour>(i)));
      EXPECT_EQ(l.items[i], Value(f, "tally_link_items", {{"link", l.link}, {"flavour", flavour}})) << l.link << flavour;
    }
  }
  const struct {
    const char* kind;
    const char* value;
  } health[] = {{"missing_attachments", "2"}, {"unreadable_messages", "1"}, {"orphan_bundles", "1"},
                {"stale_links", "5"},         {"passed_over_poll", "3"},    {"passed_over_sent", "2"}};
  for (const auto& h : health) EXPECT_EQ(h.value, Value(f, "tally_health_items", {{"kind", h.kind}})) << h.kind;
  EXPECT_EQ(std::to_string(r.table.Count()), Value(f, "tally_links", {}));
  EXPECT_EQ(std::to_string(r.grand_total), Value(f, "tally_bytes", {}));
  // 2026-11-30 09:30:00 at UTC+01:00.
  EXPECT_EQ("1796027400", Value(f, "tally_last_run_timestamp_seconds", {}));
  EXPECT_EQ("2.25", Value(f, "tally_run_duration_seconds", {}));

  // A link's own threshold counts as the JSON counts it.
  report::StatusInput in = testing_support::StatusOf(r);
  const LinkAlertDays own = {{{2, 5020, 17, 0}, 31}};
  in.link_alert_days = &own;
  EXPECT_EQ("4", Value(Parse(BuildPrometheusMetrics(in, 0)), "tally_health_items", {{"kind", "stale_links"}}));
}

// The mailer's flags per link and the lint findings per code equal the
// results; a link without a flag, hold or tries has no sample of it.
TEST(PrometheusReportTest, MailerStateAndLintFindings) {
  const results::Results all = testing_support::AllHealthResults();
  const results::Results hostile = testing_support::HostileResults();
  const std::vector<PromFamily> a = Parse(BuildPrometheusMetrics(testing_support::StatusOf(all), 0));
  const std::vector<PromFamily> h = Parse(BuildPrometheusMetrics(testing_support::StatusOf(hostile), 0));
  const struct {
    const std::vector<PromFamily>* f;
    const char* family;
    std::map<std::string, std::string> labels;
    const char* value;
  } cases[] = {
      {&a, "tally_link_busy_flags", {{"link", "2:5020/16.0"}, {"state", "stale"}}, "1"},
      {&a, "tally_link_busy_flags", {{"link", "2:5020/16.0"}, {"state", "fresh"}}, "0"},
      {&a, "tally_link_busy_flags", {{"link", "2:5020/200.0"}, {"state", "stale"}}, "0"},
      {&a, "tally_link_busy_flags", {{"link", "2:5020/200.0"}, {"state", "fresh"}}, "1"},
      {&a, "tally_link_busy_flag_age_seconds", {{"link", "2:5020/16.0"}}, "5184000"},
      {&a, "tally_link_busy_flag_age_seconds", {{"link", "2:5020/200.0"}}, "60"},
      {&a, "tally_link_hold_until_timestamp_seconds", {{"link", "2:5020/16.0"}}, "1790000000"},
      {&a, "tally_link_hold_until_timestamp_seconds", {{"link", "2:5020/200.0"}}, "(none)"},
      {&a, "tally_link_hold_expired", {{"link", "2:5020/16.0"}}, "1"},
      {&a, "tally_link_hold_expired", {{"link", "2:5020/200.0"}}, "(none)"},
      {&a, "tally_link_good_tries", {{"link", "2:5020/16.0"}}, "0"},
      {&a, "tally_link_failed_tries", {{"link", "2:5020/16.0"}}, "7"},
      {&a, "tally_link_failed_tries", {{"link", "2:5020/200.0"}}, "(none)"},
      {&a, "tally_link_busy_flags", {{"link", "2:5020/10.0"}, {"state", "stale"}}, "(none)"},
      {&a, "tally_lint_findings", {{"code", "old-empty-poll"}}, "1"},
      {&a, "tally_lint_findings", {{"code", "orphan-bundle"}}, "1"},
      {&a, "tally_lint_findings", {{"code", "empty-bundle"}}, "0"},
      {&h, "tally_link_busy_flags", {{"link", "2:5020/1.0"}, {"state", "stale"}}, "1"},
      {&h, "tally_link_busy_flags", {{"link", "2:5020/1.0"}, {"state", "fresh"}}, "1"},
      {&h, "tally_link_busy_flag_age_seconds", {{"link", "2:5020/1.0"}}, "183600"},
      {&h, "tally_link_hold_expired", {{"link", "2:5020/1.0"}}, "1"},
      {&h, "tally_link_good_tries", {{"link", "2:5020/1.0"}}, "2"},
      {&h, "tally_link_failed_tries", {{"link", "2:5020/1.0"}}, "5"},
      {&h, "tally_lint_findings", {{"code", "empty-bundle"}}, "1"},
      {&h, "tally_lint_findings", {{"code", "old-empty-poll"}}, "1"},
      {&h, "tally_lint_findings", {{"code", "orphan-bundle"}}, "0"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.value, Value(*c.f, c.family, c.labels)) << c.family;
  // Every finding code has its sample, so that a dashboard sees a zero.
  const testing_support::PromFamily* lint = nullptr;
  for (const PromFamily& f : a) lint = f.name == "tally_lint_findings" ? &f : lint;
  ASSERT_NE(nullptr, lint);
  EXPECT_EQ(results::kLintCodeNames.size(), lint->samples.size());
  // The error text of the tries never reaches a label.
  EXPECT_EQ(std::string::npos, BuildPrometheusMetrics(testing_support::StatusOf(hostile), 0).find("script"));
}

TEST(PrometheusReportTest, UnixSeconds) {
  const struct {
    platform::LocalTime t;
    int offset;
    std::int64_t seconds;
  } cases[] = {
      {{1970, 1, 1, 4, 0, 0, 0, 0}, 0, 0},
      {{1970, 1, 1, 4, 3, 0, 0, 0}, 180, 0},
      {{1969, 12, 31, 3, 23, 59, 59, 0}, 0, -1},
      {{2000, 2, 29, 2, 12, 0, 0, 0}, -300, 951'843'600},
      {{2038, 1, 19, 2, 3, 14, 8, 0}, 0, 2'147'483'648},
  };
  for (const auto& c : cases) EXPECT_EQ(c.seconds, UnixSeconds(c.t, c.offset)) << c.t.year;
}

TEST(PrometheusReportTest, LabelValuesAreEscaped) {
  EXPECT_EQ("a\\\\b\\\"c\\nd", PrometheusLabelValue("a\\b\"c\nd"));
  // What the parser reads back is what was escaped.
  const std::string text = "# HELP t x\n# TYPE t gauge\nt{l=\"" + PrometheusLabelValue("a\\b\"c\nd") + "\"} 1\n";
  const std::vector<PromFamily> f = Parse(text);
  EXPECT_EQ("1", Value(f, "t", {{"l", "a\\b\"c\nd"}}));
}

// The parser the tests rely on refuses what the format does not allow.
TEST(PrometheusParserTest, RefusesMalformedText) {
  const char* bad[] = {
      "t 1",                                           // no final line feed
      "t 1\n\nu 2\n",                                  // empty line
      "# TYPE t gauge\n# TYPE t gauge\nt 1\n",         // TYPE twice
      "t 1\n# TYPE t gauge\n",                         // TYPE after the samples
      "# TYPE t gauge\nt 1\nu 1\nt 2\n",               // family split
      "t{a=\"1\"} 1\nt{a=\"1\"} 2\n",                  // sample twice
      "t{a=\"\\x\"} 1\n",                              // bad escape
      "t{1a=\"x\"} 1\n",                               // bad label name
      "9t 1\n",                                        // bad metric name
      "t one\n",                                       // bad value
      "# TYPE t meter\nt 1\n",                         // unknown type
      "# a comment\nt 1\n",                            // neither HELP nor TYPE
      "t 1 2 3\n",                                     // text after the time stamp
  };
  for (const char* text : bad) {
    std::vector<PromFamily> f;
    std::string error;
    EXPECT_FALSE(testing_support::ParsePrometheusText(text, &f, &error)) << text;
  }
  std::vector<PromFamily> f;
  std::string error;
  ASSERT_TRUE(testing_support::ParsePrometheusText("t{a=\"1\",b=\"2\"} -1.5e3 1700000000000\nu +Inf\n", &f, &error))
      << error;
  EXPECT_TRUE(f[0].samples[0].timestamp);
}

}  // namespace
}  // namespace report
