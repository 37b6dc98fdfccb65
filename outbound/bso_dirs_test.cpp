#include "outbound/bso_dirs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "tests/support/style_fixture.h"

namespace outbound {
namespace {

TEST(LocalClockTest, SecondsAndReadingsBothWays) {
  const struct {
    std::int64_t seconds;
    platform::LocalTime t;  // year, month, day, weekday, hour, minute, second
  } cases[] = {
      {0, {1970, 1, 1, 4, 0, 0, 0, 0}},
      {1797415200, {2026, 12, 16, 3, 10, 0, 0, 0}},
      {951782400, {2000, 2, 29, 2, 0, 0, 0, 0}},
      {4107542399, {2100, 2, 28, 0, 23, 59, 59, 0}},
      {-1, {1969, 12, 31, 3, 23, 59, 59, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.seconds, LocalClockSeconds(c.t)) << c.seconds;
    const platform::LocalTime t = LocalTimeOfSeconds(c.seconds);
    EXPECT_EQ((std::array{c.t.year, c.t.month, c.t.day, c.t.weekday, c.t.hour, c.t.minute, c.t.second}),
              (std::array{t.year, t.month, t.day, t.weekday, t.hour, t.minute, t.second}))
        << c.seconds;
  }
  EXPECT_EQ(90061, AgeSeconds({2026, 12, 15, 0, 10, 0, 0, 0}, {2026, 12, 16, 0, 11, 1, 1, 0}));
  EXPECT_EQ(0, AgeSeconds({2026, 12, 16, 0, 11, 0, 0, 0}, {2026, 12, 15, 0, 11, 0, 0, 0}));  // written later
}

class BsoDirsTest : public StyleFixture {};

// Zone directories and their point directories in order, siblings that no
// mailer uses marked, other names and directories met before left out.
TEST_F(BsoDirsTest, ZoneAndPointDirectories) {
  for (const char* dir : {"out/139c0001.pnt", "out/139C0002.PNT", "out/notanode.pnt", "out.001/007d0001.pnt",
                          "out.002", "out.0003", "out.000", "out.old", "out.1ff", "other.003"}) {
    Dir(dir);
  }
  File("out/139c0003.pnt", 1);  // a file, not a directory
  ScannedDirs seen;
  std::string text;
  for (const BsoDir& d : ListBsoDirs(env_, "out", 2, seen)) {
    text += d.path + " " + std::to_string(d.zone) + (d.zone_used ? "" : " unused") +
            (d.node ? " " + fido::AddressText(*d.node) : "") + "\n";
  }
  // Listing order is the host's: compare sorted lines.
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  EXPECT_EQ("out\\ 2", lines.front());
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ((std::vector<std::string>{
                "out.0003\\ 3 unused", "out.000\\ 0 unused", "out.001\\ 1", "out.001\\007d0001.pnt\\ 1 1:125/1.0",
                "out.002\\ 2 unused", "out.1ff\\ 511", "out\\ 2", "out\\139C0002.PNT\\ 2 2:5020/2.0",
                "out\\139c0001.pnt\\ 2 2:5020/1.0"}),
            lines);
  // Reached again through another spelling: nothing new.
  EXPECT_TRUE(ListBsoDirs(env_, "OUT\\", 2, seen).empty());
}

}  // namespace
}  // namespace outbound
