// Postings that must fail and leave the base byte for byte as it was: bases
// that do not fit the format, and a failure of any call the posting makes.
#include "msgbase/squish_writer.h"

#include <functional>

#include <gtest/gtest.h>

#include "tests/support/squish_test_base.h"

namespace msgbase {
namespace {

using squish_test::BuiltBase;
using squish_test::Difference;
using squish_test::F;
using squish_test::M;
using squish_test::Put16;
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
  Put16(data, 0, 256);
  Put32(data, 20, 1);     // NextUid
  Put32(data, 112, 256);  // FirstFreeFrame
  Put32(data, 116, 256 + (kFrames - 1) * kStep);
  Put32(data, 120, static_cast<std::uint32_t>(data.size()));
  Put16(data, 130, 28);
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
  // Frame 1 of `tight` is free and just holds the message; messages 0, 2
  // and 3 lie around it.
  const BuiltBase tight = Build({M(), F(0), M(), M()}, {0, 2, 3}, {1});
  auto tight_off = [&](int frame) { return tight.offsets[static_cast<std::size_t>(frame)]; };
  const auto total = static_cast<std::uint32_t>(total_);
  // The chain runs 0, 2, 1: the last message is not the last frame of
  // the file.
  const BuiltBase shuffled = Build({M(), M(), M()}, {0, 2, 1}, {});
  auto shuffled_off = [&](int frame) { return shuffled.offsets[static_cast<std::size_t>(frame)]; };
  const auto shuffled_with = [&](Files& f, std::uint32_t at, std::uint32_t value) {
    f = {shuffled.data, shuffled.index};
    Put32(f.data, at, value);
  };
  const auto tight_with = [&](Files& f, std::uint32_t at, std::uint32_t value) {
    f = {tight.data, tight.index};
    Put32(f.data, at, value);
  };
  const struct {
    const char* name;
    std::function<void(Files&)> damage;
    const char* check;  // "": refused by a failed call, not by a check
  } cases[] = {
      {"data file of 255 bytes", [&](Files& f) { f.data.resize(255); }, "data-size"},
      {"HeaderLength 255", [&](Files& f) { Put16(f.data, 0, 255); }, "header-length"},
      {"HeaderLength 0", [&](Files& f) { Put16(f.data, 0, 0); }, "header-length"},
      {"HeaderLength 1024", [&](Files& f) { Put16(f.data, 0, 1024); }, "header-length"},
      {"FrameHeaderSize 0", [&](Files& f) { Put16(f.data, 130, 0); }, "frame-header-size"},
      {"FrameHeaderSize 29", [&](Files& f) { Put16(f.data, 130, 29); }, "frame-header-size"},
      {"EndOfData past the end of the file", [&](Files& f) { Put32(f.data, 120, size + 1); }, "end-of-data"},
      {"EndOfData inside the base header", [&](Files& f) { Put32(f.data, 120, 255); }, "end-of-data"},
      {"index shorter than 12 x MessageCount", [&](Files& f) { f.index.resize(23); }, "index-size"},
      {"NextUid FFFFFFFF hex", [&](Files& f) { Put32(f.data, 20, 0xFFFFFFFF); }, "next-uid"},
      {"NextUid FFFFFFFE hex, which would leave one the library refuses",
       [&](Files& f) { Put32(f.data, 20, 0xFFFFFFFE); }, "next-uid"},
      {"more messages than NextUid + 1", [&](Files& f) { Put32(f.data, 20, 0); }, "next-uid"},
      {"HighestMessage apart from MessageCount", [&](Files& f) { Put32(f.data, 8, 3); }, "message-count"},
      {"a million messages",
       [&](Files& f) {
         Put32(f.data, 4, 1000000);
         Put32(f.data, 8, 1000000);
       },
       "message-count"},
      {"MessageCount lowered: the last index record names an earlier message",
       [&](Files& f) {
         f = {tight.data, tight.index};
         Put32(f.data, 4, 2);
         Put32(f.data, 8, 2);
       },
       "index-last"},
      {"index file of another base", [&](Files& f) { f.index = tight.index.substr(0, 24); }, "index-last"},
      {"MessageCount 0 while LastFrame is set",
       [&](Files& f) {
         Put32(f.data, 4, 0);
         Put32(f.data, 8, 0);
       },
       "index-last"},
      {"FirstFrame not the first message", [&](Files& f) { Put32(f.data, 104, off(3)); }, "index-first"},
      {"LastFrame's PrevFrame not the message before it", [&](Files& f) { Put32(f.data, off(3) + 8, off(1)); },
       "last-frame-prev"},
      {"the message before the last leads elsewhere",
       [&](Files& f) { tight_with(f, tight_off(2) + 4, tight_off(0)); }, "last-frame-prev"},
      {"the message before the last is a free frame",
       [&](Files& f) { tight_with(f, tight_off(2) + 24, 1); }, "last-frame-prev"},
      {"the message before the last reaches into it",
       [&](Files& f) { tight_with(f, tight_off(2) + 12, total + 1); }, "last-frame-prev"},
      {"LastFrame's NextFrame is itself", [&](Files& f) { Put32(f.data, off(3) + 4, off(3)); }, "last-frame-chain"},
      {"LastFrame's NextFrame leads back up the chain",
       [&](Files& f) { tight_with(f, tight_off(3) + 4, tight_off(2)); }, "last-frame-chain"},
      {"EndOfData inside the last frame of the file, which is not the last message",
       [&](Files& f) { shuffled_with(f, 120, shuffled_off(2) + 30); }, "end-of-data"},
      {"EndOfData inside a free frame too small to take",
       [&](Files& f) {
         f = {Build({M(), F(-1)}, {0}, {1}).data, Build({M()}, {0}, {}).index};
         Put32(f.data, 120, static_cast<std::uint32_t>(f.data.size()) - 1);
       },
       "end-of-data"},
      {"FirstFrame 0 while LastFrame is set", [&](Files& f) { Put32(f.data, 104, 0); }, "first-frame"},
      {"LastFrame 0 while FirstFrame is set", [&](Files& f) { Put32(f.data, 108, 0); }, "first-frame"},
      {"FirstFrame inside the base header", [&](Files& f) { Put32(f.data, 104, 100); }, "first-frame"},
      {"FirstFrame at EndOfData", [&](Files& f) { Put32(f.data, 104, size); }, "first-frame"},
      {"LastFrame past the end", [&](Files& f) { Put32(f.data, 108, size); }, "last-frame"},
      {"LastFrame inside the base header, on a FrameId",
       [&](Files& f) {
         Put32(f.data, 200, 0xAFAE4453);
         Put32(f.data, 108, 200);
       },
       "last-frame"},
      {"LastFrame without FrameId", [&](Files& f) { Put32(f.data, off(3), 0); }, "last-frame"},
      {"LastFrame is a free frame", [&](Files& f) { Put32(f.data, 108, off(4)); }, "last-frame-chain"},
      {"LastFrame has a NextFrame", [&](Files& f) { Put32(f.data, off(3) + 4, off(0)); }, "last-frame-chain"},
      {"EndOfData inside the last message", [&](Files& f) { Put32(f.data, 120, off(3) + 30); }, "last-frame-end"},
      {"last message's MessageLength runs past EndOfData, its FrameLength not",
       [&](Files& f) { Put32(f.data, off(3) + 16, size); }, "last-frame-end"},
      {"FirstFreeFrame past the end", [&](Files& f) { Put32(f.data, 112, size + 100); }, "free-frame"},
      {"LastFreeFrame past EndOfData", [&](Files& f) { Put32(f.data, 116, size + 1); }, "free-frame"},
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
      {"taken frame's room passes the end of the file",
       [&](Files& f) {
         f.data.resize(off(4) + 28 + 10);
         Put32(f.data, 120, static_cast<std::uint32_t>(f.data.size()));
       },
       "free-extent"},
      {"taken frame's FrameLength one byte past EndOfData",
       [&](Files& f) { Put32(f.data, off(4) + 12, size - off(4) - 28 + 1); }, "free-extent"},
      {"taken frame reaches into the last message",
       [&](Files& f) { Put32(f.data, off(2) + 12, off(3) - off(2) - 28 + 40); }, "free-overlaps-last"},
      {"taken frame's NextFrame leads back into the chain", [&](Files& f) { Put32(f.data, off(4) + 4, off(1)); },
       "free-next"},
      {"taken frame's NextFrame has no FrameId", [&](Files& f) { Put32(f.data, off(4) + 4, off(4) + 40); },
       "free-next"},
      {"taken frame's NextFrame is the last message", [&](Files& f) { Put32(f.data, off(4) + 4, off(3)); },
       "free-next"},
      {"taken frame's NextFrame is an earlier message", [&](Files& f) { Put32(f.data, off(4) + 4, off(0)); },
       "free-next"},
      {"taken frame holds its successor's header",
       [&](Files& f) { Put32(f.data, off(1) + 12, off(2) - off(1) - 28 + 40); }, "free-overlaps-free"},
      {"taken frame holds the header of a free frame passed on the way",
       [&](Files& f) {
         f = {Build({M(), F(-1), F(-2), M(), F(5)}, {0, 3}, {2, 1, 4}).data, base.index};
         Put32(f.data, off(1) + 12, off(2) - off(1) - 28 + 40);
       },
       "free-overlaps-free"},
      {"taken frame reaches one byte into the next message",
       [&](Files& f) { tight_with(f, tight_off(1) + 12, total + 1); }, "free-overlaps-message"},
      {"taken frame holds a whole message",
       [&](Files& f) { tight_with(f, tight_off(1) + 12, total + 28 + total); }, "free-overlaps-message"},
      {"message before the taken frame reaches one byte into it",
       [&](Files& f) { tight_with(f, tight_off(0) + 12, total + 1); }, "free-overlaps-message"},
      {"index lists a message before the taken frame where no frame is",
       [&](Files& f) {
         f = {tight.data, tight.index};
         Put32(f.index, 0, tight_off(0) + 2);
         Put32(f.data, 104, tight_off(0) + 2);  // FirstFrame as the index says
       },
       "free-overlaps-message"},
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
  // The undamaged bases take the message: into frame 4, and into frame 1
  // that it fills exactly.
  WriteBase(base.data, base.index);
  BuiltBase expected = Apply(base, NextMessage(), 4, 1, 2, {{2, 4, -1}});
  ASSERT_TRUE(Post());
  EXPECT_EQ("", Difference(expected.data, Data()));
  WriteBase(tight.data, tight.index);
  expected = Apply(tight, NextMessage(), 1, -1, -1, {});
  ASSERT_TRUE(Post());
  EXPECT_EQ("", Difference(expected.data, Data()));
}

// A free frame's PrevFrame is not followed: the frame is unlinked along
// the chain that the walk took, and its successor's PrevFrame is mended.
TEST_F(SquishWriterFailureTest, FreeFramesPrevFrameThatDisagreesWithTheChainIsMended) {
  BuiltBase base = Build({M(), F(-1), F(-2), M(), F(5), F(-3)}, {0, 3}, {1, 2, 4, 5});
  Put32(base.data, base.offsets[4] + 8, base.offsets[1]);  // should be frame 2
  WriteBase(base.data, base.index);
  const BuiltBase expected = Apply(base, NextMessage(), 4, 1, 5, {{2, 4, 5}, {5, 8, 2}});
  ASSERT_TRUE(Post());
  EXPECT_EQ("", Difference(expected.data, Data()));
  EXPECT_EQ("", Difference(expected.index, Index()));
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
      // An index without its data file belongs to no base: once it has
      // been removed to make way for the new base, it stays removed.
      const std::string after = DescribeHostDir(dir.path());
      EXPECT_TRUE(before == after || (c.has_index && !c.has_data && after.empty())) << "call " << n;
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
