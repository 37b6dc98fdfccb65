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
                                      "tally_health_items",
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
