#include "common/dos_path.h"

#include <gtest/gtest.h>

namespace common {
namespace {

TEST(DosPathTest, WithSeparator) {
  const struct {
    const char* dir;
    const char* expected;
  } cases[] = {
      {"", "\\"},
      {"C:\\FIDO", "C:\\FIDO\\"},
      {"C:\\FIDO\\", "C:\\FIDO\\"},
      {"/var/fido/", "/var/fido/"},
      {"C:", "C:\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, WithSeparator(c.dir)) << c.dir;
}

TEST(DosPathTest, DirOf) {
  const struct {
    const char* path;
    const char* expected;
  } cases[] = {
      {"NAME.ZIP", ""},
      {"C:\\OUT\\NAME.ZIP", "C:\\OUT\\"},
      {"out/sub/name.zip", "out/sub/"},
      {"C:NAME.ZIP", "C:"},
      {"C:\\OUT\\", "C:\\OUT\\"},
      {"", ""},
      // The last separator in, before and at the edges of eight-byte steps.
      {"1234567\\", "1234567\\"},
      {"\\2345678", "\\"},
      {"C:\\OUT\\0000002A.MO3", "C:\\OUT\\"},
      {"/a/b/c/d/e/f/g/h/i/jklmnopq", "/a/b/c/d/e/f/g/h/i/"},
      {"abcdefghijklmnop", ""},
      {"x:/\\abcdefghijklmnopqrstuvw", "x:/\\"},
      {"abcdefg\xDC\xAF\xBA", ""},  // bytes that differ from a separator by the high bit
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, DirOf(c.path)) << c.path;
}

}  // namespace
}  // namespace common
