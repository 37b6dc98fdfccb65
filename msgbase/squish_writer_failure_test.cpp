// Postings that must fail and leave the base byte for byte as it was: bases
// that do not fit the format, and a failure of any call the posting makes.
#include "msgbase/squish_writer.h"

#include <functional>

#include <gtest/gtest.h>

#include "msgbase/squish_test_base.h"

namespace msgbase {
namespace {

using squish_test::BuiltBase;
using squish_test::Difference;
using squish_test::F;
using squish_test::M;
using squish_test::Put32;
using testing_support::DescribeHostDir;
using testing_support::WriteHostFile;

constexpr unsigned kEveryOpButClose = platform::kOpAll & ~platform::kOpClose;

class SquishWriterFailureTest : public squish_test::SquishPostingTest {};

// The check that refused a posting: the name in "damaged base [name]", or
// "" when the status names none.
std::string RefusedBy(const platform::Status& s) {
  const std::string tag = "damaged base [";
  const std::size_t at = s.message.find(tag);
  if (at == std::string::npos) return "";
  const std::size_t from = at + tag.size();
  return s.message.substr(from, s.message.find(']', from) - from);
}

// A base without messages whose free chain runs through twelve frame
// headers 12 bytes apart, each the next one's predecessor: more frames than
// 28-byte headers that do not overlap could make in a file of this size,
// yet no frame is met twice.
std::string DenseFreeChain() {
  constexpr std::uint32_t kFrames = 12, kStep = 12;
  std::string data(256 + kFrames * kStep + 16, '\0');
  for (std::uint32_t k = 0; k < kFrames; ++k) {
    const std::uint32_t at = 256 + k * kStep;
    Put32(data, at, 0xAFAE4453);
    Put32(data, at + 4, k + 1 < kFrames ? at + kStep : 0);
  }
  squish_test::Put16(data, 0, 256);
  Put32(data, 20, 1);     // NextUid
  Put32(data, 112, 256);  // FirstFreeFrame
  Put32(data, 116, 256 + (kFrames - 1) * kStep);
  Put32(data, 120, static_cast<std::uint32_t>(data.size()));
  squish_test::Put16(data, 130, 28);
  return data;
}

TEST_F(SquishWriterFailureTest, BasesThatDoNotFitAreRefusedByTheirCheckWithNothingChanged) {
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
    const char* check;  // "": refused by a failed call, not by a check
  } cases[] = {
      {"data file of 255 bytes", [&](Files& f) { f.data.resize(255); }, "data-size"},
      {"empty data file", [&](Files& f) { f.data.clear(); }, "data-size"},
      {"EndOfData past the end of the file", [&](Files& f) { Put32(f.data, 120, size + 1); }, "end-of-data"},
      {"EndOfData inside the base header", [&](Files& f) { Put32(f.data, 120, 255); }, "end-of-data"},
      {"index shorter than 12 x MessageCount", [&](Files& f) { f.index.resize(23); }, "index-size"},
      {"LastFrame past the end", [&](Files& f) { Put32(f.data, 108, size); }, "last-frame"},
      {"LastFrame inside the base header", [&](Files& f) { Put32(f.data, 108, 200); }, "last-frame"},
      {"LastFrame without FrameId", [&](Files& f) { Put32(f.data, off(3), 0); }, "last-frame"},
      {"EndOfData inside the last message", [&](Files& f) { Put32(f.data, 120, off(3) + 30); }, "last-frame-end"},
      {"FirstFreeFrame past the end", [&](Files& f) { Put32(f.data, 112, size + 100); }, "free-frame"},
      {"FirstFreeFrame inside the base header", [&](Files& f) { Put32(f.data, 112, 100); }, "free-frame"},
      {"free frame header crosses the end", [&](Files& f) { Put32(f.data, off(2) + 4, size - 10); }, "free-frame"},
      {"free frame without FrameId", [&](Files& f) { Put32(f.data, off(2), 0x12345678); }, "free-frame"},
      {"free chain loops back", [&](Files& f) { Put32(f.data, off(2) + 4, off(1)); }, "free-chain-loop"},
      {"free frame points to itself", [&](Files& f) { Put32(f.data, off(1) + 4, off(1)); }, "free-chain-loop"},
      {"free chain of more frames than the file holds",
       [&](Files& f) {
         f.data = DenseFreeChain();
         f.index.clear();
       },
       "free-chain-length"},
      {"taken frame's PrevFrame is not the frame before it", [&](Files& f) { Put32(f.data, off(4) + 8, off(1)); },
       "free-prev"},
      {"taken frame's room passes the end of the file",
       [&](Files& f) {
         f.data.resize(off(4) + 28 + 10);
         Put32(f.data, 120, static_cast<std::uint32_t>(f.data.size()));
       },
       "free-room"},
      {"LastFrame is the free frame to be taken", [&](Files& f) { Put32(f.data, 108, off(4)); }, "free-is-last"},
      {"taken frame's NextFrame leads back into the chain", [&](Files& f) { Put32(f.data, off(4) + 4, off(1)); },
       "free-next"},
      {"taken frame's NextFrame has no FrameId", [&](Files& f) { Put32(f.data, off(4) + 4, off(4) + 40); },
       "free-next"},
      {"index file missing", [&](Files& f) { f.has_index = false; }, ""},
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
    const platform::Status s = PostToSquishBase(env, "REPORTS", header_, lines_, msg_id_);
    EXPECT_FALSE(s.ok());
    EXPECT_EQ(c.check, RefusedBy(s)) << s.message;
    EXPECT_EQ(0u, s.message.rfind("REPORTS.sq", 0)) << s.message;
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
TEST_F(SquishWriterFailureTest, FailureAtAnyCallLeavesTheBaseAsItWas) {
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
      const bool ok = PostToSquishBase(env, "REPORTS", header_, lines_, msg_id_).ok();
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

TEST_F(SquishWriterFailureTest, FailedCloseOfTheIndexIsUndone) {
  const BuiltBase base = Build({M(), F(-1), F(0)}, {0}, {1, 2});
  WriteBase(base.data, base.index);
  const std::string before = DescribeHostDir(dir_.path());
  env_.FailAt(platform::kOpClose, 1);  // the index is closed first
  EXPECT_FALSE(Post());
  EXPECT_TRUE(before == DescribeHostDir(dir_.path()));

  testing_support::ScopedTempDir empty;
  platform::TestEnv env(empty.path());
  env.FailAt(platform::kOpClose, 1);
  EXPECT_FALSE(PostToSquishBase(env, "REPORTS", header_, lines_, msg_id_).ok());
  EXPECT_EQ("", DescribeHostDir(empty.path()));
}

TEST_F(SquishWriterFailureTest, FailedCloseOfTheDataFileReportsFailureWithTheMessagePosted) {
  const BuiltBase base = Build({M()}, {0}, {});
  WriteBase(base.data, base.index);
  const BuiltBase expected = Apply(base, NextMessage(), -1, -1, -1, {});
  env_.FailAt(platform::kOpClose, 2);
  EXPECT_FALSE(Post());
  EXPECT_TRUE(env_.injected());
  EXPECT_EQ("", Difference(expected.data, Data()));
  EXPECT_EQ("", Difference(expected.index, Index()));
}

}  // namespace
}  // namespace msgbase
