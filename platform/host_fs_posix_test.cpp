#include "platform/host_fs.h"

#include <fcntl.h>
#include <unistd.h>

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace platform {
namespace {

using testing_support::MakeHostDir;
using testing_support::ScopedTempDir;

// Creates an empty host file.
void Touch(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0) << path;
  ::close(fd);
}

// A directory whose entries take several of the blocks that a listing
// reads at a time: every name comes once, "." and ".." never, each told a
// regular file or not; what is missing or no directory is told so.
TEST(PosixHostFsTest, ListsEveryNameOnceAcrossBlocks) {
  ScopedTempDir dir;
  std::map<std::string, bool> made;  // name -> regular file
  for (int i = 0; i < 1000; ++i) {
    std::string name = std::to_string(i) + "." + std::string(200 - std::to_string(i).size(), 'n');
    Touch(dir.Path(name));
    made[name] = true;
  }
  MakeHostDir(dir.Path("sub.dir"));
  made["sub.dir"] = false;
  Touch(dir.Path("x"));
  made["x"] = true;

  std::map<std::string, bool> listed;
  int repeated = 0;
  const Status s = HostFileSystem().ListNames(dir.path(), [&](std::string_view name, bool regular_file) {
    if (!listed.emplace(std::string(name), regular_file).second) ++repeated;
  });
  ASSERT_TRUE(s.ok()) << s.message;
  EXPECT_EQ(0, repeated);
  EXPECT_EQ(made, listed);

  const struct {
    std::string path;
    Code code;
  } failures[] = {
      {dir.Path("missing"), Code::kFileNotFound},
      {dir.Path("x"), Code::kPathNotFound},
      {dir.Path("missing/deeper"), Code::kFileNotFound},
  };
  for (const auto& f : failures) {
    bool called = false;
    const Status failed = HostFileSystem().ListNames(f.path, [&](std::string_view, bool) { called = true; });
    EXPECT_EQ(f.code, failed.code) << f.path;
    EXPECT_EQ(f.path, failed.host_path) << f.path;
    EXPECT_FALSE(called) << f.path;
  }
}

}  // namespace
}  // namespace platform
