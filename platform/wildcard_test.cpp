#include "platform/wildcard.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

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
