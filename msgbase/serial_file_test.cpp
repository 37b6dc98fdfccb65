#include "msgbase/serial_file.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/test_env.h"
#include "tests/support/temp_dir.h"

namespace msgbase {
namespace {

using testing_support::ReadHostFile;
using testing_support::WriteHostFile;

// The TestEnv clock, 5 October 1997 09:05:03.00, as a serial.
constexpr std::uint32_t kClockSerial = 0x6d1cd4ec;

TEST(SerialFileTest, RunsAtTheSameMomentGetBlocksOfTheirOwn) {
  testing_support::ScopedTempDir dir;
  platform::TestEnv env(dir.path());
  SerialFile store(env, "tally.sid");
  std::set<std::string> lines;
  for (int run = 0; run < 3; ++run) {
    MsgId id;
    id.InitMsgId("2:5020/1", env.Now(), &store);
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(lines.insert(id.NextMsgIdLine()).second) << run << " " << k;
  }
  EXPECT_EQ(12u, lines.size());
  EXPECT_EQ("\x01MSGID: 2:5020/1 6d1cd4ec", *lines.begin());
  EXPECT_EQ("\x01MSGID: 2:5020/1 6d1cd4f7", *lines.rbegin());
  EXPECT_EQ("6d1cd4f7\n", ReadHostFile(dir.Path("tally.sid")));
}

// However the clock steps back, even across the start of the serial's
// cycle or by more than a year, no run uses a serial that one before it
// used while the file is there.
TEST(SerialFileTest, ClockSteppedBackNeverRepeatsASerial) {
  const auto at = [](int year, int month, int day, int hour, int minute, int second) {
    platform::LocalTime t;
    t.year = year;
    t.month = month;
    t.day = day;
    t.hour = hour;
    t.minute = minute;
    t.second = second;
    return t;
  };
  const struct {
    const char* name;
    std::vector<platform::LocalTime> runs;
  } cases[] = {
      {"across the start of the cycle and back",
       {at(2024, 12, 31, 23, 59, 30), at(2025, 1, 1, 0, 0, 30), at(2024, 12, 31, 23, 59, 30)}},
      {"back by more than a year", {at(2026, 6, 1, 12, 0, 0), at(2025, 3, 1, 12, 0, 0), at(2025, 3, 1, 12, 0, 0)}},
      {"back by two years", {at(2027, 6, 1, 12, 0, 0), at(2025, 6, 1, 12, 0, 0)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::ScopedTempDir dir;
    platform::TestEnv env(dir.path());
    SerialFile store(env, "tally.sid");
    std::set<std::string> lines;
    for (const platform::LocalTime& now : c.runs) {
      MsgId id;
      id.InitMsgId("2:5020/1", now, &store);
      for (int k = 0; k < 2; ++k) {
        const std::string line = id.NextMsgIdLine();
        EXPECT_TRUE(lines.insert(line).second) << line;
      }
    }
  }
}

TEST(SerialFileTest, WhatTheFileHoldsAndWhatFollows) {
  const struct {
    const char* name;
    const char* contents;  // nullptr: no file
    std::uint32_t first;
    const char* after;
  } cases[] = {
      {"no file", nullptr, kClockSerial, "6d1cd4ef\n"},
      {"an earlier serial", "00000010\n", kClockSerial, "6d1cd4ef\n"},
      {"the clock's own serial", "6d1cd4ec\n", kClockSerial + 1, "6d1cd4f0\n"},
      {"a later serial, upper case, no line end", "6D1CD500", 0x6d1cd501, "6d1cd504\n"},
      {"longer text", "6d1cd4f0 and more\n", kClockSerial + 5, "6d1cd4f4\n"},
      {"not a serial", "6d1cd4fx\n", kClockSerial, "6d1cd4ef\n"},
      {"too short", "6d1cd4f", kClockSerial, "6d1cd4ef\n"},
      {"empty", "", kClockSerial, "6d1cd4ef\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::ScopedTempDir dir;
    if (c.contents != nullptr) WriteHostFile(dir.Path("tally.sid"), c.contents);
    platform::TestEnv env(dir.path());
    SerialFile store(env, "tally.sid");
    EXPECT_EQ(c.first, store.Reserve(kClockSerial, 4));
    EXPECT_EQ(c.after, ReadHostFile(dir.Path("tally.sid")));
  }
}

// No failure of the file ever stops the run: it gets the clock's serial
// or the one after the last, and the file holds a whole line or nothing
// new.
TEST(SerialFileTest, FailuresLeaveTheRunItsSerials) {
  for (int n = 1;; ++n) {
    SCOPED_TRACE(n);
    testing_support::ScopedTempDir dir;
    WriteHostFile(dir.Path("tally.sid"), "6d1cd4ec\n");
    platform::TestEnv env(dir.path());
    SerialFile store(env, "tally.sid");
    env.FailAt(platform::kOpAll, n);
    const std::uint32_t first = store.Reserve(kClockSerial, 4);
    if (!env.injected()) break;
    EXPECT_TRUE(first == kClockSerial + 1 || first == kClockSerial) << first;
    const std::string after = ReadHostFile(dir.Path("tally.sid"));
    EXPECT_TRUE(after == "6d1cd4ec\n" || after == "6d1cd4f0\n") << after;
  }
  // A directory where the file should be, and a missing directory.
  testing_support::ScopedTempDir dir;
  testing_support::MakeHostDir(dir.Path("tally.sid"));
  platform::TestEnv env(dir.path());
  EXPECT_EQ(kClockSerial, SerialFile(env, "tally.sid").Reserve(kClockSerial, 4));
  EXPECT_EQ(kClockSerial, SerialFile(env, "NODIR\\tally.sid").Reserve(kClockSerial, 4));
}

}  // namespace
}  // namespace msgbase
