#include "report/text_append.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>

namespace report {
namespace {

// The buffer holds what a string appended the same pieces would, across
// its growth, when read midway and when taken out and used again.
TEST(TextBufferTest, HoldsWhatAStringWould) {
  TextBuffer buffer;
  std::string want;
  for (int i = 0; i < 2000; ++i) {
    const std::string piece = std::to_string(i) + (i % 7 == 0 ? std::string(300, 'x') : ",");
    buffer.append(piece);
    want.append(piece);
    buffer.push_back(';');
    want.push_back(';');
    buffer.append(static_cast<std::size_t>(i % 3), ' ');
    want.append(static_cast<std::size_t>(i % 3), ' ');
    AppendInt(buffer, -i);
    AppendInt(want, -i);
    if (i % 500 == 0) {
      EXPECT_EQ(want, buffer.str()) << i;  // read midway, then go on
    }
  }
  EXPECT_EQ(want.size(), buffer.size());
  EXPECT_EQ(want, buffer.Take());
  EXPECT_TRUE(buffer.empty());
  buffer.reserve(10);
  buffer.append("again");
  EXPECT_EQ("again", buffer.str());
}

// Each appender adds to what the text holds already and writes what the
// printf family or the standard library would.
TEST(TextAppendTest, NumbersAsTheStandardLibraryWritesThem) {
  for (const std::int64_t n : {std::int64_t{0}, std::int64_t{7}, std::int64_t{-1}, std::int64_t{5'000'000'000},
                               std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()}) {
    std::string out = "x";
    AppendInt(out, n);
    EXPECT_EQ("x" + std::to_string(n), out);
  }
  const struct {
    std::uint32_t value;
    int width;
  } padded[] = {{0, 2}, {7, 2}, {15, 2}, {1980, 4}, {65535, 5}, {123456, 5}, {5, 0}};
  for (const auto& c : padded) {
    char want[32];
    std::snprintf(want, sizeof want, "%0*u", c.width, c.value);
    std::string out = "x";
    AppendPadded(out, c.value, c.width);
    EXPECT_EQ("x" + std::string(want), out) << c.value << " " << c.width;
  }
}

TEST(TextAppendTest, AddressesAndDatesAsTheirTextFunctions) {
  for (const fido::FidoAddress a : {fido::FidoAddress{0, 0, 0, 0}, fido::FidoAddress{2, 5020, 1, 0},
                                    fido::FidoAddress{65535, 65535, 65535, 65535}, fido::FidoAddress{1, 10, 100, 9}}) {
    std::string out = "x";
    AppendAddress(out, a);
    EXPECT_EQ("x" + fido::AddressText(a), out);
  }
  const struct {
    std::int32_t packed;
    const char* text;
  } dates[] = {
      {0, "1980-00-00"},
      {(46 << 9) | (11 << 5) | 30, "2026-11-30"},
      {(20 << 9) | (1 << 5) | 1, "2000-01-01"},
      {0xFFFF, "2107-15-31"},  // the largest packed value, fields out of range kept as they are
  };
  for (const auto& d : dates) {
    std::string out = "x";
    AppendIsoDate(out, d.packed);
    EXPECT_EQ(std::string("x") + d.text, out) << d.packed;
  }
}

}  // namespace
}  // namespace report
