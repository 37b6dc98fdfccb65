// The host Env's calls for files that others must never see half-made:
// renames that never replace, files created under a lock, fresh lookups,
// links that are never followed, and held termination signals.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/env.h"
#include "platform/test_env.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

using testing_support::DescribeHostDir;
using testing_support::ReadHostFile;
using testing_support::ScopedTempDir;
using testing_support::WriteHostFile;

namespace fs = std::filesystem;

std::unique_ptr<Env> HostEnv(const ScopedTempDir& dir, int lock_wait_ms = 300) {
  return NewHostEnv(HostEnvOptions{.base_dir = dir.path(), .lock_wait_ms = lock_wait_ms, .notice = {}});
}

Status WriteText(File& file, std::string_view text) {
  return file.Write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

TEST(PosixEnvWriteTest, RenameNeverReplaces) {
  const struct {
    const char* name;
    const char* to;
    Code code;
    const char* after;  // the directory afterwards
  } cases[] = {
      {"to a free name", "C.MSG", Code::kOk, "C.MSG=a\nb.msg=b\n"},
      {"onto a file", "b.msg", Code::kExists, "a.tmp=a\nb.msg=b\n"},
      {"onto a file of another letter case", "B.Msg", Code::kExists, "a.tmp=a\nb.msg=b\n"},
      {"onto a directory", "d", Code::kExists, "a.tmp=a\nb.msg=b\nd/\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    WriteHostFile(dir.Path("x/a.tmp"), "a");
    WriteHostFile(dir.Path("x/b.msg"), "b");
    if (std::string_view(c.to) == "d") testing_support::MakeHostDir(dir.Path("x/d"));
    TestEnv env(HostEnv(dir));
    // A lookup in another letter case reads the directory into the cache,
    // which must not hide what the rename did.
    std::unique_ptr<File> file;
    ASSERT_TRUE(env.OpenRead("x\\A.TMP", &file).ok());
    file.reset();
    EXPECT_EQ(c.code, env.Rename("x\\a.tmp", std::string("x\\") + c.to).code);
    EXPECT_EQ(c.after, DescribeHostDir(dir.Path("x")));
    if (c.code == Code::kOk) {
      EXPECT_TRUE(env.OpenRead("x\\c.msg", &file).ok());
      EXPECT_EQ(Code::kFileNotFound, env.OpenRead("x\\A.TMP", &file).code);
    }
  }
  ScopedTempDir dir;
  TestEnv env(HostEnv(dir));
  EXPECT_EQ(Code::kFileNotFound, env.Rename("a.tmp", "a.msg").code);
}

// A symbolic link is never followed where a file is made, renamed or
// removed: what it points to stays as it was.
TEST(PosixEnvWriteTest, LinksAreNeverFollowed) {
  for (const char* target : {"target.txt", "nowhere.txt"}) {
    SCOPED_TRACE(target);
    ScopedTempDir dir;
    WriteHostFile(dir.Path("target.txt"), "keep");
    fs::create_symlink(target, dir.Path("l"));
    TestEnv env(HostEnv(dir));
    std::unique_ptr<File> file;
    EXPECT_EQ(Code::kExists, env.CreateExclusive("l", &file).code);
    EXPECT_EQ(Code::kError, env.OpenOrCreateLocked("L", &file).code);
    EntryInfo info;
    ASSERT_TRUE(env.Stat("l", &info).ok());
    EXPECT_EQ(EntryKind::kLink, info.kind);
    ASSERT_TRUE(env.Rename("l", "m").ok());
    EXPECT_TRUE(fs::is_symlink(dir.Path("m")));
    ASSERT_TRUE(env.Remove("m").ok());
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir.Path("m"))));
    EXPECT_EQ("target.txt=keep\n", DescribeHostDir(dir.path()));
  }
}

TEST(PosixEnvWriteTest, OpenOrCreateLockedMakesOrKeepsTheFile) {
  ScopedTempDir dir;
  WriteHostFile(dir.Path("old.tmp"), "leftover");
  TestEnv env(HostEnv(dir));
  std::unique_ptr<File> file;
  ASSERT_TRUE(env.OpenOrCreateLocked("OLD.TMP", &file).ok());
  std::uint64_t size = 0;
  ASSERT_TRUE(file->Size(&size).ok());
  EXPECT_EQ(8u, size);  // never emptied
  ASSERT_TRUE(env.OpenOrCreateLocked("new.tmp", &file).ok());
  ASSERT_TRUE(WriteText(*file, "fresh").ok());
  ASSERT_TRUE(file->Close().ok());
  EXPECT_EQ("fresh", ReadHostFile(dir.Path("new.tmp")));
  EXPECT_EQ(Code::kPathNotFound, env.OpenOrCreateLocked("nodir\\a.tmp", &file).code);
}

// Another process holds the lock on `name`; `then` runs in it once the
// parent has tried, and the lock goes when it exits.
template <typename Then>
pid_t HoldLockInChild(const std::string& host, int* ready_fd, int* release_fd, Then then) {
  int ready[2], release[2];
  if (::pipe(ready) != 0 || ::pipe(release) != 0) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    struct flock lock{};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_len = 1;
    const int fd = ::open(host.c_str(), O_RDWR | O_CREAT, 0666);
    const char result = fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0 ? 'y' : 'n';
    if (::write(ready[1], &result, 1) != 1) ::_exit(1);
    char go;
    while (::read(release[0], &go, 1) < 0) {
    }
    then();
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(release[0]);
  *ready_fd = ready[0];
  *release_fd = release[1];
  return child;
}

TEST(PosixEnvWriteTest, OpenOrCreateLockedWaitsAndFollowsTheName) {
  ScopedTempDir dir;
  const std::string host = dir.Path("t.tmp");
  WriteHostFile(host, "old");
  TestEnv env(HostEnv(dir, 300));
  int ready = -1, release = -1;
  // Held past the wait: kLocked.
  pid_t child = HoldLockInChild(host, &ready, &release, [] {});
  ASSERT_GT(child, 0);
  char result = 0;
  ASSERT_EQ(1, ::read(ready, &result, 1));
  ASSERT_EQ('y', result);
  std::unique_ptr<File> file;
  EXPECT_EQ(Code::kLocked, env.OpenOrCreateLocked("t.tmp", &file).code);
  ASSERT_EQ(1, ::write(release, "x", 1));
  ASSERT_EQ(child, ::waitpid(child, nullptr, 0));
  ::close(ready);
  ::close(release);

  // The holder renames its file away before it lets go: the waiter gets a
  // new file under the name, not the one that moved.
  TestEnv patient(HostEnv(dir, 20000));
  child = HoldLockInChild(host, &ready, &release, [&] { fs::rename(host, dir.Path("moved.tmp")); });
  ASSERT_GT(child, 0);
  ASSERT_EQ(1, ::read(ready, &result, 1));
  ASSERT_EQ(1, ::write(release, "x", 1));
  ASSERT_TRUE(patient.OpenOrCreateLocked("t.tmp", &file).ok());
  ASSERT_EQ(child, ::waitpid(child, nullptr, 0));
  ASSERT_TRUE(WriteText(*file, "new").ok());
  file.reset();
  EXPECT_EQ("moved.tmp=old\nt.tmp=new\n", DescribeHostDir(dir.path()));
  ::close(ready);
  ::close(release);
}

TEST(PosixEnvWriteTest, StatLooksAfresh) {
  ScopedTempDir dir;
  WriteHostFile(dir.Path("x/a.txt"), "abc");
  testing_support::MakeHostDir(dir.Path("x/sub"));
  TestEnv env(HostEnv(dir));
  std::unique_ptr<File> file;
  ASSERT_TRUE(env.OpenRead("X\\A.TXT", &file).ok());  // reads x into the cache
  WriteHostFile(dir.Path("x/NEW.txt"), "12345");        // made by another program
  const struct {
    const char* path;
    Code code;
    EntryKind kind;
    std::uint64_t size;
  } cases[] = {
      {"x\\new.TXT", Code::kOk, EntryKind::kFile, 5},
      {"x\\a.txt", Code::kOk, EntryKind::kFile, 3},
      {"x\\SUB", Code::kOk, EntryKind::kDirectory, 0},
      {"x\\none.txt", Code::kFileNotFound, EntryKind::kFile, 0},
      {"nodir\\a.txt", Code::kPathNotFound, EntryKind::kFile, 0},
  };
  for (const auto& c : cases) {
    EntryInfo info;
    const Status s = env.Stat(c.path, &info);
    EXPECT_EQ(c.code, s.code) << c.path;
    if (!s.ok()) continue;
    EXPECT_EQ(c.kind, info.kind) << c.path;
    EXPECT_EQ(c.size, info.size) << c.path;
  }
}

// A signal that comes while termination is held ends the process only
// when the last hold is released.
TEST(PosixEnvWriteTest, HeldSignalEndsTheRunAtTheLastRelease) {
  ScopedTempDir dir;
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    int out[2];
    ASSERT_EQ(0, ::pipe(out));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const std::unique_ptr<Env> env = HostEnv(dir);
      env->HoldTermination();
      env->HoldTermination();
      ::kill(::getpid(), sig);
      env->ReleaseTermination();
      if (::write(out[1], "a", 1) != 1) ::_exit(1);
      env->ReleaseTermination();
      if (::write(out[1], "b", 1) != 1) ::_exit(1);
      ::_exit(0);
    }
    ::close(out[1]);
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    char seen[4] = {};
    EXPECT_EQ(1, ::read(out[0], seen, sizeof seen));
    EXPECT_STREQ("a", seen);
    ::close(out[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(sig, WTERMSIG(status));
  }
}

}  // namespace
}  // namespace platform
