#include "platform/wildcard.h"

#include <string_view>

#include <gtest/gtest.h>

namespace platform {
namespace {

// A wildcard anywhere, in names shorter and longer than the steps of
// eight characters that the test takes; characters one off "*" and "?",
// or with the high bit set, are none.
TEST(WildcardTest, HasWildcardsFindsEitherCharacterAnywhere) {
  const struct {
    std::string_view pattern;
    bool wildcards;
  } cases[] = {
      {"", false},
      {"*", true},
      {"?", true},
      {"0000FFFE.MO?", true},
      {"0000FFFE.MO1", false},
      {"*.msg", true},
      {"ABCDEFG*", true},
      {"*BCDEFGHI", true},
      {"ABCDEFGHI", false},
      {"ABCDEFGH?J", true},
      {"ABCDEFGH*", true},
      {"ABCDEFGHIJKLMNO?", true},
      {"ABCDEFGHIJKLMNOP?", true},
      {"ABCDEFGHIJKLMNOP", false},
      {"+>@)\xAA\xBF.)", false},
      {std::string_view("A\0B", 3), false},
      {std::string_view("A\0*", 3), true},
      {"C:\\FIDO\\OUT\\0000002A.MO3", false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.wildcards, HasWildcards(c.pattern)) << c.pattern;
}

TEST(WildcardTest, Matches) {
  const struct {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.msg", "1.msg", true},        {"*.msg", "1.MSG", true},        {"*.MSG", "12.Msg", true},
      {"*.msg", "1.msgx", false},      {"*.msg", "msg", false},         {"*.*", "README", true},
      {"*.*", ".hidden", true},        {"*", "a.b", true},              {"?.msg", "1.msg", true},
      {"?.msg", "12.msg", false},      {"0000FFFE.MO?", "0000fffe.mo1", true},
      {"0000FFFE.MO?", "0000fffe.tu1", false},                        {"FOO.*", "foo", true},
      {"FOO.*", "foo.bar", true},      {"a*b*c", "aXbYc", true},        {"a*b*c", "aXbY", false},
      {"TOBESENT.$$$", "tobesent.$$$", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.match, MatchesWildcard(c.pattern, c.name)) << c.pattern << " vs " << c.name;
  }
}

}  // namespace
}  // namespace platform
