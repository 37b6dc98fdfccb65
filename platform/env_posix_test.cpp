// The POSIX Env's own traits: hidden dot files, symbolic links, FIFOs and
// devices, and the C library's local times.
#include "platform/env.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <vector>

#include "platform/test_env.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

using testing_support::MakeHostDir;
using testing_support::ScopedTempDir;
using testing_support::WriteHostFile;

// A drive leads somewhere only once it is mapped; asking about it, unlike
// using one of its paths, writes no notice.
TEST(PosixEnvTest, DriveIsReachableOnceMapped) {
  ScopedTempDir dir;
  TestEnv env(dir.path());
  EXPECT_FALSE(env.DriveReachable('C'));
  env.MapDrive('c', "drive_c");
  EXPECT_TRUE(env.DriveReachable('C'));
  EXPECT_TRUE(env.DriveReachable('c'));
  EXPECT_FALSE(env.DriveReachable('D'));
  EXPECT_FALSE(env.DriveReachable('1'));
  EXPECT_EQ("", env.console());
}

// A dot file is hidden: listed, looked up and kept out as a hidden entry,
// from the first listing and from cached names alike.
TEST(PosixEnvTest, DotFilesAreHidden) {
  ScopedTempDir dir;
  WriteHostFile(dir.Path("net/1.msg"), "abc");
  WriteHostFile(dir.Path("net/.3.msg"), "f");
  MakeHostDir(dir.Path("net/dir.msg"));
  const std::unique_ptr<Env> host = NewHostEnv(dir.path());
  TestEnv test_env(dir.path());
  const struct {
    const char* pattern;
    std::uint8_t mask;
    std::vector<std::string> names;  // "name:size", or "name" when not described
  } cases[] = {
      {"NET\\*.msg", 0, {"1.msg:3"}},
      {"net\\*.MSG", kAttrHidden, {".3.msg:1", "1.msg:3"}},
      {"net\\*.msg", kAttrHidden | kAttrDirectory, {".3.msg:1", "1.msg:3", "dir.msg:0"}},
      {"NET\\*.MSG", kListNamesOnly, {"1.msg"}},
  };
  for (Env* env : {host.get(), static_cast<Env*>(&test_env)}) {
    for (int round = 0; round < 2; ++round) {  // the second time, the names are cached
      for (const auto& c : cases) {
        std::vector<std::string> names;
        EXPECT_TRUE(ForEachEntry(*env, c.pattern, c.mask, [&names](const DirEntry& e) {
                      names.push_back(e.name + (e.described ? ":" + std::to_string(e.size) : ""));
                      return true;
                    }).ok())
            << c.pattern;
        std::sort(names.begin(), names.end());
        EXPECT_EQ(c.names, names) << c.pattern << " round " << round;
      }
      DirEntry entry;
      ASSERT_TRUE(FindFirstFile(*env, "net\\.3.MSG", &entry).ok());
      EXPECT_EQ(".3.msg", entry.name);
      EXPECT_EQ(kAttrHidden, entry.attributes & kAttrHidden);
    }
  }
}

// A link that leads nowhere but round is no missing file: the failure says
// the host path and the system's reason.
TEST(PosixEnvTest, LinkLoopIsAnErrorWithItsReason) {
  ScopedTempDir dir;
  MakeHostDir(dir.Path("out"));
  std::filesystem::create_symlink("loop", dir.Path("out/loop"));
  TestEnv env(dir.path());
  DirEntry entry;
  for (const char* path : {"out\\loop", "OUT\\LOOP", "out\\loop\\x"}) {
    const Status s = FindFirstFile(env, path, &entry);
    EXPECT_EQ(Code::kError, s.code) << path;
    EXPECT_EQ(dir.Path("out/loop") + ": Too many levels of symbolic links", s.message) << path;
  }
}

// A symbolic link to a directory has the id of the directory it leads to.
TEST(PosixEnvTest, DirectoryIdFollowsLinks) {
  ScopedTempDir dir;
  MakeHostDir(dir.Path("out"));
  std::filesystem::create_symlink("out", dir.Path("alias"));
  TestEnv env(dir.path());
  std::string out, alias;
  ASSERT_TRUE(env.DirectoryId("out", &out).ok());
  ASSERT_TRUE(env.DirectoryId("ALIAS", &alias).ok());
  EXPECT_EQ(out, alias);
}

// File times in local time, through zones with summer time and offsets of
// half an hour, around the changes of offset and far from 1970: the same
// as the C library says.
TEST(PosixEnvTest, FileTimesAreTheLibrarysLocalTimes) {
  const char* old_tz = std::getenv("TZ");
  const std::string saved = old_tz ? old_tz : "";
  ScopedTempDir dir;
  WriteHostFile(dir.Path("f"), "x");
  const long long kChanges[] = {1616893200, 1635642000, 1636264800, 0, -1, 951782400, 4107542400, -315619200};
  for (const char* tz : {"UTC", "Europe/Berlin", "America/St_Johns", "Australia/Lord_Howe", "CET-1CEST,M3.5.0,M10.5.0/3"}) {
    ::setenv("TZ", tz, 1);
    ::tzset();
    TestEnv env(dir.path());
    for (const long long change : kChanges) {
      for (const long long delta : {-86400LL, -3601LL, -1LL, 0LL, 1LL, 1800LL, 3600LL, 43200LL}) {
        const long long t = change + delta;
        const timespec times[2] = {{static_cast<std::time_t>(t), 0}, {static_cast<std::time_t>(t), 0}};
        ASSERT_EQ(0, ::utimensat(AT_FDCWD, dir.Path("f").c_str(), times, 0));
        DirEntry entry;
        ASSERT_TRUE(FindFirstFile(env, "F", &entry).ok());
        const std::time_t tt = static_cast<std::time_t>(t);
        std::tm tm{};
        ASSERT_NE(nullptr, ::localtime_r(&tt, &tm));
        const LocalTime& w = entry.written;
        EXPECT_EQ((std::array<int, 7>{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_wday, tm.tm_hour, tm.tm_min,
                                      tm.tm_sec}),
                  (std::array<int, 7>{w.year, w.month, w.day, w.weekday, w.hour, w.minute, w.second}))
            << tz << " " << t;
      }
    }
  }
  if (old_tz) {
    ::setenv("TZ", saved.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

// Text and message files are read only when they are regular files: a
// FIFO or a device must neither block the open nor be read.
TEST(PosixEnvTest, OnlyRegularFilesAreOpenedForReading) {
  ScopedTempDir dir;
  ASSERT_EQ(0, ::mkfifo(dir.Path("fifo").c_str(), 0644));
  std::filesystem::create_symlink("/dev/zero", dir.Path("device"));
  MakeHostDir(dir.Path("dir"));
  WriteHostFile(dir.Path("file"), "text");
  TestEnv env(dir.path());
  for (const char* name : {"fifo", "FIFO", "device", "dir"}) {
    std::unique_ptr<File> f;
    const Status s = env.OpenRead(name, &f);
    EXPECT_EQ(Code::kError, s.code) << name;
    EXPECT_TRUE(s.message.ends_with(": not a regular file")) << name << ": " << s.message;
    EXPECT_EQ(nullptr, f) << name;
  }
  std::string text;
  ASSERT_TRUE(ReadWholeFile(env, "FILE", &text).ok());
  EXPECT_EQ("text", text);
}

}  // namespace
}  // namespace platform
