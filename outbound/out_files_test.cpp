#include "outbound/out_files.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/support/style_fixture.h"
#include "tests/support/no_health.h"

namespace outbound {
namespace {

using testing_support::no_health;

TEST(FlowFilePathsTest, LinesThatNameAFile) {
  const struct {
    const char* text;
    std::vector<std::string> paths;
  } cases[] = {
      {"", {}},
      {"a\r\nb\nc", {"a", "b", "c"}},
      {"^a\n-b\n#c\n@d\n", {"a", "b", "c", "d"}},
      {"~a\n!b\n;c\n\r\n\n", {}},
      {"^^a\n#\n", {"^a"}},          // one prefix only; a bare prefix names nothing
      {" a\n", {" a"}},              // blanks belong to the path
      {"C:\\OUT\\X.MO0\r\n", {"C:\\OUT\\X.MO0"}},
      {"a\rb\n", {"a\rb"}},          // CR alone does not end a line
  };
  for (const auto& c : cases) {
    std::vector<std::string> paths;
    ForEachFlowFilePath(c.text, [&paths](std::string_view path) { paths.emplace_back(path); });
    EXPECT_EQ(c.paths, paths) << c.text;
  }
}

using OutFilesTest = StyleFixture;

TEST_F(OutFilesTest, FailuresEndTheRun) {
  const fido::FidoAddress address = {2, 5020, 1, 0};
  Text("out/00010001.flo", "files/a.txt\n");
  platform::DirEntry entry;
  ASSERT_TRUE(platform::FindFirstFile(env_, "out/00010001.flo", &entry).ok());

  env_.FailAt(platform::kOpList, 1);  // looking up the named file
  EXPECT_EQ("Error checking files/a.txt.", FatalOf([&] {
              AccountOutFile(env_, "out/00010001.flo", entry, OutFileKind::kFlow, address, table_, no_health);
            }));
  env_.FailAt(platform::kOpOpen, 1);
  EXPECT_EQ("Error reading out/00010001.flo.", FatalOf([&] {
              AccountOutFile(env_, "out/00010001.flo", entry, OutFileKind::kFlow, address, table_, no_health);
            }));
  env_.FailAt(0, 0);
  // A flow file sent and removed since it was listed adds nothing, not even
  // a row.
  table_ = results::LinkTable();
  AccountOutFile(env_, "out/gone.flo", entry, OutFileKind::kFlow, address, table_, no_health);
  EXPECT_EQ("", Rows());
}

TEST_F(OutFilesTest, DatesOutsideThePackedRange) {
  platform::DirEntry entry;
  entry.written.year = 1970;
  EXPECT_EQ(results::PackDate(1980, 1, 1), EntryDate(entry));
  entry.written = {2200, 5, 5};
  EXPECT_EQ(results::PackDate(2107, 12, 31), EntryDate(entry));
}

}  // namespace
}  // namespace outbound
