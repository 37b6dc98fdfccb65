#include "msgbase/squish_writer.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/forwarding_env.h"
#include "tests/support/squish_test_base.h"
#include "tests/support/squish_chain_model.h"

namespace msgbase {
namespace {

using squish_test::BuiltBase;
using squish_test::CaseFrame;
using squish_test::Difference;
using squish_test::F;
using squish_test::Get32;
using squish_test::kNewIndex;
using squish_test::Link;
using squish_test::M;
using squish_test::Put16;
using squish_test::Put32;
using testing_support::DescribeHostDir;
using testing_support::ReadHostFile;
using testing_support::WriteHostFile;

class SquishWriterTest : public squish_test::SquishPostingTest {};

TEST_F(SquishWriterTest, NewBaseHasExactlyTheFormatsLayout) {
  const SquishMessage m = NextMessage();
  const auto total = static_cast<std::uint32_t>(m.bytes.size());
  ASSERT_TRUE(Post());
  EXPECT_TRUE(testing_support::HostFileExists(dir_.Path("REPORTS.sqd")));
  EXPECT_TRUE(testing_support::HostFileExists(dir_.Path("REPORTS.sqi")));

  std::string data(256, '\0');
  Put16(data, 0, 256);
  Put32(data, 4, 1);    // MessageCount
  Put32(data, 8, 1);    // HighestMessage
  Put32(data, 20, 2);   // NextUid
  Put32(data, 104, 256);
  Put32(data, 108, 256);
  Put32(data, 120, 256 + 28 + total);
  Put16(data, 130, 28);
  Put32(data, 256, 0xAFAE4453);
  Put32(data, 256 + 12, total);  // FrameLength
  Put32(data, 256 + 16, total);  // MessageLength
  Put32(data, 256 + 20, m.ControlLength);
  Put32(data, 256 + 24, 0);  // FrameType, FrameReserved
  data.append(m.bytes.begin(), m.bytes.end());
  const std::string actual = ReadHostFile(dir_.Path("REPORTS.sqd"));
  EXPECT_EQ("", Difference(data, actual));
  EXPECT_EQ(256u + 28u + total, actual.size());
  EXPECT_EQ(kNewIndex,
            ReadHostFile(dir_.Path("REPORTS.sqi")));
}

TEST_F(SquishWriterTest, ExistingBasesChangeOnlyTheBytesTheFormatNames) {
  const struct {
    const char* name;
    std::vector<CaseFrame> frames;
    std::vector<int> messages, free;
    int taken;  // -1: appended at EndOfData
    int first_free, last_free;
    std::vector<Link> links;
    std::uint32_t next_uid = 0, highest = 0;
    int blank_records = 0;
  } cases[] = {
      {"no messages, no free frames", {}, {}, {}, -1, -1, -1, {}},
      {"messages and no free frames", {M(), M(), M()}, {0, 2, 1}, {}, -1, -1, -1, {}},
      {"first free frame fits", {M(), F(10), F(50), M()}, {0, 3}, {1, 2}, 1, 2, 2, {{2, 8, -1}}},
      {"no free frame fits", {M(), F(-1), F(-20)}, {0}, {1, 2}, -1, 1, 2, {}},
      {"the only free frame fits exactly", {M(), F(0)}, {0}, {1}, 1, -1, -1, {}},
      {"the only free frame is a byte short", {M(), F(-1)}, {0}, {1}, -1, 1, 1, {}},
      {"first in chain order, not the closest fit", {M(), F(0), F(100)}, {0}, {2, 1}, 2, 1, 1, {{1, 8, -1}}},
      {"taken from the start", {M(), F(5), F(-1), F(-2)}, {0}, {1, 2, 3}, 1, 2, 3, {{2, 8, -1}}},
      {"taken from the middle", {M(), F(-1), F(3), F(-5)}, {0}, {1, 2, 3}, 2, 1, 3, {{1, 4, 3}, {3, 8, 1}}},
      {"taken from the end", {M(), F(-1), F(-2), F(0)}, {0}, {1, 2, 3}, 3, 1, 2, {{2, 4, -1}}},
      {"a frame of type message in the free chain is passed over",
       {M(0), M(50), F(0)}, {0}, {1, 2}, 2, 1, 1, {{1, 4, -1}}},
      {"a base without messages takes a free frame", {F(0)}, {}, {0}, 0, -1, -1, {}},
      {"NextUid 57", {M()}, {0}, {}, -1, -1, -1, {}, 57},
      {"NextUid FFFFFFFD hex, the last that leaves a uid the library takes", {M()}, {0}, {}, -1, -1, -1, {},
       0xFFFFFFFD},
      {"index ending in blank records, frame taken", {M(), M(), F(0)}, {0, 1}, {2}, 2, -1, -1, {}, 0, 0, 2},
      {"index ending in blank records, frame appended", {M(), M()}, {0, 1}, {}, -1, -1, -1, {}, 0, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const BuiltBase before = Build(c.frames, c.messages, c.free, c.next_uid, c.highest, c.blank_records);
    WriteBase(before.data, before.index);
    const BuiltBase expected = Apply(before, NextMessage(), c.taken, c.first_free, c.last_free, c.links);
    ASSERT_TRUE(Post());
    EXPECT_EQ("", Difference(expected.data, Data()));
    EXPECT_EQ("", Difference(expected.index, Index()));
    if (c.blank_records > 0) {
      EXPECT_EQ(before.index.size(), Index().size());
    }
  }
}

// An empty data file holds no message (another writer's creation that
// failed leaves one): the base is made anew in it, whatever the index held.
TEST_F(SquishWriterTest, EmptyDataFileIsMadeANewBase) {
  std::string fresh_data, fresh_index;
  {
    testing_support::ScopedTempDir dir;
    platform::TestEnv env(dir.path());
    MsgId id = msg_id_;
    ASSERT_TRUE(PostToSquishBase(env, "REPORTS", header_, lines_, id).ok());
    fresh_data = ReadHostFile(dir.Path("REPORTS.sqd"));
    fresh_index = ReadHostFile(dir.Path("REPORTS.sqi"));
  }
  const struct {
    const char* name;
    const char* index;  // nullptr: no index file
  } cases[] = {
      {"no index", nullptr},
      {"an empty index", ""},
      {"an index of stale records", "0123456789abcdefghijklmnopqrstuvwxyz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::ScopedTempDir dir;
    WriteHostFile(dir.Path("reports.sqd"), "");
    if (c.index != nullptr) WriteHostFile(dir.Path("reports.sqi"), c.index);
    platform::TestEnv env(dir.path());
    MsgId id = msg_id_;
    ASSERT_TRUE(PostToSquishBase(env, "REPORTS", header_, lines_, id).ok());
    // A missing index is made under the name as the base path writes it.
    EXPECT_EQ(c.index == nullptr ? "REPORTS.sqi=" + fresh_index + "\nreports.sqd=" + fresh_data + "\n"
                                 : "reports.sqd=" + fresh_data + "\nreports.sqi=" + fresh_index + "\n",
              DescribeHostDir(dir.path()));
  }
}

TEST_F(SquishWriterTest, FoundWhateverTheLetterCaseOfItsExtensions) {
  const BuiltBase before = Build({M()}, {0}, {});
  WriteHostFile(dir_.Path("Reports.SQD"), before.data);
  WriteHostFile(dir_.Path("Reports.SQI"), before.index);
  const BuiltBase expected = Apply(before, NextMessage(), -1, -1, -1, {});
  ASSERT_TRUE(Post());
  EXPECT_EQ("Reports.SQD=" + expected.data + "\nReports.SQI=" + expected.index + "\n", DescribeHostDir(dir_.path()));
}

TEST_F(SquishWriterTest, TwoPostingsOfOneRunAddTwoFramesWithConsecutiveIds) {
  const SquishMessage first = NextMessage();
  ASSERT_TRUE(Post());
  PreparePostingHeader(2, BaseKind::kSquish, fido::FidoAddress{2, 5020, 1234, 5}, &header_);
  const SquishMessage second = NextMessage();
  ASSERT_TRUE(Post());

  const std::string data = ReadHostFile(dir_.Path("REPORTS.sqd"));
  const std::string index = ReadHostFile(dir_.Path("REPORTS.sqi"));
  const auto p2 = static_cast<std::uint32_t>(256 + 28 + first.bytes.size());
  EXPECT_EQ(p2 + 28 + second.bytes.size(), data.size());
  EXPECT_EQ(data.size(), Get32(data, 120));                         // EndOfData
  EXPECT_EQ(2u, Get32(data, 4));                                    // MessageCount
  EXPECT_EQ(3u, Get32(data, 20));                                   // NextUid
  EXPECT_EQ(256u, Get32(data, 104));                                // FirstFrame
  EXPECT_EQ(p2, Get32(data, 108));                                  // LastFrame
  EXPECT_EQ(p2, Get32(data, 256 + 4));                              // first frame's NextFrame
  EXPECT_EQ(256u, Get32(data, p2 + 8));                             // second frame's PrevFrame
  EXPECT_EQ(std::string(second.bytes.begin(), second.bytes.end()), data.substr(p2 + 28));
  ASSERT_EQ(24u, index.size());
  EXPECT_EQ(1u, Get32(index, 4));
  EXPECT_EQ(p2, Get32(index, 12));
  EXPECT_EQ(2u, Get32(index, 16));
  EXPECT_NE(std::string::npos, data.find("1234.5 6d1cd4ec"));
  EXPECT_NE(std::string::npos, data.find("1234.5 6d1cd4ed"));
}

// An index file without its data file belongs to no base. The new base
// takes its place; when it is a symbolic link, the link goes and what it
// points to is left untouched.
TEST_F(SquishWriterTest, NewBaseReplacesAnIndexLeftWithoutItsDataFile) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX host only: symbolic links made by the test are a POSIX host's";
#endif
  const std::string target = dir_.Path("elsewhere/precious.txt");
  const struct {
    const char* name;
    void (*make)(const std::string& index, const std::string& target);
  } cases[] = {
      {"file", [](const std::string& index, const std::string&) { WriteHostFile(index, std::string(40, 'x')); }},
      {"link to a file",
       [](const std::string& index, const std::string& to) {
         std::filesystem::create_symlink(to, index);
       }},
      {"dangling link",
       [](const std::string& index, const std::string&) {
         std::filesystem::create_symlink("nowhere.sqi", index);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir_.Path("REPORTS.sqd"));
    std::filesystem::remove(dir_.Path("REPORTS.sqi"));
    WriteHostFile(target, "keep me");
    c.make(dir_.Path("reports.sqi"), target);
    ASSERT_TRUE(Post());
    EXPECT_EQ(kNewIndex, ReadHostFile(dir_.Path("REPORTS.sqi")));
    EXPECT_FALSE(std::filesystem::is_symlink(dir_.Path("REPORTS.sqi")));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir_.Path("reports.sqi"))));
    EXPECT_EQ("keep me", ReadHostFile(target));
  }
}

// Another writer makes the same base while this run makes it: at the
// moment named, its two files appear. Its messages must read as before,
// and this run's message goes into its base.
class NeighbourEnv : public platform::ForwardingEnv {
 public:
  NeighbourEnv(platform::Env& inner, std::string dir, bool on_stat, std::string suffix, squish_test::BuiltBase base)
      : ForwardingEnv(inner), dir_(std::move(dir)), on_stat_(on_stat), suffix_(std::move(suffix)), base_(std::move(base)) {}
  platform::Status Stat(std::string_view path, platform::EntryInfo* info) override {
    if (on_stat_) MaybeMake(path);
    return ForwardingEnv::Stat(path, info);
  }
  platform::Status Rename(std::string_view from, std::string_view to) override {
    if (!on_stat_) MaybeMake(to);
    return ForwardingEnv::Rename(from, to);
  }

 private:
  void MaybeMake(std::string_view path) {
    if (made_ || !path.ends_with(suffix_)) return;
    made_ = true;
    // Named as this run names a new base: the same base path in the same
    // configuration.
    WriteHostFile(dir_ + "/REPORTS.sqd", base_.data);
    WriteHostFile(dir_ + "/REPORTS.sqi", base_.index);
  }
  const std::string dir_;
  const bool on_stat_;
  const std::string suffix_;
  const squish_test::BuiltBase base_;
  bool made_ = false;
};

TEST_F(SquishWriterTest, NeighbourMakingTheSameBaseKeepsItsMessages) {
  const BuiltBase theirs = Build({M(), M()}, {0, 1}, {});
  const struct {
    const char* name;
    bool on_stat;
    const char* suffix;
  } cases[] = {
      {"before the index left without its data file is looked up", true, ".sqi"},
      {"before the index is renamed in", false, ".sqi"},
      {"before the data file is renamed in", false, ".sqd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::ScopedTempDir dir;
    platform::TestEnv host(dir.path());
    NeighbourEnv env(host, dir.path(), c.on_stat, c.suffix, theirs);
    MsgId id = msg_id_;
    const platform::Status s = PostToSquishBase(env, "REPORTS", header_, lines_, id);
    ASSERT_TRUE(s.ok()) << s.message;
    const std::string data = ReadHostFile(dir.Path("REPORTS.sqd"));
    const std::string index = ReadHostFile(dir.Path("REPORTS.sqi"));
    EXPECT_EQ("", Difference(Apply(theirs, NextMessage(), -1, -1, -1, {}).data, data));
    EXPECT_EQ("", testing_support::ChainDisagreement(data, index));
    EXPECT_EQ(3u, squish_test::ReadThroughIndex(data, index).messages.size());
    EXPECT_EQ("REPORTS.sqd=" + data + "\nREPORTS.sqi=" + index + "\n", DescribeHostDir(dir.path()));
  }
}

// A leftover temporary name that is a hard link to another file: the
// posting makes its own file and never writes through that name.
TEST_F(SquishWriterTest, TemporaryNameLinkedToAnotherFileLeavesThatFileAlone) {
  for (const char* temp : {"REPORTS.sqd.tmp", "REPORTS.sqi.tmp"}) {
    SCOPED_TRACE(temp);
    testing_support::ScopedTempDir dir;
    WriteHostFile(dir.Path("precious.txt"), "keep me");
    std::error_code ec;
    std::filesystem::create_hard_link(dir.Path("precious.txt"), dir.Path(temp), ec);
    if (ec) GTEST_SKIP() << "no hard links here: " << ec.message();
    platform::TestEnv env(dir.path());
    MsgId id = msg_id_;
    ASSERT_TRUE(PostToSquishBase(env, "REPORTS", header_, lines_, id).ok());
    EXPECT_EQ("keep me", ReadHostFile(dir.Path("precious.txt")));
    EXPECT_EQ(kNewIndex, ReadHostFile(dir.Path("REPORTS.sqi")));
  }
}

TEST_F(SquishWriterTest, SerialAdvancesWhenThePostingFails) {
  const std::uint32_t serial = msg_id_.serial();
  EXPECT_FALSE(PostToSquishBase(env_, "NODIR\\REPORTS", header_, lines_, msg_id_).ok());
  EXPECT_EQ(serial + 1, msg_id_.serial());
  EXPECT_EQ("", DescribeHostDir(dir_.path()));
}

#ifndef _WIN32  // fork and fcntl locks: POSIX only
// A child process holds the lock that the Unix Squish tools take (a write
// lock on byte 0 of the data file) until the parent lets it go.
TEST_F(SquishWriterTest, BaseLockedByAnotherProcessFailsUnchanged) {
  const BuiltBase base = Build({M(), F(0)}, {0}, {1});
  WriteBase(base.data, base.index);
  const std::string before = DescribeHostDir(dir_.path());
  const std::string host = dir_.Path("reports.sqd");

  int ready[2], release[2];
  ASSERT_EQ(0, ::pipe(ready));
  ASSERT_EQ(0, ::pipe(release));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    char result = 'n';
    const int fd = ::open(host.c_str(), O_RDWR);
    struct flock lock{};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 1;
    if (fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0) result = 'y';
    if (::write(ready[1], &result, 1) != 1) ::_exit(1);
    char done;
    while (::read(release[0], &done, 1) < 0) {
    }
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(release[0]);
  char result = 0;
  ASSERT_EQ(1, ::read(ready[0], &result, 1));
  EXPECT_EQ('y', result);
  const std::uint32_t serial = msg_id_.serial();
  const platform::Status s = PostToSquishBase(env_, "REPORTS", header_, lines_, msg_id_);
  EXPECT_EQ(platform::Code::kLocked, s.code);
  EXPECT_NE(std::string::npos, s.message.find("locked by another program")) << s.message;
  EXPECT_EQ(serial + 1, msg_id_.serial());
  EXPECT_TRUE(before == DescribeHostDir(dir_.path()));

  const char done = 'x';
  EXPECT_EQ(1, ::write(release[1], &done, 1));
  int status = 0;
  EXPECT_EQ(child, ::waitpid(child, &status, 0));
  ::close(ready[0]);
  ::close(release[1]);
  // With the lock free again the same base takes the message.
  EXPECT_TRUE(Post());
}
#endif

}  // namespace
}  // namespace msgbase
