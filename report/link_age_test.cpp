#include "report/link_age.h"

#include <gtest/gtest.h>

#include <string>

namespace report {
namespace {

using results::PackDate;

// A table dated 1997-10-05 holding, per link, its oldest date (or none
// for a link of box files only).
results::LinkTable TableOf(const std::vector<std::pair<fido::FidoAddress, std::int32_t>>& links) {
  results::LinkTable table;
  table.SetToday(PackDate(1997, 10, 5));
  for (const auto& [address, oldest] : links) {
    results::LinkTotals& link = table.FindOrAddLink(address);
    link.NetMail = 1;
    link.OldestDate = oldest;
    link.Dated = oldest != 0;
    if (oldest != 0) link.Ages.Add(results::Flavour::kNormal, results::ItemKind::kMessage, oldest, 1);
  }
  return table;
}

std::string Describe(const std::vector<StaleLink>& stale) {
  std::string out;
  for (const StaleLink& s : stale) out += s.address + " " + IsoDate(s.oldest) + " " + std::to_string(s.age_days) + "; ";
  return out;
}

// The links at least AlertDays old, the oldest first and equal ages in
// address order (numbers, not text); links without a date never.
TEST(StaleLinksTest, OldestFirstThenByAddress) {
  const results::LinkTable table = TableOf({
      {{2, 5020, 10, 0}, PackDate(1997, 9, 21)},  // 14 days: just stale
      {{2, 5020, 9, 0}, PackDate(1997, 9, 21)},   // the same age, a smaller address
      {{2, 5020, 3, 0}, PackDate(1997, 9, 22)},   // 13 days: not yet
      {{1, 65535, 1, 0}, PackDate(1997, 6, 1)},   // the oldest, met after the others
      {{2, 5020, 4, 0}, 0},                       // box files only: no date
      {{2, 5020, 5, 1}, PackDate(1997, 10, 5)},   // today
  });
  const struct {
    int alert_days;
    const char* stale;
  } cases[] = {
      {14,
       "1:65535/1.0 1997-06-01 126; 2:5020/9.0 1997-09-21 14; 2:5020/10.0 1997-09-21 14; "},
      {15, "1:65535/1.0 1997-06-01 126; "},
      {127, ""},
      {1,
       "1:65535/1.0 1997-06-01 126; 2:5020/9.0 1997-09-21 14; 2:5020/10.0 1997-09-21 14; "
       "2:5020/3.0 1997-09-22 13; "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.stale, Describe(StaleLinks(table, c.alert_days))) << c.alert_days;
  }
  EXPECT_EQ("", Describe(StaleLinks(results::LinkTable(), 1)));
}

// Ages are whole days between the dates, never negative, and a link
// without a date has none.
TEST(StaleLinksTest, OldestAgeDays) {
  const std::int32_t today = PackDate(1997, 10, 5);
  results::LinkTotals link;
  EXPECT_FALSE(OldestAgeDays(link, today).has_value());
  link.Dated = true;
  const struct {
    std::int32_t oldest;
    int days;
  } cases[] = {
      {PackDate(1997, 10, 5), 0},
      {PackDate(1997, 10, 6), 0},  // a date after today (a clock set wrong)
      {PackDate(1997, 9, 5), 30},
      {PackDate(1996, 10, 5), 365},
      {PackDate(1980, 1, 1), 6487},
  };
  for (const auto& c : cases) {
    link.OldestDate = c.oldest;
    EXPECT_EQ(c.days, OldestAgeDays(link, today).value_or(-1)) << IsoDate(c.oldest);
  }
}

// A link is stale by its oldest item of any kind, box files included, and
// says whether hold mail (the link does not poll) or mail we are to
// deliver is the oldest; when both are as old, the link does not poll.
TEST(StaleLinksTest, ByOldestItemWithItsKind) {
  using results::Flavour;
  using results::ItemKind;
  results::LinkTable table;
  table.SetToday(PackDate(1997, 10, 5));
  struct Item {
    Flavour flavour;
    std::int32_t date;
  };
  const struct {
    fido::FidoAddress address;
    std::vector<Item> items;
  } links[] = {
      {{2, 5020, 1, 0}, {{Flavour::kHold, PackDate(1997, 9, 1)}, {Flavour::kCrash, PackDate(1997, 9, 20)}}},
      {{2, 5020, 2, 0}, {{Flavour::kHold, PackDate(1997, 9, 20)}, {Flavour::kCrash, PackDate(1997, 9, 2)}}},
      {{2, 5020, 3, 0}, {{Flavour::kDirect, PackDate(1997, 9, 3)}, {Flavour::kHold, PackDate(1997, 9, 3)}}},
      {{2, 5020, 4, 0}, {{Flavour::kNormal, PackDate(1997, 9, 4)}}},
      {{2, 5020, 5, 0}, {{Flavour::kHold, PackDate(1997, 10, 1)}}},  // 4 days: not stale
      {{2, 5020, 6, 0}, {}},                                         // no item at all
  };
  for (const auto& l : links) {
    results::LinkTotals& link = table.FindOrAddLink(l.address);
    for (const Item& item : l.items) link.Ages.Add(item.flavour, ItemKind::kBoxFile, item.date, 1);
  }
  std::string out;
  for (const StaleLink& s : StaleLinks(table, 14)) {
    out += s.address + " " + std::to_string(s.age_days) + " " + std::string(StaleKind(s)) + "; ";
  }
  EXPECT_EQ(
      "2:5020/1.0 34 not collecting; 2:5020/2.0 33 not delivered; 2:5020/3.0 32 not collecting; "
      "2:5020/4.0 31 not delivered; ",
      out);
  EXPECT_FALSE(OldestItemAgeDays(table.Links().back(), table.Today()).has_value());
}

}  // namespace
}  // namespace report
