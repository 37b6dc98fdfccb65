#include "report/json_report.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "report/json_writer.h"
#include "tests/support/json_parser.h"

namespace report {
namespace {

using testing_support::Json;

class JsonReportTest : public ::testing::Test {
 protected:
  JsonReportTest() {
    table_.SetToday(results::PackDate(1997, 10, 5));
    results::LinkTotals& old = table_.FindOrAddLink({2, 5020, 2, 0});
    old.NetMail = 3'000'000'000LL;  // beyond 32 bits
    old.ArcMail = 5'000'000'001LL;
    old.OldestDate = results::PackDate(1997, 8, 26);
    old.Dated = true;
    old.Ages.Add(results::Flavour::kCrash, results::ItemKind::kMessage, old.OldestDate, old.NetMail);
    old.Ages.Add(results::Flavour::kCrash, results::ItemKind::kAttachedFile, old.OldestDate, old.ArcMail);
    results::LinkTotals& box = table_.FindOrAddLink({2, 5020, 3, 7});
    box.Files = 999;  // only box files: no NetMail date, but dated items
    box.Ages.Add(results::Flavour::kHold, results::ItemKind::kBoxFile, results::PackDate(1997, 9, 30), 999);
    results::LinkTotals& fresh = table_.FindOrAddLink({2, 5020, 4, 0});
    fresh.NetMail = 1;
    fresh.OldestDate = table_.Today();
    fresh.Dated = true;
    fresh.Ages.Add(results::Flavour::kNormal, results::ItemKind::kPacket, fresh.OldestDate, 1);
    health_.missing_attachments.push_back({"C:\\OUT\\GONE.MO0", "/node/out/GONE.MO0", "C:\\NETMAIL\\2.msg",
                                           {2, 5020, 2, 0}});
    health_.unreadable_messages.push_back({"C:\\NETMAIL\\3.msg", "shorter than a message header"});
    platform::LocalTime written;
    written.year = 1997, written.month = 9, written.day = 20, written.hour = 8, written.minute = 30;
    health_.orphan_bundles.push_back({"C:\\OUT\\0000fffe.fr0", 4321, written});
    health_.passed_over_poll = 2;
    health_.passed_over_sent = 1;
    input_.table = &table_;
    input_.grand_total = 3'000'000'000LL + 5'000'000'001LL + 999 + 1;
    input_.health = &health_;
    input_.generated = {1997, 10, 5, 0, 9, 5, 3, 0};
    input_.utc_offset_minutes = 180;
    input_.node = "2:5020/1.0@fidonet";
    input_.origin = "Node \x8C\xAE\xE1\xAA\xA2\xA0";  // "Москва" in code page 866
    input_.alert_days = 14;
    input_.code_page = CodePage::k866;
  }

  Json Document() {
    Json doc;
    std::string error;
    const std::string text = BuildJsonReport(input_);
    EXPECT_TRUE(testing_support::ParseJson(text, &doc, &error)) << error << "\n" << text;
    return doc;
  }

  results::LinkTable table_;
  results::Health health_;
  JsonReportInput input_;
};

TEST_F(JsonReportTest, HeadAndTotals) {
  const Json doc = Document();
  EXPECT_EQ("tally", doc["tool"]["name"].text);
  EXPECT_EQ("1.80beta/OS2", doc["tool"]["version"].text);
  EXPECT_EQ("1997-10-05T09:05:03+03:00", doc["generated"].text);
  EXPECT_EQ("2:5020/1.0@fidonet", doc["node"].text);
  EXPECT_EQ("Node \xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0", doc["origin"].text);
  EXPECT_EQ(3'000'000'001LL, doc["total"]["netmail"].Int());
  EXPECT_EQ(5'000'000'001LL, doc["total"]["arcmail"].Int());
  EXPECT_EQ(999, doc["total"]["files"].Int());
  EXPECT_EQ(8'000'001'001LL, doc["total"]["total"].Int());
  EXPECT_EQ(3, doc["total"]["links"].Int());
}

TEST_F(JsonReportTest, LinksWithExactNumbersAndAges) {
  const Json links = Document()["links"];
  ASSERT_EQ(3u, links.items.size());
  const Json& old = links[0];
  EXPECT_EQ("2:5020/2.0", old["address"].text);
  EXPECT_EQ(2, old["zone"].Int());
  EXPECT_EQ(5020, old["net"].Int());
  EXPECT_EQ(2, old["node"].Int());
  EXPECT_EQ(0, old["point"].Int());
  EXPECT_EQ(3'000'000'000LL, old["netmail"].Int());
  EXPECT_EQ(8'000'000'001LL, old["total"].Int());
  EXPECT_EQ("100.0", old["share"].text);
  EXPECT_EQ("1997-08-26", old["oldest"].text);
  EXPECT_EQ(40, old["age_days"].Int());
  // Only box files: no oldest item.
  EXPECT_EQ("2:5020/3.7", links[1]["address"].text);
  EXPECT_EQ(7, links[1]["point"].Int());
  EXPECT_TRUE(links[1].Has("oldest"));
  EXPECT_TRUE(links[1]["oldest"].is_null());
  EXPECT_TRUE(links[1]["age_days"].is_null());
  EXPECT_EQ("0.0", links[1]["share"].text);
  EXPECT_EQ("1997-10-05", links[2]["oldest"].text);
  EXPECT_EQ(0, links[2]["age_days"].Int());

  // The oldest item of any kind, and per flavour bytes, items and oldest
  // date; a link of box files has a dated item all the same.
  const struct {
    std::size_t link;
    const char* date;
    std::int64_t age;
    const char* kind;
    const char* flavour;
  } oldest[] = {
      {0, "1997-08-26", 40, "message", "crash"},
      {1, "1997-09-30", 5, "box file", "hold"},
      {2, "1997-10-05", 0, "packet", "normal"},
  };
  for (const auto& o : oldest) {
    const Json& item = links[o.link]["oldest_item"];
    EXPECT_EQ(o.date, item["date"].text) << o.link;
    EXPECT_EQ(o.age, item["age_days"].Int()) << o.link;
    EXPECT_EQ(o.kind, item["kind"].text) << o.link;
    EXPECT_EQ(o.flavour, item["flavour"].text) << o.link;
  }
  const Json& crash = old["flavours"]["crash"];
  EXPECT_EQ(8'000'000'001LL, crash["bytes"].Int());
  EXPECT_EQ(2, crash["count"].Int());
  EXPECT_EQ("1997-08-26", crash["oldest"].text);
  for (const char* flavour : {"hold", "normal", "direct", "immediate"}) {
    EXPECT_EQ(0, old["flavours"][flavour]["count"].Int()) << flavour;
    EXPECT_TRUE(old["flavours"][flavour]["oldest"].is_null()) << flavour;
  }
}

TEST_F(JsonReportTest, HealthLists) {
  const Json health = Document()["health"];
  ASSERT_EQ(1u, health["missing_attachments"].items.size());
  const Json& missing = health["missing_attachments"][0];
  EXPECT_EQ("2:5020/2.0", missing["link"].text);
  EXPECT_EQ("C:\\OUT\\GONE.MO0", missing["file"].text);
  EXPECT_EQ("/node/out/GONE.MO0", missing["host_path"].text);
  EXPECT_EQ("C:\\NETMAIL\\2.msg", missing["named_in"].text);
  ASSERT_EQ(1u, health["unreadable_messages"].items.size());
  EXPECT_EQ("C:\\NETMAIL\\3.msg", health["unreadable_messages"][0]["file"].text);
  ASSERT_EQ(1u, health["orphan_bundles"].items.size());
  EXPECT_EQ("C:\\OUT\\0000fffe.fr0", health["orphan_bundles"][0]["name"].text);
  EXPECT_EQ(4321, health["orphan_bundles"][0]["size"].Int());
  EXPECT_EQ("1997-09-20T08:30:00", health["orphan_bundles"][0]["date"].text);
  ASSERT_EQ(1u, health["stale_links"].items.size());
  EXPECT_EQ("2:5020/2.0", health["stale_links"][0]["address"].text);
  EXPECT_EQ(40, health["stale_links"][0]["age_days"].Int());
  EXPECT_EQ("not delivered", health["stale_links"][0]["kind"].text);
  EXPECT_EQ(14, health["stale_links"][0]["alert_days"].Int());
  EXPECT_EQ(2, health["passed_over"]["poll"].Int());
  EXPECT_EQ(1, health["passed_over"]["sent"].Int());

  // A link is stale from exactly AlertDays days on.
  input_.alert_days = 40;
  EXPECT_EQ(1u, Document()["health"]["stale_links"].items.size());
  input_.alert_days = 41;
  EXPECT_TRUE(Document()["health"]["stale_links"].items.empty());
  // A link's own threshold: the box link of hold mail does not poll.
  const LinkAlertDays box_link_days = {{{2, 5020, 3, 7}, 5}};
  input_.link_alert_days = &box_link_days;
  const Json own = Document()["health"]["stale_links"];
  ASSERT_EQ(1u, own.items.size());
  EXPECT_EQ("2:5020/3.7", own[0]["address"].text);
  EXPECT_EQ("not collecting", own[0]["kind"].text);
  EXPECT_EQ(5, own[0]["alert_days"].Int());
}

// The mailer's flags: per link in "links" (only links with waiting mail)
// and all of them under health; the lint list with codes. Both are left
// out when the run gathered none.
TEST_F(JsonReportTest, MailerStateAndLint) {
  const Json none = Document();
  EXPECT_FALSE(none["health"].Has("mailer_state"));
  EXPECT_FALSE(none["health"].Has("lint"));
  EXPECT_FALSE(none["links"][0].Has("mailer_state"));

  results::MailerState state;
  state.busy_stale_hours = 6;
  results::LinkMailerState held;
  held.link = {2, 5020, 2, 0};
  platform::LocalTime written;
  written.year = 1997, written.month = 10, written.day = 4, written.hour = 9;
  held.busy.push_back({"bsy", "/out/139c0002.bsy", written, 86400, true});
  held.hold_until = 875000000;
  held.hold_until_local = {1997, 9, 23, 2, 10, 33, 20, 0};  // 07:33:20 UTC
  held.hold_expired = true;
  held.tries = results::TryRecord{1, 3, "connect: Connection refused"};
  results::LinkMailerState quiet;  // a link with no mail waiting
  quiet.link = {2, 5020, 9, 0};
  quiet.tries = results::TryRecord{4, 0, ""};
  state.links = {held, quiet};
  const std::vector<results::LintFinding> lint = {
      {results::LintCode::kOldTemporary, "/out/x.tmp", std::nullopt},
      {results::LintCode::kOldEmptyPoll, "/out/139c0002.clo", fido::FidoAddress{2, 5020, 2, 0}},
  };
  input_.mailer_state = &state;
  input_.lint = &lint;
  const Json doc = Document();

  const Json& link = doc["links"][0]["mailer_state"];
  EXPECT_EQ("2:5020/2.0", link["address"].text);
  ASSERT_EQ(1u, link["busy"].items.size());
  EXPECT_EQ("bsy", link["busy"][0]["kind"].text);
  EXPECT_EQ("/out/139c0002.bsy", link["busy"][0]["path"].text);
  EXPECT_EQ("1997-10-04T09:00:00", link["busy"][0]["written"].text);
  EXPECT_EQ(86400, link["busy"][0]["age_seconds"].Int());
  EXPECT_TRUE(link["busy"][0]["stale"].boolean);
  EXPECT_EQ("1997-09-23T10:33:20+03:00", link["hold_until"].text);
  EXPECT_TRUE(link["hold_expired"].boolean);
  EXPECT_EQ(1, link["tries"]["good"].Int());
  EXPECT_EQ(3, link["tries"]["failed"].Int());
  EXPECT_EQ("connect: Connection refused", link["tries"]["last_error"].text);
  EXPECT_FALSE(doc["links"][1].Has("mailer_state"));

  const Json& all = doc["health"]["mailer_state"];
  EXPECT_EQ(6, all["busy_stale_hours"].Int());
  ASSERT_EQ(2u, all["links"].items.size());
  EXPECT_EQ("2:5020/9.0", all["links"][1]["address"].text);
  EXPECT_TRUE(all["links"][1]["busy"].items.empty());
  EXPECT_TRUE(all["links"][1]["hold_until"].is_null());
  EXPECT_FALSE(all["links"][1]["hold_expired"].boolean);
  EXPECT_EQ(4, all["links"][1]["tries"]["good"].Int());

  const Json& findings = doc["health"]["lint"];
  ASSERT_EQ(2u, findings.items.size());
  EXPECT_EQ("old-temporary", findings[0]["code"].text);
  EXPECT_EQ("/out/x.tmp", findings[0]["path"].text);
  EXPECT_TRUE(findings[0]["link"].is_null());
  EXPECT_EQ("old-empty-poll", findings[1]["code"].text);
  EXPECT_EQ("2:5020/2.0", findings[1]["link"].text);
}

// What the mailer's configuration says of each link: a name, a pause, its
// own alert days; none of it, and no list of missing outbounds, without it.
TEST_F(JsonReportTest, PerLinkSettings) {
  const Json plain = Document();
  EXPECT_FALSE(plain["links"][0].Has("name"));
  EXPECT_FALSE(plain["links"][0].Has("paused"));
  EXPECT_FALSE(plain["health"].Has("missing_outbounds"));

  const std::map<fido::FidoAddress, std::string> names = {{{2, 5020, 2, 0}, "Uplink \x8C"}, {{2, 5020, 4, 0}, ""}};
  const std::set<fido::FidoAddress> paused = {{2, 5020, 3, 7}};
  const LinkAlertDays own_days = {{{2, 5020, 2, 0}, 41}, {{2, 5020, 3, 7}, 30}, {{2, 5020, 4, 0}, 1}};
  input_.link_names = &names;
  input_.paused_links = &paused;
  input_.link_alert_days = &own_days;
  health_.missing_outbounds = {"/spool/out"};
  input_.alert_days = 1;
  const Json doc = Document();
  EXPECT_EQ("Uplink \xD0\x9C", doc["links"][0]["name"].text);
  EXPECT_FALSE(doc["links"][0].Has("paused"));
  EXPECT_TRUE(doc["links"][1]["paused"].boolean);
  EXPECT_FALSE(doc["links"][2].Has("name"));  // an empty name is none
  // 2:5020/2 is 40 days old but stale only after its own 41, the box link
  // 2:5020/3.7 only after its own 30; 2:5020/4 is new today.
  EXPECT_TRUE(doc["health"]["stale_links"].items.empty());
  ASSERT_EQ(1u, doc["health"]["missing_outbounds"].items.size());
  EXPECT_EQ("/spool/out", doc["health"]["missing_outbounds"][0].text);
}

// Each link and the total count their items in the age buckets (5 Oct 97:
// 2:5020/2 has two items of 40 days, 2:5020/3.7 one of 5 days, 2:5020/4
// one of today), with the bounds at the top; other bounds, other buckets.
TEST_F(JsonReportTest, AgeBuckets) {
  const struct {
    AgeBuckets bounds;
    std::vector<std::string> names;
    // per link, then the total: per bucket items and bytes
    std::vector<std::vector<std::pair<std::int64_t, std::int64_t>>> rows;
  } cases[] = {
      {DefaultAgeBuckets(),
       {"1d", "3d", "7d", "14d", "28d", "older"},
       {{{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {2, 8'000'000'001LL}},
        {{0, 0}, {0, 0}, {1, 999}, {0, 0}, {0, 0}, {0, 0}},
        {{1, 1}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
        {{1, 1}, {0, 0}, {1, 999}, {0, 0}, {0, 0}, {2, 8'000'000'001LL}}}},
      {{7},
       {"7d", "older"},
       {{{0, 0}, {2, 8'000'000'001LL}}, {{1, 999}, {0, 0}}, {{1, 1}, {0, 0}}, {{2, 1000}, {2, 8'000'000'001LL}}}},
  };
  for (const auto& c : cases) {
    input_.age_buckets = &c.bounds;
    const Json doc = Document();
    ASSERT_EQ(c.bounds.size(), doc["age_bucket_days"].items.size());
    for (std::size_t i = 0; i < c.bounds.size(); ++i) EXPECT_EQ(c.bounds[i], doc["age_bucket_days"][i].Int());
    for (std::size_t row = 0; row < c.rows.size(); ++row) {
      const Json& buckets = row < 3 ? doc["links"][row]["age_buckets"] : doc["total"]["age_buckets"];
      ASSERT_EQ(c.names.size(), buckets.items.size()) << row;
      for (std::size_t i = 0; i < c.names.size(); ++i) {
        EXPECT_EQ(c.names[i], buckets[i]["bucket"].text) << row << " " << i;
        EXPECT_EQ(c.rows[row][i].first, buckets[i]["count"].Int()) << row << " " << i;
        EXPECT_EQ(c.rows[row][i].second, buckets[i]["bytes"].Int()) << row << " " << i;
      }
    }
  }
}

// The history's figures of a link, when the run was recorded: times in UTC,
// none as null; no member without a history or for a link it gave nothing.
TEST_F(JsonReportTest, TrendOfEachLink) {
  EXPECT_FALSE(Document()["links"][0].Has("trend"));
  LinkTrends trends;
  LinkTrendFigures& t = trends[{2, 5020, 2, 0}];
  t.change_since_previous = -500;
  t.growing_runs = 3;
  t.waiting_since = 874756800;
  t.last_empty = -3600;
  trends[{2, 5020, 4, 0}].change_since_week = 7;
  input_.trends = &trends;
  const Json links = Document()["links"];
  const Json& first = links[0]["trend"];
  EXPECT_EQ(-500, first["change_since_previous"].Int());
  EXPECT_TRUE(first.Has("change_since_week") && first["change_since_week"].is_null());
  EXPECT_EQ(3, first["growing_runs"].Int());
  EXPECT_EQ("1997-09-20T12:00:00Z", first["waiting_since"].text);
  EXPECT_EQ("1969-12-31T23:00:00Z", first["last_empty"].text);
  EXPECT_FALSE(links[1].Has("trend"));
  const Json& third = links[2]["trend"];
  EXPECT_TRUE(third["change_since_previous"].is_null());
  EXPECT_EQ(7, third["change_since_week"].Int());
  EXPECT_EQ(0, third["growing_runs"].Int());
  EXPECT_TRUE(third.Has("waiting_since") && third["waiting_since"].is_null());
}

TEST_F(JsonReportTest, HostPathsThatAreNotUtf8AreConverted) {
  health_.missing_attachments[0].host_path = "/node/\x8C.MO0";
  EXPECT_EQ("/node/\xD0\x9C.MO0", Document()["health"]["missing_attachments"][0]["host_path"].text);
  input_.utc_offset_minutes = -330;
  EXPECT_EQ("1997-10-05T09:05:03-05:30", Document()["generated"].text);
}

}  // namespace
}  // namespace report
