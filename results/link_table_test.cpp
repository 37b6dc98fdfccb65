#include "results/link_table.h"

#include <gtest/gtest.h>

#include "common/fatal_error.h"

namespace results {
namespace {

TEST(LinkTableTest, TodayIsThePackedDate) {
  LinkTable table;
  platform::LocalTime now;
  now.year = 1997;
  now.month = 3;
  now.day = 15;
  table.ComputeToday(now);
  EXPECT_EQ(8815, table.Today());
}

TEST(LinkTableTest, FindsOrAddsByAllFourFields) {
  LinkTable table;
  table.SetToday(8815);
  LinkTotals& a = table.FindOrAddLink({2, 5020, 1, 0});
  EXPECT_EQ(8815, a.OldestDate);
  EXPECT_EQ(0, a.NetMail + a.ArcMail + a.Files);
  a.NetMail += 10;
  table.FindOrAddLink({2, 5020, 1, 5});
  EXPECT_EQ(10, table.FindOrAddLink({2, 5020, 1, 0}).NetMail);
  ASSERT_EQ(2u, table.Count());
  EXPECT_EQ((fido::FidoAddress{2, 5020, 1, 5}), table.Links()[1].Address);
  EXPECT_EQ((fido::FidoAddress{2, 5020, 1, 5}), table.FindOrAddLink({2, 5020, 1, 5}).Address);
  EXPECT_EQ(2u, table.Count());
}

TEST(LinkTableTest, OneLinkBeyondTheBoundEndsTheRun) {
  LinkTable table;
  // Every node number of net 1:0 is one link: exactly the bound.
  static_assert(kMaxLinks == 65536);
  for (std::uint32_t node = 0; node < kMaxLinks; ++node) {
    table.FindOrAddLink({1, 0, static_cast<std::uint16_t>(node), 0});
  }
  table.FindOrAddLink({1, 0, 5, 0});  // an existing link is still found
  try {
    table.FindOrAddLink({1, 1, 0, 1});
    ADD_FAILURE();
  } catch (const common::Fatal& f) {
    EXPECT_EQ("Too many links in the outbound: tally handles at most 65536 links.", f.message);
  }
  EXPECT_EQ(kMaxLinks, table.Count());
}

}  // namespace
}  // namespace results
