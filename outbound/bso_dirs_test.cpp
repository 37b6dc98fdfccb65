#include "outbound/bso_dirs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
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

// Lookups by exact name and without regard to ASCII letter case alone:
// bytes outside 'a'..'z' never meet another byte, names longer than the
// packed head are told apart by their rest, and a table given fewer names
// than it holds keeps them all.
TEST(NameTableTest, ExactAndCaseBlindLookups) {
  const std::vector<std::string> held = {
      "0000FE01.SU0", "a", "", "ABCDEFGHIJKLMNOPQR.tic", "ABCDEFGHIJKLMNOPQS.tic", "[x@", "\xC1.mo1", "0000fe01.su0",
      // Lengths about the two words of a name's start.
      "ABCDEFGH", "ABCDEFGHI", "ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMNOP",
  };
  const struct {
    std::string name;
    bool ignore_case;
    int found;  // index into `held`, -1 when not there
  } cases[] = {
      {"0000FE01.SU0", false, 0},
      {"0000fe01.su0", false, 7},
      {"0000Fe01.sU0", false, -1},
      {"0000fe01.su0", true, 0},  // the first of names equal without regard to case
      {"A", true, 1},
      {"A", false, -1},
      {"", true, 2},
      {"abcdefghijklmnopqs.TIC", true, 4},
      {"abcdefghijklmnopqt.tic", true, -1},
      {"ABCDEFGHIJKLMNOPQR.tic", false, 3},
      {"{X@", true, -1},  // '{' is not '[' in another case
      {"[X`", true, -1},  // nor '`' '@'
      {"[X@", true, 5},
      {"\xE1.MO1", true, -1},  // nor is a byte above 127 another's
      {"\xC1.MO1", true, 6},
      {"0000FE01.SU", true, -1},
      {"abcdefgh", true, 8},
      {"ABCDEFG", false, -1},
      {"ABCDEFGX", false, -1},
      {"ABCDEFGHI", false, 9},
      {"ABCDEFGHX", false, -1},
      {"XBCDEFGHI", false, -1},
      {"abcdefghijklmno", true, 10},
      {"ABCDEFGHIJKLMNX", false, -1},
      {"ABCDEFGHXJKLMNO", false, -1},
      {"ABCDEFGHIJKLMNOP", false, 11},
      {"ABCDEFGHIJKLMNOX", false, -1},
      {"ABCDEFGHIJKLMNOPQ", false, -1},
  };
  for (const auto& c : cases) {
    for (const std::size_t expected : {std::size_t{0}, held.size()}) {
      NameTable table(c.ignore_case, expected);
      for (std::size_t i = 0; i < held.size(); ++i) table.Add(held[i], i);
      const std::uint64_t* found = table.Find(c.name);
      EXPECT_EQ(c.found, found == nullptr ? -1 : static_cast<int>(*found)) << c.name << " " << c.ignore_case;
    }
  }
  // Many names, found after the table grew.
  NameTable table(/*ignore_case=*/true);
  std::vector<std::string> names;
  for (int i = 0; i < 3000; ++i) names.push_back("0000" + std::to_string(1000 + i) + ".we" + std::to_string(i % 10));
  for (std::size_t i = 0; i < names.size(); ++i) table.Add(names[i], i);
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::string upper = names[i];
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    const std::uint64_t* found = table.Find(upper);
    ASSERT_NE(nullptr, found) << upper;
    EXPECT_EQ(i, *found) << upper;
  }
  EXPECT_EQ(nullptr, table.Find("00004000.WE0"));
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
