#include "common/line_reader.h"

#include <gtest/gtest.h>

#include <vector>

namespace common {
namespace {

std::vector<std::string> Lines(std::string_view text, std::size_t max_len = 255) {
  LineReader reader(text, max_len);
  std::vector<std::string> lines;
  std::string line;
  while (reader.Next(&line)) lines.push_back(line);
  return lines;
}

TEST(LineReaderTest, LineEnds) {
  const struct {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\rb\rc", {"a", "b", "c"}},
      {"a\r\rb", {"a", "", "b"}},
      {"a\n\r\nb", {"a", "", "b"}},
      {"a\r\n\x1a" "b\r\n", {"a"}},
      {"\x1a", {}},
      {"a\x1a", {"a"}},
      {std::string("a\0b\r", 4), {std::string("a\0b", 3)}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.lines, Lines(c.text)) << c.text;
}

TEST(LineReaderTest, LongLineKeepsItsHeadAndSkipsTheRest) {
  const std::string long_line(300, 'x');
  const auto lines = Lines(long_line + "\r\nnext\r\n");
  ASSERT_EQ(2u, lines.size());
  EXPECT_EQ(std::string(255, 'x'), lines[0]);
  EXPECT_EQ("next", lines[1]);
  EXPECT_EQ(std::vector<std::string>({"abc", "de"}), Lines("abcdef\nde", 3));
}

}  // namespace
}  // namespace common
