#include "report/report.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace report {
namespace {

// A line keeps its first 80 characters however it is handed over: as a
// view, as a C string or as a string the report takes.
TEST(ReportTest, LinesKeepTheirFirst80Characters) {
  const std::size_t lengths[] = {0, 79, 80, 81, 200};
  for (const std::size_t length : lengths) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text.push_back(static_cast<char>('a' + i % 26));
    const std::string kept = text.substr(0, kLineWidth);

    Report r;
    r.Add(std::string_view(text));
    r.Add(text.c_str());
    r.Add(std::string(text));
    r.AddTail(text);
    ASSERT_EQ(3, r.LineCount()) << length;
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(kept, r.Line(k)) << length << " line " << k;
    EXPECT_EQ("", r.Line(5));
  }
}

}  // namespace
}  // namespace report
