#include "report/sorting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace report {
namespace {

using fido::AddressText;
using fido::FidoAddress;
using results::LinkTable;
using results::LinkTotals;

LinkTotals Link(FidoAddress address, std::int64_t netmail, std::int64_t arcmail = 0, std::int64_t files = 0) {
  LinkTotals link;
  link.Address = address;
  link.NetMail = netmail;
  link.ArcMail = arcmail;
  link.Files = files;
  link.OldestDate = static_cast<std::int32_t>(netmail % 1000);
  return link;
}

LinkTable TableOf(const std::vector<LinkTotals>& links) {
  LinkTable table;
  for (const LinkTotals& link : links) table.FindOrAddLink(link.Address) = link;
  return table;
}

std::string Describe(const LinkView& view) {
  std::string out;
  for (const LinkTotals* link : view) {
    out += AddressText(link->Address) + "=" + std::to_string(link->Total()) + "@" +
           std::to_string(link->OldestDate) + " ";
  }
  return out;
}

// The table in the order in which its links were met.
std::string Describe(const LinkTable& table) {
  LinkView view;
  for (const LinkTotals& link : table.Links()) view.push_back(&link);
  return Describe(view);
}

TEST(SortingTest, AddressAfterComparesFieldsAsUnsignedNumbers) {
  const struct {
    FidoAddress a, b;
    bool after;
  } cases[] = {
      {{2, 100, 1, 0}, {2, 50, 1, 0}, true},      // numeric, not textual
      {{2, 50, 1, 0}, {2, 100, 1, 0}, false},
      {{2, 1, 1, 0}, {1, 999, 9, 0}, true},       // zone decides first
      {{1, 999, 9, 0}, {2, 1, 1, 0}, false},
      {{2, 5020, 1, 1}, {2, 5020, 1, 0}, true},   // point 0 comes first
      {{2, 5020, 2, 0}, {2, 5020, 1, 9}, true},   // node before point
      {{65535, 0, 0, 0}, {1, 0, 0, 0}, true},     // 65535 is the greatest
      {{1, 65535, 0, 0}, {1, 32767, 0, 0}, true},
      {{1, 2, 3, 65535}, {1, 2, 3, 65534}, true},
      {{1, 2, 3, 4}, {1, 2, 3, 4}, false},        // equal is not after
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.after, AddressAfter(c.a, c.b)) << AddressText(c.a) << " after " << AddressText(c.b);
  }
}

TEST(SortingTest, SizeAfterPutsTheSmallerTotalLater) {
  const struct {
    LinkTotals a, b;
    bool after;
  } cases[] = {
      {Link({1, 1, 1, 0}, 10), Link({1, 1, 2, 0}, 20), true},
      {Link({1, 1, 2, 0}, 20), Link({1, 1, 1, 0}, 10), false},
      // The total is the sum of all three counts.
      {Link({1, 1, 1, 0}, 5, 5, 5), Link({1, 1, 2, 0}, 14), false},
      // Equal totals: address order.
      {Link({1, 1, 2, 0}, 10), Link({1, 1, 1, 0}, 4, 6), true},
      {Link({1, 1, 1, 0}, 10), Link({1, 1, 2, 0}, 4, 6), false},
      // Totals beyond 32 bits compare as the numbers they are.
      {Link({1, 1, 1, 0}, 2147483647, 1), Link({1, 1, 2, 0}, 2147483647), false},
      {Link({1, 1, 1, 0}, 1LL << 32), Link({1, 1, 2, 0}, 1), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.after, SizeAfter(c.a, c.b)) << AddressText(c.a.Address) << " after " << AddressText(c.b.Address);
  }
}

// Every arrangement of the same links sorts to one order, with each
// entry's fields kept together.
TEST(SortingTest, EveryPermutationSortsToTheSameOrder) {
  std::vector<LinkTotals> links = {
      Link({1, 999, 9, 0}, 300),       Link({2, 1, 1, 0}, 3000000000LL), Link({2, 50, 1, 0}, 100, 200),
      Link({2, 100, 1, 0}, 300),       Link({2, 100, 1, 1}, 0),          Link({65535, 1, 1, 0}, 7),
  };
  const std::string by_address =
      "1:999/9.0=300@300 2:1/1.0=3000000000@0 2:50/1.0=300@100 2:100/1.0=300@300 2:100/1.1=0@0 "
      "65535:1/1.0=7@7 ";
  const std::string by_size =
      "2:1/1.0=3000000000@0 1:999/9.0=300@300 2:50/1.0=300@100 2:100/1.0=300@300 65535:1/1.0=7@7 "
      "2:100/1.1=0@0 ";
  std::sort(links.begin(), links.end(),
            [](const LinkTotals& x, const LinkTotals& y) { return AddressAfter(y.Address, x.Address); });
  do {
    const LinkTable table = TableOf(links);
    const std::string met = Describe(table);
    ASSERT_EQ(by_address, Describe(ByAddress(table))) << "from " << met;
    ASSERT_EQ(by_size, Describe(BySize(table))) << "from " << met;
    // A view leaves the table as it was.
    ASSERT_EQ(met, Describe(table));
  } while (std::next_permutation(links.begin(), links.end(), [](const LinkTotals& x, const LinkTotals& y) {
    return AddressAfter(y.Address, x.Address);
  }));
}

TEST(SortingTest, EmptyAndSingleTables) {
  const LinkTable empty;
  EXPECT_TRUE(ByAddress(empty).empty());
  EXPECT_TRUE(BySize(empty).empty());

  const LinkTable one = TableOf({Link({2, 5020, 1, 0}, 5)});
  EXPECT_EQ("2:5020/1.0=5@5 ", Describe(BySize(one)));
  EXPECT_EQ("2:5020/1.0=5@5 ", Describe(ByAddress(one)));
}

}  // namespace
}  // namespace report
