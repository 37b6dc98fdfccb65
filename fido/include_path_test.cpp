#include "fido/include_path.h"

#include <gtest/gtest.h>

namespace fido {
namespace {

TEST(IncludedPathTest, RelativeNamesStartBesideTheIncludingFile) {
  const struct {
    const char* including;
    const char* name;
    const char* path;
  } cases[] = {
      {"conf/binkd.cfg", "inc/more.inc", "conf/inc/more.inc"},
      {"binkd.cfg", "more.inc", "more.inc"},
      {"C:\\BINKD\\BINKD.CFG", "NODES.INC", "C:\\BINKD\\NODES.INC"},
      {"C:BINKD.CFG", "NODES.INC", "C:NODES.INC"},
      {"/etc/fido/config", "/etc/fido/links", "/etc/fido/links"},
      {"/etc/fido/config", "\\fido\\links", "\\fido\\links"},
      {"/etc/fido/config", "D:\\FIDO\\LINKS", "D:\\FIDO\\LINKS"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.path, IncludedPath(c.including, c.name)) << c.including << " " << c.name;
}

TEST(IncludeKeyTest, CaseAndSeparatorsDoNotTellFilesApart) {
  EXPECT_EQ(IncludeKey("loop/A.CFG"), IncludeKey("LOOP\\a.cfg"));
  EXPECT_NE(IncludeKey("loop/a.cfg"), IncludeKey("loop/b.cfg"));
}

}  // namespace
}  // namespace fido
