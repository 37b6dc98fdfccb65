#include "platform/host_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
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
  ASSERT_TRUE(paths_.ResolveFile("C:\\FIDO\\MAIL\\2.msg", &host, &exists).ok());  // reads the cache
  EXPECT_FALSE(exists);
  WriteHostFile(dir_.Path("drive_c/fido/mail/later.msg"), "x");
  // Names that match what is stored are still asked of the host as written.
  ASSERT_TRUE(paths_.ResolveFile("C:\\FIDO\\MAIL\\later.msg", &host, &exists).ok());
  EXPECT_TRUE(exists);
  // The cached names have matched a name in another case: from now on they
  // answer alone, and they predate the new file.
  ASSERT_TRUE(paths_.ResolveFile("C:\\FIDO\\MAIL\\1.MSG", &host, &exists).ok());
  EXPECT_TRUE(exists);
  WriteHostFile(dir_.Path("drive_c/fido/mail/later2.msg"), "x");
  for (const char* path : {"C:\\FIDO\\MAIL\\LATER.MSG", "C:\\FIDO\\MAIL\\later2.msg"}) {
    ASSERT_TRUE(paths_.ResolveFile(path, &host, &exists).ok());
    EXPECT_FALSE(exists) << path;
  }
  paths_.names().Forget(dir_.Path("drive_c/fido/mail"));
  ASSERT_TRUE(paths_.ResolveFile("C:\\FIDO\\MAIL\\LATER.MSG", &host, &exists).ok());
  EXPECT_TRUE(exists);
}

// A file that tally creates joins the cached names, which go on answering
// alone; a holder of the names from before keeps them as they were.
TEST_F(HostPathTest, FilesCreatedByTallyJoinTheCache) {
  paths_.MapDrive('C', dir_.Path("drive_c"));
  const std::string mail = dir_.Path("drive_c/fido/mail");
  std::string host;
  bool exists = false;
  ASSERT_TRUE(paths_.ResolveFile("C:\\FIDO\\MAIL\\1.MSG", &host, &exists).ok());  // trusted from now on
  std::shared_ptr<const DirNames> before;
  ASSERT_TRUE(paths_.names().Names(mail, &before).ok());
  const std::size_t count = before->size();
  WriteHostFile(mail + "/new.msg", "x");
  paths_.names().NoteCreated(mail + "/new.msg");
  paths_.names().NoteCreated(mail + "/new.msg");  // once is enough
  ASSERT_TRUE(paths_.ResolveFile("C:\\FIDO\\MAIL\\NEW.MSG", &host, &exists).ok());
  EXPECT_TRUE(exists);
  EXPECT_EQ(mail + "/new.msg", host);
  std::shared_ptr<const DirNames> after;
  ASSERT_TRUE(paths_.names().Names(mail, &after).ok());
  EXPECT_EQ(count, before->size());
  EXPECT_EQ(count + 1, after->size());
  // A directory whose names are not cached is left to its first lookup.
  paths_.names().NoteCreated(dir_.Path("drive_c/elsewhere/x"));
  EXPECT_FALSE(paths_.names().IsCached(dir_.Path("drive_c/elsewhere")));
}

// The host's file system, except that the chosen directories cannot be
// read and the chosen paths cannot be looked up.
class FailingFs : public HostFs {
 public:
  Status Stat(const std::string& path, HostKind* kind) override {
    if (unstattable.count(path)) return Status::Error(Code::kError, path + ": Permission denied");
    return HostFileSystem().Stat(path, kind);
  }
  Status ListNames(const std::string& dir, const NameSink& add) override {
    if (unreadable.count(dir)) {
      ++failed_lists;
      return Status::Error(Code::kError, dir + ": Permission denied");
    }
    return HostFileSystem().ListNames(dir, add);
  }

  std::set<std::string> unreadable, unstattable;
  int failed_lists = 0;
};

TEST(HostPathFailureTest, UnreadableDirectoryIsNoEmptyOne) {
  ScopedTempDir dir;
  WriteHostFile(dir.Path("mail/1.msg"), "x");
  WriteHostFile(dir.Path("mail/Mixed.Case"), "x");
  FailingFs fs;
  fs.unreadable.insert(dir.Path("mail"));
  HostPaths paths(dir.path(), [](std::string_view) {}, fs);
  std::string host;
  bool exists = false;
  // A name as written needs no listing.
  ASSERT_TRUE(paths.ResolveFile("mail\\1.msg", &host, &exists).ok());
  EXPECT_TRUE(exists);
  // A name in another letter case, or one that is not there, needs the
  // listing, and the listing's failure is the answer, with its reason.
  for (const char* path : {"mail\\MIXED.CASE", "mail\\2.msg", "MAIL\\MIXED.CASE"}) {
    const Status s = paths.ResolveFile(path, &host, &exists);
    EXPECT_EQ(Code::kError, s.code) << path;
    EXPECT_EQ(dir.Path("mail") + ": Permission denied", s.message) << path;
  }
  // The failure is remembered like a listing until the directory is
  // forgotten.
  EXPECT_EQ(1, fs.failed_lists);
  paths.names().Forget(dir.Path("mail"));
  fs.unreadable.clear();
  ASSERT_TRUE(paths.ResolveFile("mail\\MIXED.CASE", &host, &exists).ok());
  EXPECT_EQ(dir.Path("mail/Mixed.Case"), host);
}

TEST(HostPathFailureTest, OnlyAbsentNamesAreNotFound) {
  ScopedTempDir dir;
  WriteHostFile(dir.Path("a/file"), "x");
  MakeHostDir(dir.Path("a/sub"));
  std::filesystem::create_symlink("loop", dir.Path("a/loop"));
  FailingFs fs;
  fs.unstattable.insert(dir.Path("a/sub"));
  HostPaths paths(dir.path(), [](std::string_view) {}, fs);
  const struct {
    const char* dos;
    Code code;
    const char* message;  // after the temporary directory
  } cases[] = {
      {"a\\none\\x", Code::kPathNotFound, "/a/none: No such file or directory"},
      {"a\\file\\x", Code::kPathNotFound, "/a/file: Not a directory"},
      {"a\\sub\\x", Code::kError, "/a/sub: Permission denied"},
      {"a\\loop\\x", Code::kError, "/a/loop: Too many levels of symbolic links"},
  };
  for (const auto& c : cases) {
    std::string host;
    bool exists = false;
    const Status s = paths.ResolveFile(c.dos, &host, &exists);
    EXPECT_EQ(c.code, s.code) << c.dos;
    EXPECT_EQ(dir.path() + c.message, s.message) << c.dos;
  }
}

}  // namespace
}  // namespace platform
