#include "msgbase/squish_writer.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include <gtest/gtest.h>

#include "msgbase/squish_message.h"
#include "msgbase/squish_test_base.h"
#include "platform/test_env.h"
#include "tests/support/temp_dir.h"

namespace msgbase {
namespace {

using squish_test::BuildTestBase;
using squish_test::BuiltBase;
using squish_test::Get32;
using squish_test::Put16;
using squish_test::Put32;
using squish_test::TestBase;
using squish_test::TestFrame;
using testing_support::DescribeHostDir;
using testing_support::ReadHostFile;
using testing_support::WriteHostFile;

// The index of a new base: frame 256, uid 1, the hash of "All" (682C hex).
const std::string kNewIndex("\x00\x01\x00\x00" "\x01\x00\x00\x00" "\x2C\x68\x00\x00", 12);

constexpr unsigned kEveryOpButClose = platform::kOpAll & ~platform::kOpClose;

// "" when equal, else where two files first differ.
std::string Difference(const std::string& expected, const std::string& actual) {
  if (expected == actual) return "";
  std::size_t at = 0;
  while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
  return "sizes " + std::to_string(expected.size()) + "/" + std::to_string(actual.size()) +
         ", first difference at byte " + std::to_string(at);
}

// A frame of a case: its type and its room relative to TotalLen.
struct CaseFrame {
  bool free;
  int room_over_total;
};
constexpr CaseFrame M(int d = 0) { return {false, d}; }
constexpr CaseFrame F(int d) { return {true, d}; }

// Frame numbers; -1 stands for offset 0.
struct Link {
  int frame;
  std::uint32_t field;  // 4 NextFrame, 8 PrevFrame
  int value;
};

class SquishWriterTest : public ::testing::Test {
 protected:
  SquishWriterTest() : env_(dir_.path()) {
    PreparePostingHeader(1, BaseKind::kSquish, fido::FidoAddress{2, 5020, 1234, 5}, &header_);
    lines_.Set(1, "Summary of the outbound");
    lines_.Set(2, "2:5020/1  12K");
    lines_.Set(3, "");
    lines_.Set(4, "--- tally");
    lines_.Set(5, " * Origin: Test (2:5020/1234.5)");
    lines_.SetLineCount(2);
    msg_id_.InitMsgId("2:5020/1234.5", env_.Now());
    total_ = static_cast<int>(NextMessage().bytes.size());
  }

  // The message that the next posting writes: same clock, same serial.
  SquishMessage NextMessage() {
    MsgId copy = msg_id_;
    SquishMessage m;
    BuildSquishMessage(env_, header_, lines_, copy, &m);
    return m;
  }

  bool Post() { return PostToSquishBase(env_, "REPORTS", header_, lines_, msg_id_); }

  BuiltBase Build(const std::vector<CaseFrame>& frames, std::vector<int> messages, std::vector<int> free,
                  std::uint32_t next_uid = 0, std::uint32_t highest = 0, int blank_records = 0) {
    TestBase base;
    for (const CaseFrame& f : frames) {
      base.frames.push_back({static_cast<std::uint16_t>(f.free ? 1 : 0),
                             static_cast<std::uint32_t>(total_ + f.room_over_total)});
    }
    base.messages = std::move(messages);
    base.free = std::move(free);
    base.next_uid = next_uid;
    base.highest = highest;
    base.blank_index_records = blank_records;
    return BuildTestBase(base);
  }

  void WriteBase(const std::string& data, const std::string& index) {
    WriteHostFile(dir_.Path("reports.sqd"), data);
    WriteHostFile(dir_.Path("reports.sqi"), index);
  }
  std::string Data() const { return ReadHostFile(dir_.Path("reports.sqd")); }
  std::string Index() const { return ReadHostFile(dir_.Path("reports.sqi")); }

  // The files of `b` after posting `m` as the format says: into frame
  // `taken` or, when -1, at EndOfData; the free chain then runs from
  // `first_free` to `last_free` and `links` are the rewritten chain fields
  // of the free frames around the one taken.
  static BuiltBase Apply(const BuiltBase& b, const SquishMessage& m, int taken, int first_free, int last_free,
                         const std::vector<Link>& links) {
    auto off = [&](int frame) { return frame < 0 ? 0u : b.offsets[static_cast<std::size_t>(frame)]; };
    BuiltBase e = b;
    std::string& d = e.data;
    const std::uint32_t count = Get32(d, 4), highest = Get32(d, 8), uid = Get32(d, 20);
    const std::uint32_t last = Get32(d, 108), end = Get32(d, 120);
    const auto total = static_cast<std::uint32_t>(m.bytes.size());
    const std::uint32_t p = taken < 0 ? end : off(taken);
    Put32(d, 4, count + 1);
    Put32(d, 8, highest + 1);
    Put32(d, 20, uid + 1);
    Put32(d, last == 0 ? 104 : last + 4, p);
    Put32(d, 108, p);
    Put32(d, 112, off(first_free));
    Put32(d, 116, off(last_free));
    for (const Link& l : links) Put32(d, off(l.frame) + l.field, off(l.value));
    if (taken < 0) {
      Put32(d, 120, end + 28 + total);
      Put32(d, p + 12, total);  // FrameLength
      Put16(d, p + 26, 0);      // FrameReserved
    }
    Put32(d, p, 0xAFAE4453);
    Put32(d, p + 4, 0);
    Put32(d, p + 8, last);
    Put32(d, p + 16, total);
    Put32(d, p + 20, m.ControlLength);
    Put16(d, p + 24, 0);
    d.replace(p + 28, total, std::string(m.bytes.begin(), m.bytes.end()));
    Put32(e.index, 12 * count, p);
    Put32(e.index, 12 * count + 4, uid);
    Put32(e.index, 12 * count + 8, 26668);
    return e;
  }

  testing_support::ScopedTempDir dir_;
  platform::TestEnv env_;
  fido::MsgHeader header_;
  report::ReportLines lines_;
  MsgId msg_id_;
  int total_ = 0;
};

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
      {"NextUid 57, HighestMessage apart from MessageCount", {M()}, {0}, {}, -1, -1, -1, {}, 57, 9},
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

TEST_F(SquishWriterTest, NewBaseReplacesAnIndexLeftWithoutItsDataFile) {
  WriteHostFile(dir_.Path("reports.sqi"), std::string(40, 'x'));
  ASSERT_TRUE(Post());
  EXPECT_EQ(kNewIndex, Index());
}

TEST_F(SquishWriterTest, BasesThatDoNotFitFailWithNothingChanged) {
  // Frames 1, 2 and 4 form the free chain; the walk passes 1 and 2 and
  // takes 4, the last frame of the file. Frames 0 and 3 are the messages.
  struct Files {
    std::string data, index;
    bool has_index = true;
  };
  const BuiltBase base = Build({M(), F(-1), F(-2), M(), F(5)}, {0, 3}, {1, 2, 4});
  auto off = [&](int frame) { return base.offsets[static_cast<std::size_t>(frame)]; };
  const auto size = static_cast<std::uint32_t>(base.data.size());
  const struct {
    const char* name;
    std::function<void(Files&)> damage;
  } cases[] = {
      {"free chain loops back", [&](Files& f) { Put32(f.data, off(2) + 4, off(1)); }},
      {"free frame points to itself", [&](Files& f) { Put32(f.data, off(1) + 4, off(1)); }},
      {"FirstFreeFrame past the end", [&](Files& f) { Put32(f.data, 112, size + 100); }},
      {"FirstFreeFrame inside the base header", [&](Files& f) { Put32(f.data, 112, 100); }},
      {"free frame header crosses the end", [&](Files& f) { Put32(f.data, off(2) + 4, size - 10); }},
      {"free frame without FrameId", [&](Files& f) { Put32(f.data, off(2), 0x12345678); }},
      {"taken frame's PrevFrame is not the frame before it", [&](Files& f) { Put32(f.data, off(4) + 8, off(1)); }},
      {"taken frame's NextFrame leads back into the chain", [&](Files& f) { Put32(f.data, off(4) + 4, off(1)); }},
      {"taken frame's NextFrame has no FrameId", [&](Files& f) { Put32(f.data, off(4) + 4, off(4) + 40); }},
      {"taken frame's room passes the end of the file",
       [&](Files& f) {
         f.data.resize(off(4) + 28 + 10);
         Put32(f.data, 120, static_cast<std::uint32_t>(f.data.size()));
       }},
      {"LastFrame past the end", [&](Files& f) { Put32(f.data, 108, size); }},
      {"LastFrame without FrameId", [&](Files& f) { Put32(f.data, off(3), 0); }},
      {"LastFrame is the free frame to be taken", [&](Files& f) { Put32(f.data, 108, off(4)); }},
      {"EndOfData past the end of the file", [&](Files& f) { Put32(f.data, 120, size + 1); }},
      {"EndOfData inside the base header", [&](Files& f) { Put32(f.data, 120, 255); }},
      {"data file of 255 bytes", [&](Files& f) { f.data.resize(255); }},
      {"empty data file", [&](Files& f) { f.data.clear(); }},
      {"index shorter than 12 x MessageCount", [&](Files& f) { f.index.resize(23); }},
      {"index file missing", [&](Files& f) { f.has_index = false; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Files files{base.data, base.index};
    c.damage(files);
    testing_support::ScopedTempDir dir;
    WriteHostFile(dir.Path("reports.sqd"), files.data);
    if (files.has_index) WriteHostFile(dir.Path("reports.sqi"), files.index);
    platform::TestEnv env(dir.path());
    const std::string before = DescribeHostDir(dir.path());
    EXPECT_FALSE(PostToSquishBase(env, "REPORTS", header_, lines_, msg_id_));
    EXPECT_TRUE(before == DescribeHostDir(dir.path()));
  }
  // The undamaged base takes the message into frame 4.
  WriteBase(base.data, base.index);
  const BuiltBase expected = Apply(base, NextMessage(), 4, 1, 2, {{2, 4, -1}});
  ASSERT_TRUE(Post());
  EXPECT_EQ("", Difference(expected.data, Data()));
}

// Every call that the posting makes is failed in turn; each failed posting
// must leave the directory byte for byte as it was.
TEST_F(SquishWriterTest, FailureAtAnyCallLeavesTheBaseAsItWas) {
  const struct {
    const char* name;
    BuiltBase base;
    bool has_data;
    bool has_index;
  } cases[] = {
      {"new base", {}, false, false},
      {"new base over a stale index", {"", std::string(40, 'x'), {}}, false, true},
      {"append", Build({M(), M()}, {0, 1}, {}), true, true},
      {"append after a too small free frame", Build({M(), F(-1)}, {0}, {1}), true, true},
      {"take the only free frame", Build({M(), F(0)}, {0}, {1}), true, true},
      {"take the first free frame", Build({M(), F(0), F(-1)}, {0}, {1, 2}), true, true},
      {"take a middle free frame", Build({M(), F(-1), F(0), F(-1)}, {0}, {1, 2, 3}), true, true},
      {"take the last free frame", Build({M(), F(-1), F(0)}, {0}, {1, 2}), true, true},
      {"take a free frame in a base without messages", Build({F(0)}, {}, {0}), true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int n = 1;
    for (;; ++n) {
      testing_support::ScopedTempDir dir;
      if (c.has_data) WriteHostFile(dir.Path("reports.sqd"), c.base.data);
      if (c.has_index) WriteHostFile(dir.Path("reports.sqi"), c.base.index);
      platform::TestEnv env(dir.path());
      const std::string before = DescribeHostDir(dir.path());
      env.FailAt(kEveryOpButClose, n);
      const bool ok = PostToSquishBase(env, "REPORTS", header_, lines_, msg_id_);
      if (!env.injected()) {
        EXPECT_TRUE(ok);
        EXPECT_FALSE(before == DescribeHostDir(dir.path()));
        break;
      }
      EXPECT_FALSE(ok) << "call " << n;
      EXPECT_TRUE(before == DescribeHostDir(dir.path())) << "call " << n;
    }
    EXPECT_GT(n, 6);  // the posting made calls that could fail
  }
}

TEST_F(SquishWriterTest, FailedCloseOfTheIndexIsUndone) {
  const BuiltBase base = Build({M(), F(-1), F(0)}, {0}, {1, 2});
  WriteBase(base.data, base.index);
  const std::string before = DescribeHostDir(dir_.path());
  env_.FailAt(platform::kOpClose, 1);  // the index is closed first
  EXPECT_FALSE(Post());
  EXPECT_TRUE(before == DescribeHostDir(dir_.path()));

  testing_support::ScopedTempDir empty;
  platform::TestEnv env(empty.path());
  env.FailAt(platform::kOpClose, 1);
  EXPECT_FALSE(PostToSquishBase(env, "REPORTS", header_, lines_, msg_id_));
  EXPECT_EQ("", DescribeHostDir(empty.path()));
}

TEST_F(SquishWriterTest, FailedCloseOfTheDataFileReportsFailureWithTheMessagePosted) {
  const BuiltBase base = Build({M()}, {0}, {});
  WriteBase(base.data, base.index);
  const BuiltBase expected = Apply(base, NextMessage(), -1, -1, -1, {});
  env_.FailAt(platform::kOpClose, 2);
  EXPECT_FALSE(Post());
  EXPECT_TRUE(env_.injected());
  EXPECT_EQ("", Difference(expected.data, Data()));
  EXPECT_EQ("", Difference(expected.index, Index()));
}

TEST_F(SquishWriterTest, SerialAdvancesWhenThePostingFails) {
  const std::uint32_t serial = msg_id_.serial();
  EXPECT_FALSE(PostToSquishBase(env_, "NODIR\\REPORTS", header_, lines_, msg_id_));
  EXPECT_EQ(serial + 1, msg_id_.serial());
  EXPECT_EQ("", DescribeHostDir(dir_.path()));
}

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
  EXPECT_FALSE(Post());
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

}  // namespace
}  // namespace msgbase
