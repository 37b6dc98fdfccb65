#include "outbound/style_names.h"

#include <gtest/gtest.h>

namespace outbound {
namespace {

TEST(StyleNamesTest, ExtensionsInAnyCase) {
  const struct {
    const char* ext;
    OutFileKind kind;
  } cases[] = {
      {"OUT", OutFileKind::kNetMail}, {"iut", OutFileKind::kNetMail}, {"Cut", OutFileKind::kNetMail},
      {"DUT", OutFileKind::kNetMail}, {"hut", OutFileKind::kNetMail}, {"FLO", OutFileKind::kFlow},
      {"ilo", OutFileKind::kFlow},    {"CLO", OutFileKind::kFlow},    {"dlo", OutFileKind::kFlow},
      {"HLO", OutFileKind::kFlow},    {"req", OutFileKind::kRequest}, {"FUT", OutFileKind::kOther},
      {"OLO", OutFileKind::kOther},   {"BSY", OutFileKind::kOther},   {"HLD", OutFileKind::kOther},
      {"CSY", OutFileKind::kOther},   {"TRY", OutFileKind::kOther},   {"PNT", OutFileKind::kOther},
      {"SU0", OutFileKind::kOther},   {"OUTX", OutFileKind::kOther},  {"UT", OutFileKind::kOther},
      {"", OutFileKind::kOther},
  };
  for (const auto& c : cases) EXPECT_EQ(c.kind, ClassifyOutExt(c.ext)) << c.ext;
}

TEST(StyleNamesTest, Numbers) {
  std::uint32_t hex = 0;
  EXPECT_TRUE(ParseHexName("139cFFFF", &hex));
  EXPECT_EQ(0x139CFFFFu, hex);
  EXPECT_TRUE(ParseHexName("FFFFFFFF", &hex));
  EXPECT_EQ(0xFFFFFFFFu, hex);
  for (const char* bad : {"", "123456789", "12g4", " 12", "+1"}) EXPECT_FALSE(ParseHexName(bad, &hex)) << bad;

  std::uint16_t word = 0;
  EXPECT_TRUE(ParseDecimalPart("65535", &word));
  EXPECT_EQ(65535, word);
  for (const char* bad : {"", "65536", "123456", "-1", " 1", "$10", "1a"}) {
    EXPECT_FALSE(ParseDecimalPart(bad, &word)) << bad;
  }

  fido::FidoAddress address = {9, 9, 9, 9};
  for (const char* bad : {"1.2.3", "1.2.3.4.", "1.2.3.4.5", ".2.3.4", "1.2.3.x"}) {
    EXPECT_FALSE(ParseDottedAddress(bad, &address)) << bad;
  }
  EXPECT_EQ((fido::FidoAddress{9, 9, 9, 9}), address);
  EXPECT_TRUE(ParseDottedAddress("1.2.3.4", &address));
  EXPECT_EQ((fido::FidoAddress{1, 2, 3, 4}), address);
}


}  // namespace
}  // namespace outbound
