#include "results/item_ages.h"

#include <gtest/gtest.h>

#include "results/link_table.h"

namespace results {
namespace {

// Items of several flavours: per flavour the sums and the oldest date, and
// the oldest item overall with its kind; of items of the same date, the
// first flavour (hold first), then the first kind is the oldest.
TEST(ItemAgesTest, SumsPerFlavourAndKeepsTheOldest) {
  ItemAges ages;
  EXPECT_FALSE(ages.Dated());
  EXPECT_FALSE(ages.OldestIsHold());
  ages.Add(Flavour::kCrash, ItemKind::kPacket, PackDate(1997, 9, 20), 100);
  ages.Add(Flavour::kHold, ItemKind::kFlowFile, PackDate(1997, 9, 25), 0);
  ages.Add(Flavour::kHold, ItemKind::kFlowListed, PackDate(1997, 9, 10), 300);
  ages.Add(Flavour::kCrash, ItemKind::kMessage, PackDate(1997, 9, 10), 50);  // as old, after hold
  ages.Add(Flavour::kHold, ItemKind::kRequest, PackDate(1997, 9, 10), 0);    // as old, a later kind
  ages.Add(Flavour::kNormal, ItemKind::kBoxFile, PackDate(1997, 10, 1), 7);

  const struct {
    Flavour flavour;
    std::int64_t bytes, count;
    std::int32_t oldest;
  } cases[] = {
      {Flavour::kHold, 300, 3, PackDate(1997, 9, 10)},
      {Flavour::kNormal, 7, 1, PackDate(1997, 10, 1)},
      {Flavour::kCrash, 150, 2, PackDate(1997, 9, 10)},
      {Flavour::kDirect, 0, 0, 0},
      {Flavour::kImmediate, 0, 0, 0},
  };
  for (const auto& c : cases) {
    const FlavourTotals& f = ages.Of(c.flavour);
    EXPECT_EQ(c.bytes, f.bytes) << FlavourName(c.flavour);
    EXPECT_EQ(c.count, f.count) << FlavourName(c.flavour);
    if (c.count != 0) {
      EXPECT_EQ(c.oldest, f.oldest) << FlavourName(c.flavour);
    }
  }
  ASSERT_TRUE(ages.Dated());
  EXPECT_EQ(PackDate(1997, 9, 10), ages.OldestDate());
  EXPECT_EQ(ItemKind::kFlowListed, ages.OldestKind());
  EXPECT_EQ(Flavour::kHold, ages.OldestFlavour());
  EXPECT_TRUE(ages.OldestIsHold());
}

// Hold mail younger than the oldest item does not make the link one that
// does not poll.
TEST(ItemAgesTest, HoldOnlyWhenAsOldAsTheOldest) {
  ItemAges ages;
  ages.Add(Flavour::kHold, ItemKind::kBoxFile, PackDate(1997, 9, 30), 1);
  EXPECT_TRUE(ages.OldestIsHold());
  ages.Add(Flavour::kDirect, ItemKind::kPacket, PackDate(1997, 9, 29), 1);
  EXPECT_FALSE(ages.OldestIsHold());
  EXPECT_EQ(Flavour::kDirect, ages.OldestFlavour());
}

// Merging gives what adding the same items one by one gives.
TEST(ItemAgesTest, MergeEqualsAddingInOrder) {
  ItemAges whole, first, second;
  const struct {
    Flavour flavour;
    ItemKind kind;
    std::int32_t date;
    std::int64_t bytes;
  } items[] = {
      {Flavour::kNormal, ItemKind::kBoxFile, PackDate(1997, 9, 12), 10},
      {Flavour::kHold, ItemKind::kListedFile, PackDate(1997, 9, 14), 20},
      {Flavour::kHold, ItemKind::kBoxFile, PackDate(1997, 9, 11), 40},
      {Flavour::kNormal, ItemKind::kListedFile, PackDate(1997, 9, 11), 80},
  };
  for (std::size_t i = 0; i < std::size(items); ++i) {
    const auto& it = items[i];
    whole.Add(it.flavour, it.kind, it.date, it.bytes);
    (i < 2 ? first : second).Add(it.flavour, it.kind, it.date, it.bytes);
  }
  first.Merge(second);
  first.Merge(ItemAges());
  for (const Flavour f : {Flavour::kHold, Flavour::kNormal, Flavour::kCrash}) {
    EXPECT_EQ(whole.Of(f).bytes, first.Of(f).bytes) << FlavourName(f);
    EXPECT_EQ(whole.Of(f).count, first.Of(f).count) << FlavourName(f);
    EXPECT_EQ(whole.Of(f).oldest, first.Of(f).oldest) << FlavourName(f);
  }
  EXPECT_EQ(whole.OldestDate(), first.OldestDate());
  EXPECT_EQ(whole.OldestKind(), first.OldestKind());
  EXPECT_EQ(whole.OldestFlavour(), first.OldestFlavour());
  EXPECT_EQ(whole.Days(), first.Days());
}

// Items per date, whatever order the host lists them in and whatever
// their flavour: one entry per date, ascending.
TEST(ItemAgesTest, CountsItemsPerDate) {
  ItemAges ages;
  const struct {
    Flavour flavour;
    std::int32_t date;
    std::int64_t bytes;
  } items[] = {
      {Flavour::kNormal, PackDate(1997, 9, 12), 10}, {Flavour::kHold, PackDate(1997, 9, 12), 20},
      {Flavour::kCrash, PackDate(1997, 10, 5), 0},   {Flavour::kNormal, PackDate(1996, 12, 31), 400},
      {Flavour::kNormal, PackDate(1997, 9, 30), 8},  {Flavour::kDirect, PackDate(1997, 9, 12), 1},
  };
  for (const auto& it : items) ages.Add(it.flavour, ItemKind::kBoxFile, it.date, it.bytes);
  const std::vector<DayTotals> expected = {
      {PackDate(1996, 12, 31), 1, 400},
      {PackDate(1997, 9, 12), 3, 31},
      {PackDate(1997, 9, 30), 1, 8},
      {PackDate(1997, 10, 5), 1, 0},
  };
  EXPECT_EQ(expected, ages.Days());
  EXPECT_TRUE(ItemAges().Days().empty());
}

}  // namespace
}  // namespace results
