// Whole runs that write the status page and the metrics beside the JSON
// report: the same numbers in all three, the files written whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "driver/run.h"
#include "platform/test_env.h"
#include "tests/support/json_parser.h"
#include "tests/support/prometheus_parser.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::Json;
using testing_support::ReadHostFile;
using testing_support::ScopedTempDir;

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(StatusOutputsTest, ExampleNodeMetricsAndPageAgreeWithItsJson) {
  ScopedTempDir dir;
  std::filesystem::copy(TALLY_SOURCE_DIR "/examples", dir.path(), std::filesystem::copy_options::recursive);
  platform::TestEnv env(dir.path());
  driver::RunOptions options;
  options.json = "report.json";
  options.html = "page.html";
  options.prometheus = "tally.prom";
  ASSERT_EQ(0, driver::RunTally(env, options)) << env.console();
  for (const char* file : {"page.html", "tally.prom"}) {
    EXPECT_NE(std::string::npos, env.console().find("Reporting to " + std::string(file) + "...\n")) << file;
    EXPECT_FALSE(std::filesystem::exists(dir.Path(file) + ".tmp")) << file;
  }

  Json doc;
  std::string error;
  ASSERT_TRUE(testing_support::ParseJson(ReadHostFile(dir.Path("report.json")), &doc, &error)) << error;
  std::vector<testing_support::PromFamily> metrics;
  const std::string prom = ReadHostFile(dir.Path("tally.prom"));
  ASSERT_TRUE(testing_support::ParsePrometheusText(prom, &metrics, &error)) << error << "\n" << prom;
  const std::string page = ReadHostFile(dir.Path("page.html"));
  const Json& links = doc["links"];
  ASSERT_FALSE(links.items.empty());
  EXPECT_EQ(links.items.size(), Count(page, "<tr class=\"link "));
  for (const Json& link : links.items) {
    const std::string address = link["address"].text;
    for (const char* kind : {"netmail", "arcmail", "files"}) {
      const testing_support::PromSample* s =
          testing_support::FindSample(metrics, "tally_link_bytes", {{"link", address}, {"kind", kind}});
      ASSERT_NE(nullptr, s) << address << " " << kind;
      EXPECT_EQ(link[kind].text, s->value) << address << " " << kind;
    }
    // The age of the oldest item of any kind, and the items per flavour.
    const testing_support::PromSample* age =
        testing_support::FindSample(metrics, "tally_link_oldest_item_age_seconds", {{"link", address}});
    const Json& oldest = link["oldest_item"];
    if (oldest.is_null()) {
      EXPECT_EQ(nullptr, age) << address;
    } else {
      ASSERT_NE(nullptr, age) << address;
      EXPECT_EQ(std::to_string(oldest["age_days"].Int() * 86400), age->value) << address;
    }
    for (const char* flavour : {"hold", "normal", "crash", "direct", "immediate"}) {
      const testing_support::PromSample* items =
          testing_support::FindSample(metrics, "tally_link_items", {{"link", address}, {"flavour", flavour}});
      ASSERT_NE(nullptr, items) << address << " " << flavour;
      EXPECT_EQ(link["flavours"][flavour]["count"].text, items->value) << address << " " << flavour;
    }
    EXPECT_NE(std::string::npos, page.find("data-address=\"" + address + "\"")) << address;
  }
  const Json& health = doc["health"];
  for (const char* kind : {"missing_attachments", "unreadable_messages", "orphan_bundles", "stale_links"}) {
    const testing_support::PromSample* s = testing_support::FindSample(metrics, "tally_health_items", {{"kind", kind}});
    ASSERT_NE(nullptr, s) << kind;
    EXPECT_EQ(std::to_string(health[kind].items.size()), s->value) << kind;
  }
  EXPECT_EQ(doc["total"]["total"].text, testing_support::FindSample(metrics, "tally_bytes", {})->value);
}

// A run that names no status output writes none and gathers no health.
TEST(StatusOutputsTest, DefaultRunWritesNoStatusOutput) {
  ScopedTempDir dir;
  std::filesystem::copy(TALLY_SOURCE_DIR "/examples", dir.path(), std::filesystem::copy_options::recursive);
  platform::TestEnv env(dir.path());
  ASSERT_EQ(0, driver::RunTally(env)) << env.console();
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string ext = entry.path().extension().string();
    EXPECT_TRUE(ext != ".html" && ext != ".prom") << entry.path();
  }
}

}  // namespace
