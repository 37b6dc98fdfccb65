#include "platform/path_windows.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(WindowsPathsTest, UsesPathsAsWrittenUnlessADriveIsMapped) {
  WindowsPaths paths("D:\\node");
  paths.MapDrive('c', "E:\\moved\\drive_c\\");
  paths.MapDrive('F', "rel\\f");
  paths.MapDrive('G', "G:\\");
  const struct {
    const char* dos;
    const char* host;
  } cases[] = {
      {"C:\\FIDO\\NETMAIL\\*.MSG", "E:\\moved\\drive_c\\FIDO\\NETMAIL\\*.MSG"},
      {"c:fido/out", "E:\\moved\\drive_c\\fido/out"},
      {"C:\\", "E:\\moved\\drive_c"},
      {"F:\\X", "D:\\node\\rel\\f\\X"},
      {"G:\\X", "G:\\X"},
      {"H:\\FIDO\\OUT", "H:\\FIDO\\OUT"},  // not mapped: the real drive
      {"h:rel", "h:rel"},
      {"\\FIDO", "\\FIDO"},
      {"\\\\server\\share\\x", "\\\\server\\share\\x"},
      {"summary.txt", "D:\\node\\summary.txt"},
      {"sub/x.txt", "D:\\node\\sub/x.txt"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.host, paths.Map(c.dos)) << c.dos;
}

TEST(WindowsPathsTest, WithoutABaseDirectoryRelativePathsStayRelative) {
  for (const char* base : {"", "."}) {
    WindowsPaths paths(base);
    paths.MapDrive('C', "drive_c");
    EXPECT_EQ("tally.ctl", paths.Map("tally.ctl")) << base;
    EXPECT_EQ("drive_c\\FIDO", paths.Map("C:\\FIDO")) << base;
  }
}

TEST(WindowsPathsTest, LastComponent) {
  const struct {
    const char* path;
    std::size_t at;
  } cases[] = {
      {"C:\\FIDO\\*.MSG", 8}, {"C:*.MSG", 2}, {"a/b\\c", 4}, {"name", 0}, {"dir\\", 4},
  };
  for (const auto& c : cases) EXPECT_EQ(c.at, LastComponentAt(c.path)) << c.path;
}

}  // namespace
}  // namespace platform
