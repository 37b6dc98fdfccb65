#include "platform/host_path.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/temp_dir.h"

namespace platform {
namespace {

using testing_support::MakeHostDir;
using testing_support::ScopedTempDir;
using testing_support::WriteHostFile;

class HostPathTest : public ::testing::Test {
 protected:
  HostPathTest() : paths_(dir_.path(), [this](std::string_view l) { notices_.emplace_back(l); }) {
    MakeHostDir(dir_.Path("drive_c/fido/mail"));
    WriteHostFile(dir_.Path("drive_c/fido/mail/1.msg"), "x");
    WriteHostFile(dir_.Path("drive_c/fido/Mixed.Case"), "x");
    WriteHostFile(dir_.Path("rel/File.TXT"), "x");
  }

  ScopedTempDir dir_;
  std::vector<std::string> notices_;
  HostPaths paths_;
};

TEST_F(HostPathTest, ResolvesDosPathsThroughDriveAndLetterCase) {
  paths_.MapDrive('c', dir_.Path("drive_c/"));
  const struct {
    const char* dos;
    const char* host;  // relative to the temp dir
    bool exists;
  } cases[] = {
      {"C:\\FIDO\\MAIL\\1.MSG", "drive_c/fido/mail/1.msg", true},
      {"c:\\fido\\mail\\1.msg", "drive_c/fido/mail/1.msg", true},
      {"C:\\FIDO\\MIXED.CASE", "drive_c/fido/Mixed.Case", true},
      {"C:\\FIDO\\MAIL\\2.MSG", "drive_c/fido/mail/2.MSG", false},
      {"C:FIDO\\MAIL\\1.MSG", "drive_c/fido/mail/1.msg", true},
      {"REL\\FILE.TXT", "rel/File.TXT", true},
      {"rel/file.txt", "rel/File.TXT", true},
  };
  for (const auto& c : cases) {
    std::string host;
    bool exists = false;
    ASSERT_TRUE(paths_.ResolveFile(c.dos, &host, &exists).ok()) << c.dos;
    EXPECT_EQ(dir_.Path(c.host), host) << c.dos;
    EXPECT_EQ(c.exists, exists) << c.dos;
  }
  EXPECT_TRUE(notices_.empty());
}

TEST_F(HostPathTest, MissingDirectoryIsPathNotFound) {
  paths_.MapDrive('C', dir_.Path("drive_c"));
  std::string host;
  bool exists = false;
  EXPECT_EQ(Code::kPathNotFound, paths_.ResolveFile("C:\\FIDO\\NOWHERE\\1.MSG", &host, &exists).code);
  EXPECT_EQ(Code::kPathNotFound, paths_.ResolveFile("C:\\FIDO\\MIXED.CASE\\X", &host, &exists).code);
}

TEST_F(HostPathTest, UnmappedDriveIsNoticedOncePerDrive) {
  std::string host;
  bool exists = false;
  EXPECT_EQ(Code::kPathNotFound, paths_.ResolveFile("D:\\X", &host, &exists).code);
  EXPECT_EQ(Code::kPathNotFound, paths_.ResolveFile("d:\\Y", &host, &exists).code);
  EXPECT_EQ(Code::kPathNotFound, paths_.ResolveFile("E:\\Y", &host, &exists).code);
  EXPECT_EQ(std::vector<std::string>({"Drive D: is not mapped; add a DriveD line to tally.ctl.",
                                      "Drive E: is not mapped; add a DriveE line to tally.ctl."}),
            notices_);
}

TEST_F(HostPathTest, CacheSeesFilesMadeLaterAndForgets) {
  paths_.MapDrive('C', dir_.Path("drive_c"));
  std::string host;
  bool exists = false;
  ASSERT_TRUE(paths_.ResolveFile("C:\\FIDO\\MAIL\\1.MSG", &host, &exists).ok());  // reads the cache
  WriteHostFile(dir_.Path("drive_c/fido/mail/later.msg"), "x");
  ASSERT_TRUE(paths_.ResolveFile("C:\\FIDO\\MAIL\\later.msg", &host, &exists).ok());
  EXPECT_TRUE(exists);  // written exactly as stored: found without the cache
  ASSERT_TRUE(paths_.ResolveFile("C:\\FIDO\\MAIL\\LATER.MSG", &host, &exists).ok());
  EXPECT_FALSE(exists);  // the cached listing predates it
  paths_.Forget(dir_.Path("drive_c/fido/mail"));
  ASSERT_TRUE(paths_.ResolveFile("C:\\FIDO\\MAIL\\LATER.MSG", &host, &exists).ok());
  EXPECT_TRUE(exists);
}

}  // namespace
}  // namespace platform
