#include "fido/address.h"

#include <gtest/gtest.h>

namespace fido {
namespace {

TEST(ParseAddressTest, Accepts) {
  const struct {
    const char* text;
    FidoAddress address;
  } cases[] = {
      {"2:5020/1.0", {2, 5020, 1, 0}},
      {"2:5020/1.5@testnet", {2, 5020, 1, 5}},
      {"2:5020/1.0@", {2, 5020, 1, 0}},
      {"02:5020/001.0", {2, 5020, 1, 0}},
      {"$2:$139C/$1.$0", {2, 5020, 1, 0}},
      {"+2:5020/1.0", {2, 5020, 1, 0}},
      {" 2: 5020/ 1. 7", {2, 5020, 1, 7}},
      {"65535:65535/65535.65535", {65535, 65535, 65535, 65535}},
      {"1:2/3.4@a@b", {1, 2, 3, 4}},
  };
  for (const auto& c : cases) {
    FidoAddress a;
    EXPECT_TRUE(ParseAddress(c.text, &a)) << c.text;
    EXPECT_EQ(c.address, a) << c.text;
  }
}

TEST(ParseAddressTest, Rejects) {
  const char* cases[] = {
      "",           "2:5020/1",      "2:5020/1.",    "2:5020/1.@testnet", ":5020/1.0",
      "2:/1.0",     "2:5020/.0",     "2:5020/1.0.3", "2/5020:1.0",        "2:5020/1.0 ",
      "2:5020/1 .0", "2:50 20/1.0",  "65536:1/1.0",  "2:5020/-1.0",       "2:5020/1.x",
      "2:5020/1.+", "2:5020/1.$",
  };
  for (const char* c : cases) {
    FidoAddress a;
    EXPECT_FALSE(ParseAddress(c, &a)) << '"' << c << '"';
  }
}

TEST(AddressTextTest, WritesThePointAlways) {
  EXPECT_EQ("1:234/56.0", AddressText({1, 234, 56, 0}));
  EXPECT_EQ("65535:65535/65535.65535", AddressText({65535, 65535, 65535, 65535}));
}

}  // namespace
}  // namespace fido
