#include "msgbase/squish_plan.h"

#include <gtest/gtest.h>

#include "platform/test_env.h"
#include "tests/support/temp_dir.h"

namespace msgbase {
namespace {

// A data file near 4 GiB is not made for real: the plan takes the files'
// sizes from the caller and reads only the headers it needs.
TEST(SquishPlanTest, AppendedFrameMustEndWithin32Bits) {
  testing_support::ScopedTempDir dir;
  SquishBaseHeader base;
  SquishMessage message;
  message.bytes.assign(300, 'm');
  for (const std::uint32_t end_of_data : {0xFFFFFFFFu - 28 - 300, 0xFFFFFFFFu - 28 - 299}) {
    SCOPED_TRACE(end_of_data);
    base.EndOfData = end_of_data;
    const std::vector<std::uint8_t> header = EncodeBaseHeader(base);
    testing_support::WriteHostFile(dir.Path("big.sqd"), std::string(header.begin(), header.end()));
    testing_support::WriteHostFile(dir.Path("big.sqi"), "");
    platform::TestEnv env(dir.path());
    std::unique_ptr<platform::File> data, index;
    ASSERT_TRUE(env.OpenRead("BIG.SQD", &data).ok());
    ASSERT_TRUE(env.OpenRead("BIG.SQI", &index).ok());
    SquishPlan plan;
    const platform::Status s = PlanSquishPosting({*data, end_of_data, *index, 0}, message, &plan);
    if (end_of_data + 28ull + 300 == 0xFFFFFFFFu) {
      EXPECT_TRUE(s.ok()) << s.message;
      EXPECT_EQ(0xFFFFFFFFu, plan.base.EndOfData);
    } else {
      EXPECT_EQ("damaged base [end-past-32-bits]", s.message.substr(0, s.message.find(':')));
    }
  }
}

}  // namespace
}  // namespace msgbase
