#include "report/html_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/status_fixture.h"

namespace report {
namespace {

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The row of the link whose address is `address`, up to its end.
std::string RowOf(const std::string& page, const std::string& address) {
  const std::size_t at = page.find("data-address=\"" + address + "\"");
  if (at == std::string::npos) return {};
  return page.substr(at, page.find("</tr>", at) - at);
}

TEST(HtmlEscapeTest, MarkupCharactersBecomeReferences) {
  const struct {
    std::string_view in;
    std::string_view out;
  } cases[] = {
      {"", ""},
      {"plain C:\\FIDO\\OUT", "plain C:\\FIDO\\OUT"},
      {"<script>", "&lt;script&gt;"},
      {"a & b", "a &amp; b"},
      {"\"double\" 'single'", "&quot;double&quot; &#39;single&#39;"},
      {"&amp;", "&amp;amp;"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.out, HtmlEscape(c.in)) << c.in;
}

TEST(HtmlReportTest, SelfContainedPageWithOneRowPerLink) {
  const results::Results r = testing_support::AllHealthResults();
  const std::string page = BuildHtmlReport(testing_support::StatusOf(r));
  EXPECT_EQ(0u, page.find("<!DOCTYPE html>\n"));
  EXPECT_EQ('\n', page.back());
  // The links with something waiting, and the one with only a call flag.
  EXPECT_EQ(r.table.Count() + 1, Count(page, "<tr class=\"link "));
  // Nothing is fetched: no external script, style sheet, image or font.
  for (const char* external : {"src=", "href=", "@import", "url(", "http:", "https:"}) {
    EXPECT_EQ(std::string::npos, page.find(external)) << external;
  }
  EXPECT_EQ(1u, Count(page, "<script>"));
  EXPECT_NE(std::string::npos, page.find("prefers-color-scheme:dark"));
  EXPECT_NE(std::string::npos, page.find("@media print"));
  // The numbers beyond 32 bits stay exact, in the row and in the totals.
  EXPECT_NE(std::string::npos, RowOf(page, "2:5020/16.0").find(">5000000000</td>"));
  EXPECT_NE(std::string::npos, page.find("<dd class=\"total\">" + std::to_string(r.grand_total) + "</dd>"));
  // Every health list with its count.
  for (const char* list : {"missing_attachments\"", "unreadable_messages\"", "orphan_bundles\"", "stale_links\""}) {
    EXPECT_NE(std::string::npos, page.find("id=\"" + std::string(list))) << list;
  }
  EXPECT_NE(std::string::npos, page.find("Missing attachments (<span class=\"count\">2</span>)"));
  EXPECT_NE(std::string::npos, page.find("<dd class=\"poll\">3</dd>"));
}

// A link with the mailer's flags and nothing waiting has a row of zeros
// with its mailer cell, in address order among the others; a link with
// both has one row. The header still counts the links with something
// waiting.
TEST(HtmlReportTest, LinkWithOnlyTheMailersFlagsHasARow) {
  results::Results r = testing_support::AllHealthResults();
  results::LinkMailerState held;
  held.link = {2, 5020, 13, 5};
  held.hold_until = 1790000000;
  held.hold_until_local = {2026, 9, 21, 1, 16, 13, 20, 0};
  results::LinkMailerState tried;
  tried.link = {1, 1, 1, 0};
  tried.tries = results::TryRecord{3, 0, ""};
  r.mailer_state.links.push_back(held);
  r.mailer_state.links.push_back(tried);
  const std::string page = BuildHtmlReport(testing_support::StatusOf(r));
  std::vector<std::string> order;
  for (std::size_t at = page.find("<tr class=\"link "); at != std::string::npos;
       at = page.find("<tr class=\"link ", at + 1)) {
    const std::size_t from = page.find("data-address=\"", at) + 14;
    order.push_back(page.substr(from, page.find('"', from) - from));
  }
  const std::vector<std::string> want = {"1:1/1.0",     "2:5020/10.0", "2:5020/11.0", "2:5020/12.0",
                                         "2:5020/13.0", "2:5020/13.5", "2:5020/14.0", "2:5020/15.0",
                                         "2:5020/16.0", "2:5020/17.0", "2:5020/99.1", "2:5020/200.0"};
  EXPECT_EQ(want, order);
  const struct {
    const char* address;
    const char* mailer;
  } idle[] = {
      {"1:1/1.0", "<td class=\"mailer\" data-value=\"0\">tries: 3 good, 0 failed</td>"},
      {"2:5020/13.5", "<td class=\"mailer\" data-value=\"0\">held until 2026-09-21T16:13:20</td>"},
      {"2:5020/200.0", "<td class=\"mailer\" data-value=\"1\">calling</td>"},
  };
  for (const auto& c : idle) {
    const std::string row = RowOf(page, c.address);
    for (const char* kind : {"netmail", "arcmail", "files", "total"}) {
      EXPECT_NE(std::string::npos, row.find(std::string("<td class=\"num ") + kind + "\" data-value=\"0\">0</td>"))
          << c.address << " " << kind << "\n" << row;
    }
    EXPECT_NE(std::string::npos, row.find("<td class=\"num share\" data-value=\"0.0\">0.0 %</td>")) << row;
    EXPECT_NE(std::string::npos, row.find("<td class=\"num age\" data-value=\"-1\">&#8212;</td>")) << row;
    EXPECT_NE(std::string::npos, row.find(c.mailer)) << row;
  }
  EXPECT_EQ(1u, Count(page, "data-address=\"2:5020/16.0\""));
  EXPECT_NE(std::string::npos, page.find("<dd class=\"links\">" + std::to_string(r.table.Count()) + "</dd>"));
}

// Each row is shaded by its age band, and the age and the band are also
// written in its cell, so that colour is never the only sign.
TEST(HtmlReportTest, AgeBandsShadeAndLabelTheRows) {
  const results::Results r = testing_support::AllHealthResults();
  const struct {
    const char* address;
    int band;
    const char* age_text;
  } cases[] = {
      {"2:5020/10.0", 0, ">0 days<br><span class=\"what muted\">message, normal</span></td>"},
      {"2:5020/11.0", 0, ">6 days<br>"},
      {"2:5020/12.0", 1, ">7 days <span class=\"band\">(&#8805;&#8201;7)</span>"},
      {"2:5020/13.0", 2, ">14 days <span class=\"band\">(&#8805;&#8201;14)</span>"},
      {"2:5020/14.0", 3, ">21 days"},
      {"2:5020/15.0", 4, ">28 days <span class=\"band\">(&#8805;&#8201;28)</span>"},
      {"2:5020/16.0", 4, ">40 days"},
      // The oldest item of any kind counts, not the NetMail (3 days).
      {"2:5020/17.0", 4, ">30 days <span class=\"band\">(&#8805;&#8201;28)</span><br><span class=\"what muted\">"
                         "flow file entry, hold</span>"},
      {"2:5020/99.1", 0, "data-value=\"-1\">&#8212;</td>"},  // no item counted: no date
  };
  const std::string page = BuildHtmlReport(testing_support::StatusOf(r));
  for (const auto& c : cases) {
    const std::string row = RowOf(page, c.address);
    ASSERT_FALSE(row.empty()) << c.address;
    EXPECT_NE(std::string::npos, page.find("<tr class=\"link band-" + std::to_string(c.band) + "\" data-address=\"" +
                                           c.address + "\""))
        << c.address;
    EXPECT_NE(std::string::npos, row.find(c.age_text)) << c.address << "\n" << row;
  }
  // Other bounds move the rows into other bands.
  report::StatusInput in = testing_support::StatusOf(r);
  in.age_bands = {1, 2, 3, 41};
  const std::string other = BuildHtmlReport(in);
  EXPECT_NE(std::string::npos, other.find("<tr class=\"link band-3\" data-address=\"2:5020/16.0\""));
  EXPECT_NE(std::string::npos, other.find("<tr class=\"link band-3\" data-address=\"2:5020/12.0\""));
}

// A stale link's row says why its mail waits; each row gives its items
// by flavour; the list of stale links says what the oldest item is and
// the threshold, a link's own included.
TEST(HtmlReportTest, StaleKindAndFlavours) {
  const results::Results r = testing_support::AllHealthResults();
  report::StatusInput in = testing_support::StatusOf(r);
  const LinkAlertDays own = {{{2, 5020, 11, 0}, 5}};
  in.link_alert_days = &own;
  const std::string page = BuildHtmlReport(in);
  const struct {
    const char* address;
    const char* stale;
    const char* flavours;
  } rows[] = {
      {"2:5020/17.0", "not collecting", "hold 1, normal 1, crash 1"},
      {"2:5020/16.0", "not delivered", "normal 1"},
      {"2:5020/11.0", "not delivered", "normal 1"},  // 6 days, its own threshold 5
      {"2:5020/12.0", "", "normal 1"},
      {"2:5020/99.1", "", ""},
  };
  for (const auto& c : rows) {
    const std::string row = RowOf(page, c.address);
    EXPECT_NE(std::string::npos, row.find(std::string("<td class=\"stale\" data-value=\"") + c.stale + "\">" + c.stale +
                                          "</td>"))
        << c.address << "\n" << row;
    EXPECT_NE(std::string::npos,
              row.find(std::string("<td class=\"flavours\" data-value=\"") + c.flavours + "\">" + c.flavours + "</td>"))
        << c.address << "\n" << row;
  }
  EXPECT_NE(std::string::npos, page.find("Links waiting 14 days or more (<span class=\"count\">6</span>)"));
  EXPECT_NE(std::string::npos,
            page.find("<tr><td>2:5020/17.0</td><td>2026-10-31</td><td>flow file entry, hold</td>"
                      "<td class=\"num\">30 days</td><td class=\"num\">14 days</td><td>not collecting</td></tr>"))
      << page;
  EXPECT_NE(std::string::npos, page.find("<tr><td>2:5020/11.0</td><td>2026-11-24</td><td>message, normal</td>"
                                         "<td class=\"num\">6 days</td><td class=\"num\">5 days</td>"))
      << page;
}

// A link's row says in words what the mailer's flags tell: busy or
// calling, a stale flag with its age, a hold and whether it has passed, the
// tries with the last error escaped; a link without flags has an empty cell.
TEST(HtmlReportTest, MailerStateInTheRow) {
  const results::Results all = testing_support::AllHealthResults();
  const results::Results hostile = testing_support::HostileResults();
  const std::string all_page = BuildHtmlReport(testing_support::StatusOf(all));
  const std::string hostile_page = BuildHtmlReport(testing_support::StatusOf(hostile));
  const struct {
    const std::string* page;
    const char* address;
    std::string cell;
  } rows[] = {
      {&all_page, "2:5020/16.0",
       "<td class=\"mailer\" data-value=\"15\">stale busy flag, 1440 h old<br>hold expired 2026-09-21T16:13:20<br>"
       "tries: 0 good, 7 failed; last error: connect: Connection timed out</td>"},
      {&all_page, "2:5020/17.0", "<td class=\"mailer\" data-value=\"0\"></td>"},
      {&hostile_page, "2:5020/1.0",
       "<td class=\"mailer\" data-value=\"15\">stale busy flag, 51 h old<br>calling<br>"
       "hold expired 2026-11-29T02:33:20<br>tries: 2 good, 5 failed; last error: " +
           HtmlEscape(testing_support::kHostileText) + "</td>"},
  };
  for (const auto& c : rows) {
    const std::string row = RowOf(*c.page, c.address);
    EXPECT_NE(std::string::npos, row.find(c.cell)) << c.address << "\n" << row;
  }
  EXPECT_EQ(1u, Count(all_page, "<th scope=\"col\" data-sort=\"num\">Mailer</th>"));
}

// The lint list gives its count and each finding's code, file and link,
// the file escaped; an outbound without findings says so.
TEST(HtmlReportTest, LintListWithCountAndEntries) {
  const results::Results hostile = testing_support::HostileResults();
  const std::string page = BuildHtmlReport(testing_support::StatusOf(hostile));
  const std::size_t at = page.find("<section class=\"health\" id=\"lint\">");
  ASSERT_NE(std::string::npos, at) << page;
  const std::string section = page.substr(at, page.find("</section>", at) - at);
  EXPECT_NE(std::string::npos, section.find("Outbound lint (<span class=\"count\">2</span>)")) << section;
  EXPECT_NE(std::string::npos,
            section.find("<tr><td>empty-bundle</td><td>out/" + HtmlEscape(testing_support::kHostileText) +
                         ".mo0</td><td>&#8212;</td></tr>\n<tr><td>old-empty-poll</td><td>out/139c0001.clo</td>"
                         "<td>2:5020/1.0</td></tr>"))
      << section;

  const results::Results none = testing_support::HubResults(1);
  const std::string empty = BuildHtmlReport(testing_support::StatusOf(none));
  EXPECT_NE(std::string::npos, empty.find("Outbound lint (<span class=\"count\">0</span>)</h2>\n<p class=\"none\">None.</p>"));
}

// The bars are drawn to the scale of the largest link: it fills the cell.
TEST(HtmlReportTest, BarsToScale) {
  results::Results r = testing_support::HubResults(0);
  r.table.FindOrAddLink({1, 1, 1, 0}).NetMail = 400;
  r.table.FindOrAddLink({1, 1, 2, 0}).ArcMail = 100;
  r.table.FindOrAddLink({1, 1, 2, 0}).Files = 100;
  r.grand_total = 600;
  const std::string page = BuildHtmlReport(testing_support::StatusOf(r));
  EXPECT_NE(std::string::npos, RowOf(page, "1:1/1.0").find("seg netmail\" style=\"width:100.00%\""));
  EXPECT_NE(std::string::npos, RowOf(page, "1:1/2.0").find("seg arcmail\" style=\"width:25.00%\""));
  EXPECT_NE(std::string::npos, RowOf(page, "1:1/2.0").find("seg files\" style=\"width:25.00%\""));
  EXPECT_EQ(std::string::npos, RowOf(page, "1:1/2.0").find("seg netmail"));
}

TEST(HtmlReportTest, EmptyOutboundGivesAnEmptyTable) {
  const results::Results r = testing_support::HubResults(0);
  const std::string page = BuildHtmlReport(testing_support::StatusOf(r));
  EXPECT_EQ(0u, Count(page, "<tr class=\"link "));
  EXPECT_NE(std::string::npos, page.find("<dd class=\"links\">0</dd>"));
  EXPECT_NE(std::string::npos, page.find("<dd class=\"total\">0</dd>"));
}

// A subject, a file name or a reason that holds markup is shown as text.
TEST(HtmlReportTest, TextFromTheNodeNeverBecomesMarkup) {
  const results::Results r = testing_support::HostileResults();
  report::StatusInput in = testing_support::StatusOf(r);
  in.node = "2:5020/1.0<b>";
  const std::string page = BuildHtmlReport(in);
  EXPECT_EQ(1u, Count(page, "<script>"));
  EXPECT_EQ(std::string::npos, page.find("<b>"));
  EXPECT_EQ(std::string::npos, page.find("alert(\"x\")"));
  const std::string escaped = HtmlEscape(testing_support::kHostileText);
  // The subject word, the host path, the message file (twice), the reason,
  // the last error of the mailer's tries and the lint finding's file.
  EXPECT_EQ(7u, Count(page, escaped)) << page;
  EXPECT_NE(std::string::npos, page.find("Test Node &amp; &quot;Friends&quot;"));
}

// Text of the node's files is converted from its code page.
TEST(HtmlReportTest, NodeTextIsConvertedFromTheCodePage) {
  results::Results r = testing_support::HostileResults();
  r.health.unreadable_messages[0].file = "\x8C\xAE\xE1\xAA\xA2\xA0.msg";  // "Москва" in code page 866
  report::StatusInput in = testing_support::StatusOf(r);
  in.code_page = CodePage::k866;
  EXPECT_NE(std::string::npos, BuildHtmlReport(in).find("<td>\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0.msg</td>"));
}

}  // namespace
}  // namespace report
