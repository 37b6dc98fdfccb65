// Postings as separate processes see them (POSIX hosts only: the tests
// fork). Runs that post at the same moment into a base that does not
// exist yet must all succeed into one whole base; a run told to terminate
// in the middle of a posting ends only once the posting is done or undone.
#ifndef _WIN32  // fork, signals and POSIX permissions: POSIX hosts only
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "msgbase/msg_writer.h"
#include "tests/support/squish_test_base.h"
#include "msgbase/squish_writer.h"

namespace msgbase {
namespace {

using squish_test::ChainLength;
using squish_test::Get32;
using squish_test::Readable;
using squish_test::ReadThroughIndex;
using testing_support::DescribeHostDir;
using testing_support::ReadHostFile;
using testing_support::WriteHostFile;

class PostingProcessTest : public squish_test::SquishPostingTest {
 protected:
  // What one run posts: both reports, each into a *.msg base and a Squish
  // base, as the program does. True when every posting succeeded.
  bool PostBothReports(platform::Env& env) {
    MsgId id = msg_id_;
    for (int report = 1; report <= 2; ++report) {
      fido::MsgHeader header;
      PreparePostingHeader(report, BaseKind::kMsg, fido::FidoAddress{2, 5020, 1234, 5}, &header);
      if (!PostToMsgBase(env, "MAIL", header, lines_, id).ok()) return false;
      PreparePostingHeader(report, BaseKind::kSquish, fido::FidoAddress{2, 5020, 1234, 5}, &header);
      if (!PostToSquishBase(env, "REPORTS", header, lines_, id).ok()) return false;
    }
    return true;
  }
};

TEST_F(PostingProcessTest, EightRunsAtOnceMakeOneWholeBase) {
  constexpr int kRuns = 8;
  for (int round = 0; round < 50; ++round) {
    SCOPED_TRACE(round);
    testing_support::ScopedTempDir dir;
    testing_support::MakeHostDir(dir.Path("mail"));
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
        platform::TestEnv env(platform::NewHostEnv(platform::HostEnvOptions{.base_dir = dir.path(), .lock_wait_ms = 20000, .notice = {}}));
        ::_exit(PostBothReports(env) ? 0 : 1);
      }
      children.push_back(child);
    }
    // Closing the pipe lets every child go at once.
    ::close(start[0]);
    ::close(start[1]);
    for (const pid_t child : children) {
      int status = 0;
      ASSERT_EQ(child, ::waitpid(child, &status, 0));
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }

    // One base under the final names and nothing else; every count agrees.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"REPORTS.sqd", "REPORTS.sqi", "mail"}), names);
    const std::string data = ReadHostFile(dir.Path("REPORTS.sqd"));
    const std::string index = ReadHostFile(dir.Path("REPORTS.sqi"));
    const Readable r = ReadThroughIndex(data, index);
    ASSERT_EQ("", r.error);
    EXPECT_EQ(2u * kRuns, Get32(data, 4));
    EXPECT_EQ(2 * kRuns, ChainLength(data, 104));
    EXPECT_EQ(12u * 2 * kRuns, index.size());
    std::vector<std::string> msgs;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path("mail"))) msgs.push_back(e.path().filename());
    std::sort(msgs.begin(), msgs.end());
    std::vector<std::string> expected;
    for (int n = 1; n <= 2 * kRuns; ++n) expected.push_back(std::to_string(n) + ".msg");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, msgs);
  }
}

// Sends the process SIGTERM at the first write of a file opened locked.
class TerminatedAtFirstWrite : public platform::TestEnv {
 public:
  using TestEnv::TestEnv;
  platform::Status OpenExclusive(std::string_view path, std::unique_ptr<platform::File>* file) override {
    return Wrap(TestEnv::OpenExclusive(path, file), file);
  }
  platform::Status OpenOrCreateLocked(std::string_view path, std::unique_ptr<platform::File>* file) override {
    return Wrap(TestEnv::OpenOrCreateLocked(path, file), file);
  }

 private:
  class File : public platform::File {
   public:
    explicit File(std::unique_ptr<platform::File> inner) : inner_(std::move(inner)) {}
    platform::Status Read(std::span<std::uint8_t> buf, std::size_t* done) override { return inner_->Read(buf, done); }
    platform::Status Write(std::span<const std::uint8_t> data) override {
      static bool sent = false;
      if (!sent) {
        sent = true;
        ::kill(::getpid(), SIGTERM);
      }
      return inner_->Write(data);
    }
    platform::Status Seek(std::uint64_t offset) override { return inner_->Seek(offset); }
    platform::Status Size(std::uint64_t* size) override { return inner_->Size(size); }
    platform::Status Truncate(std::uint64_t size) override { return inner_->Truncate(size); }
    platform::Status LastWriteTime(platform::LocalTime* time) override { return inner_->LastWriteTime(time); }
    platform::Status Close() override { return inner_->Close(); }

   private:
    std::unique_ptr<platform::File> inner_;
  };
  static platform::Status Wrap(platform::Status s, std::unique_ptr<platform::File>* file) {
    if (s.ok()) *file = std::make_unique<File>(std::move(*file));
    return s;
  }
};

TEST_F(PostingProcessTest, TerminationDuringAPostingWaitsForItsEndOrUndo) {
  const squish_test::BuiltBase base = Build({squish_test::M(), squish_test::F(0)}, {0}, {1});
  const SquishMessage message = NextMessage();
  const std::string posted = Apply(base, message, 1, -1, -1, {}).data;
  const struct {
    const char* name;
    bool squish;
    int fail_write;  // the write that fails, 0: none
  } cases[] = {
      {"Squish posting that completes", true, 0},
      {"Squish posting undone", true, 3},
      {"*.msg posting that completes", false, 0},
      {"*.msg posting undone", false, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::ScopedTempDir dir;
    WriteHostFile(dir.Path("reports.sqd"), base.data);
    WriteHostFile(dir.Path("reports.sqi"), base.index);
    WriteHostFile(dir.Path("mail/1.msg"), "first");
    const std::string before = DescribeHostDir(dir.path());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      TerminatedAtFirstWrite env(dir.path());
      env.FailAt(platform::kOpWrite, c.fail_write);
      MsgId id = msg_id_;
      fido::MsgHeader header = header_;
      if (!c.squish) PreparePostingHeader(1, BaseKind::kMsg, fido::FidoAddress{2, 5020, 1234, 5}, &header);
      const platform::Status s =
          c.squish ? PostToSquishBase(env, "REPORTS", header, lines_, id) : PostToMsgBase(env, "MAIL", header, lines_, id);
      // Not reached: the signal ends the process when the posting lets it.
      ::_exit(s.ok() ? 10 : 11);
    }
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(SIGTERM, WTERMSIG(status));
    if (c.fail_write != 0) {
      EXPECT_TRUE(before == DescribeHostDir(dir.path()));
    } else if (c.squish) {
      EXPECT_EQ("", squish_test::Difference(posted, ReadHostFile(dir.Path("reports.sqd"))));
    } else {
      EXPECT_EQ(190u, ReadHostFile(dir.Path("mail/2.msg")).find("\x01MSGID"));
      EXPECT_EQ('\0', ReadHostFile(dir.Path("mail/2.msg")).back());
    }
  }
}

}  // namespace
}  // namespace msgbase

#endif  // _WIN32
