// JAM postings as separate processes see them (POSIX hosts only: the tests
// fork): runs that post at the same moment, into a new base or an existing
// one, all go in; a base that another program holds locked is left alone.
#ifndef _WIN32
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include <gtest/gtest.h>

#include "msgbase/jam_test_base.h"

namespace msgbase {
namespace {

using jam_test::Read;

class JamProcessTest : public jam_test::JamPostingTest {};

TEST_F(JamProcessTest, EightRunsAtOnceLoseNothing) {
  constexpr int kRuns = 8;
  constexpr int kPerRun = 2;
  ASSERT_TRUE(Post());
  const jam_test::JamFiles one = Files();
  for (const bool existing : {false, true}) {
    for (int round = 0; round < 10; ++round) {
      SCOPED_TRACE(std::string(existing ? "existing base, round " : "new base, round ") + std::to_string(round));
      testing_support::ScopedTempDir dir;
      if (existing) jam_test::WriteJamFiles(dir.path(), one);
      int start[2];
      ASSERT_EQ(0, ::pipe(start));
      std::vector<pid_t> children;
      for (int i = 0; i < kRuns; ++i) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
          ::close(start[1]);
          char go;
          while (::read(start[0], &go, 1) < 0) {
          }
          platform::TestEnv env(platform::NewHostEnv(
              platform::HostEnvOptions{.base_dir = dir.path(), .lock_wait_ms = 20000, .notice = {}}));
          fido::MsgHeader header = header_;
          bool ok = true;
          for (int k = 0; k < kPerRun; ++k) {
            header.Subject = "run " + std::to_string(i) + " message " + std::to_string(k);
            MsgId id = msg_id_;
            ok = ok && PostToJamBase(env, "REPORTS", header, body_, id).ok();
          }
          ::_exit(ok ? 0 : 1);
        }
        children.push_back(child);
      }
      ::close(start[0]);
      ::close(start[1]);
      for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(child, ::waitpid(child, &status, 0));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
      }
      std::vector<std::string> names;
      for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename());
      std::sort(names.begin(), names.end());
      EXPECT_EQ((std::vector<std::string>{"REPORTS.jdt", "REPORTS.jdx", "REPORTS.jhr", "REPORTS.jlr"}), names);
      const JamContents base = Read(jam_test::ReadJamFiles(dir.path()));
      ASSERT_EQ("", base.error);
      const std::size_t wanted = kRuns * kPerRun + (existing ? 1 : 0);
      EXPECT_EQ(wanted, base.messages.size());
      EXPECT_EQ(wanted, base.base.ActiveMsgs);
      EXPECT_EQ(wanted, base.base.ModCounter);
      std::set<std::string> subjects;
      for (const JamReadMessage& m : base.messages) subjects.insert(FindJamSubfield(m.header, kJamSubject));
      EXPECT_EQ(kRuns * kPerRun + (existing ? 1u : 0u), subjects.size());
    }
  }
}

TEST_F(JamProcessTest, ABaseThatAnotherProgramLocksIsLeftAlone) {
  ASSERT_TRUE(Post());
  const std::string before = testing_support::DescribeHostDir(dir_.path());
  int locked[2], done[2];
  ASSERT_EQ(0, ::pipe(locked));
  ASSERT_EQ(0, ::pipe(done));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Locks byte 0 of the header file as JAM programs do before an update.
    const int fd = ::open(dir_.Path("REPORTS.jhr").c_str(), O_RDWR);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_len = 1;
    const char ok = fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0 ? 'y' : 'n';
    (void)!::write(locked[1], &ok, 1);
    char go;
    (void)!::read(done[0], &go, 1);
    ::_exit(0);
  }
  char ok = 0;
  ASSERT_EQ(1, ::read(locked[0], &ok, 1));
  ASSERT_EQ('y', ok);
  const platform::Status s = PostWith(env_);
  EXPECT_EQ(platform::Code::kLocked, s.code) << s.message;
  EXPECT_EQ(before, testing_support::DescribeHostDir(dir_.path()));
  (void)!::write(done[1], "x", 1);
  int status = 0;
  ASSERT_EQ(child, ::waitpid(child, &status, 0));
  EXPECT_TRUE(Post());  // and goes in once the lock is gone
}

}  // namespace
}  // namespace msgbase

#endif  // _WIN32
