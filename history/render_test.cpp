#include "history/render.h"

#include <gtest/gtest.h>

#include "tests/support/json_parser.h"

namespace history {
namespace {

TEST(UtcTextTest, Dates) {
  const struct {
    std::int64_t time;
    const char* text;
  } cases[] = {
      {0, "1970-01-01T00:00:00Z"},
      {951782400, "2000-02-29T00:00:00Z"},
      {1798761599, "2026-12-31T23:59:59Z"},
      {4107542400, "2100-03-01T00:00:00Z"},
      {-1, "1969-12-31T23:59:59Z"},
  };
  for (const auto& c : cases) EXPECT_EQ(UtcText(c.time), c.text) << c.time;
}

Table LinkTable() {
  Table t;
  t.node = "2:5020/999";
  t.link = "2:5020/1";
  t.rows = {{1797501600, "2026-12-17 10:00:00", 0, 1000, 0, 1000, std::nullopt},
            {1797505200, "2026-12-17 11:00:00", 250, 123456, 5, 123711, 122711},
            {1797508800, "2026-12-17 12:00:00", 0, 0, 0, 0, -123711}};
  LinkTrend trend;
  trend.total = 0;
  trend.last_empty = 1797508800;
  t.trend = trend;
  return t;
}

TEST(RenderTest, TextOfALink) {
  EXPECT_EQ(RenderText(LinkTable()),
            "History of link 2:5020/1 at node 2:5020/999\n"
            "Run                  NetMail  ArcMail  Files   Total   Change\n"
            "2026-12-17 10:00:00        0     1000      0    1000\n"
            "2026-12-17 11:00:00      250   123456      5  123711  +122711\n"
            "2026-12-17 12:00:00        0        0      0       0  -123711\n"
            "Growing for 0 runs; nothing waiting; last empty 2026-12-17T12:00:00Z\n");
}

TEST(RenderTest, TextOfTheNode) {
  Table t = LinkTable();
  t.link.clear();
  t.trend.reset();
  t.rows.resize(1);
  EXPECT_EQ(RenderText(t),
            "History of node 2:5020/999\n"
            "Run                  NetMail  ArcMail  Files  Total  Change\n"
            "2026-12-17 10:00:00        0     1000      0   1000\n");
}

TEST(RenderTest, JsonParsesAndHoldsTheFigures) {
  testing_support::Json doc;
  std::string error;
  ASSERT_TRUE(testing_support::ParseJson(RenderJson(LinkTable()), &doc, &error)) << error;
  EXPECT_EQ(doc["node"].text, "2:5020/999");
  EXPECT_EQ(doc["link"].text, "2:5020/1");
  ASSERT_EQ(doc["runs"].items.size(), 3u);
  EXPECT_EQ(doc["runs"][0]["time"].text, "2026-12-17T10:00:00Z");
  EXPECT_EQ(doc["runs"][0]["local_time"].text, "2026-12-17 10:00:00");
  EXPECT_TRUE(doc["runs"][0]["change"].is_null());
  EXPECT_EQ(doc["runs"][1]["arcmail"].Int(), 123456);
  EXPECT_EQ(doc["runs"][1]["total"].Int(), 123711);
  EXPECT_EQ(doc["runs"][2]["change"].Int(), -123711);
  EXPECT_EQ(doc["trend"]["growing_runs"].Int(), 0);
  EXPECT_TRUE(doc["trend"]["waiting_since"].is_null());
  EXPECT_EQ(doc["trend"]["last_empty"].text, "2026-12-17T12:00:00Z");

  Table node = LinkTable();
  node.link.clear();
  node.trend.reset();
  ASSERT_TRUE(testing_support::ParseJson(RenderJson(node), &doc, &error)) << error;
  EXPECT_TRUE(doc["link"].is_null());
  EXPECT_FALSE(doc.Has("trend"));
}

}  // namespace
}  // namespace history
