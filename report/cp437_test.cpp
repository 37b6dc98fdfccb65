#include "report/cp437.h"

#include <gtest/gtest.h>

#include "tests/support/box_text.h"

namespace report {
namespace {

TEST(Cp437Test, Characters) {
  const struct {
    const char* cp437;
    const char* utf8;
  } cases[] = {
      {"Plain ASCII\r\n\t~", "Plain ASCII\r\n\t~"},
      {"\x80\x81\x9f", "\u00c7\u00fc\u0192"},
      {"\xa9\xb0\xc9\xcd\xbb", "\u2310\u2591\u2554\u2550\u2557"},
      {"\xe1\xe3\xf8\xfe\xff", "\u00df\u03c0\u00b0\u25a0\u00a0"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.utf8, Cp437ToUtf8(c.cp437)) << c.cp437;
}

// The frame of a report comes back as the text it was written from.
TEST(Cp437Test, ReportFrame) {
  const std::string frame =
      "╔══╤══╗\r\n"
      "║ 1│  ║\r\n"
      "╠══╪══╣\r\n"
      "╚══╧══╝\r\n";
  EXPECT_EQ(frame, Cp437ToUtf8(Cp437(frame)));
}

}  // namespace
}  // namespace report
