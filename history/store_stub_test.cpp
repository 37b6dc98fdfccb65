#include <gtest/gtest.h>

#include "history/history.h"

namespace history {
namespace {

TEST(StoreStubTest, EveryCallNamesTheReason) {
  EXPECT_FALSE(Available());
  std::vector<LinkTrend> trends;
  const Status recorded = Record(Options{"C:\\FIDO\\HISTORY.DB"}, RunRecord{}, &trends);
  EXPECT_EQ(recorded.code, Code::kUnavailable);
  EXPECT_EQ(recorded.message, "history C:\\FIDO\\HISTORY.DB: not available, this tally was built without SQLite");
  Table table;
  EXPECT_EQ(ReadTable(Query{"H.DB"}, &table).code, Code::kUnavailable);
}

}  // namespace
}  // namespace history
