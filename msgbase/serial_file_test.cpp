#include "msgbase/serial_file.h"

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <set>
#include <vector>

#include <gtest/gtest.h>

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
// or the one after the last. The file holds its old line, or the new one
// once the rename is done, and no temporary is left behind.
TEST(SerialFileTest, FailuresLeaveTheRunItsSerials) {
  const struct {
    const char* name;
    unsigned op;
    int n;
    std::uint32_t first;
    const char* after;
  } cases[] = {
      {"taking the lock", platform::kOpOpen, 1, kClockSerial, "6d1cd4ec\n"},
      {"opening the file to read", platform::kOpOpen, 2, kClockSerial, "6d1cd4ec\n"},
      {"reading", platform::kOpRead, 1, kClockSerial, "6d1cd4ec\n"},
      {"closing the file read", platform::kOpClose, 1, kClockSerial, "6d1cd4ec\n"},
      {"removing a leftover temporary", platform::kOpRemove, 1, kClockSerial + 1, "6d1cd4f0\n"},
      {"making the temporary", platform::kOpOpen, 3, kClockSerial + 1, "6d1cd4ec\n"},
      {"writing the temporary", platform::kOpWrite, 1, kClockSerial + 1, "6d1cd4ec\n"},
      {"closing the temporary", platform::kOpClose, 2, kClockSerial + 1, "6d1cd4ec\n"},
      {"renaming it over the file", platform::kOpRename, 1, kClockSerial + 1, "6d1cd4ec\n"},
      {"letting the lock go", platform::kOpClose, 3, kClockSerial + 1, "6d1cd4f0\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::ScopedTempDir dir;
    WriteHostFile(dir.Path("tally.sid"), "6d1cd4ec\n");
    platform::TestEnv env(dir.path());
    SerialFile store(env, "tally.sid");
    env.FailAt(c.op, c.n);
    EXPECT_EQ(c.first, store.Reserve(kClockSerial, 4));
    EXPECT_TRUE(env.injected());
    EXPECT_EQ(c.after, ReadHostFile(dir.Path("tally.sid")));
    EXPECT_FALSE(testing_support::HostFileExists(dir.Path("tally.sid.tmp")));
  }
  // Every call in turn: the same promises.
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
    EXPECT_FALSE(testing_support::HostFileExists(dir.Path("tally.sid.tmp")));
  }
  // A directory where the file should be, and a missing directory.
  testing_support::ScopedTempDir dir;
  testing_support::MakeHostDir(dir.Path("tally.sid"));
  platform::TestEnv env(dir.path());
  EXPECT_EQ(kClockSerial, SerialFile(env, "tally.sid").Reserve(kClockSerial, 4));
  EXPECT_EQ(kClockSerial, SerialFile(env, "NODIR\\tally.sid").Reserve(kClockSerial, 4));
}

// A run that dies after any change leaves the old line or the new one,
// maybe a temporary; the next run takes it from there, uses no serial
// that was in the file, and leaves no temporary.
TEST(SerialFileTest, ARunCutShortLeavesAWholeLine) {
  for (int n = 1;; ++n) {
    SCOPED_TRACE(n);
    testing_support::ScopedTempDir dir;
    WriteHostFile(dir.Path("tally.sid"), "6d1cd4ec\n");
    {
      platform::TestEnv env(dir.path());
      env.CrashAfter(platform::kOpAll, n);
      SerialFile(env, "tally.sid").Reserve(kClockSerial, 4);
      if (!env.crashed()) break;
      EXPECT_EQ(0, env.unheld_changes());
    }
    const std::string after = ReadHostFile(dir.Path("tally.sid"));
    ASSERT_TRUE(after == "6d1cd4ec\n" || after == "6d1cd4f0\n") << after;
    platform::TestEnv next(dir.path());
    const std::uint32_t first = SerialFile(next, "tally.sid").Reserve(kClockSerial, 4);
    EXPECT_EQ(*ParseSerialText(after) + 1, first);
    EXPECT_FALSE(testing_support::HostFileExists(dir.Path("tally.sid.tmp")));
  }
}

// The file is replaced, never written into: another name of it keeps
// what it held, and a temporary name that is a link to another file
// leaves that file alone.
TEST(SerialFileTest, OtherNamesOfTheFileKeepTheirContent) {
  testing_support::ScopedTempDir dir;
  WriteHostFile(dir.Path("tally.sid"), "6d1cd4ec\n");
  WriteHostFile(dir.Path("other.txt"), "keep\n");
  std::filesystem::create_hard_link(dir.Path("tally.sid"), dir.Path("tally.bak"));
  std::filesystem::create_hard_link(dir.Path("other.txt"), dir.Path("tally.sid.tmp"));
  platform::TestEnv env(dir.path());
  SerialFile store(env, "tally.sid");
  EXPECT_EQ(kClockSerial + 1, store.Reserve(kClockSerial, 4));
  EXPECT_EQ("6d1cd4f0\n", ReadHostFile(dir.Path("tally.sid")));
  EXPECT_EQ("6d1cd4ec\n", ReadHostFile(dir.Path("tally.bak")));
  EXPECT_EQ("keep\n", ReadHostFile(dir.Path("other.txt")));
  EXPECT_FALSE(testing_support::HostFileExists(dir.Path("tally.sid.tmp")));
}

#ifndef _WIN32  // fork: POSIX hosts only
// Processes reserving at once, each with an Env of its own, get blocks
// that never overlap: the lock holds across the renames that replace the
// file under it.
TEST(SerialFileTest, ProcessesAtOnceNeverShareASerial) {
  constexpr int kProcesses = 4;
  constexpr int kReservations = 25;
  constexpr std::uint32_t kCount = 3;
  testing_support::ScopedTempDir dir;
  int start[2], out[2];
  ASSERT_EQ(0, ::pipe(start));
  ASSERT_EQ(0, ::pipe(out));
  std::vector<pid_t> children;
  for (int i = 0; i < kProcesses; ++i) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(start[1]);
      ::close(out[0]);
      char go;
      while (::read(start[0], &go, 1) < 0) {
      }
      const std::unique_ptr<platform::Env> env = platform::NewHostEnv(
          platform::HostEnvOptions{.base_dir = dir.path(), .lock_wait_ms = 20000, .notice = {}});
      SerialFile store(*env, "tally.sid");
      for (int k = 0; k < kReservations; ++k) {
        const std::uint32_t first = store.Reserve(kClockSerial, kCount);
        if (::write(out[1], &first, sizeof first) != sizeof first) ::_exit(1);
      }
      ::_exit(0);
    }
    children.push_back(child);
  }
  ::close(out[1]);
  ::close(start[0]);
  ::close(start[1]);  // every child goes at once
  std::vector<std::uint32_t> firsts;
  std::uint32_t first;
  while (::read(out[0], &first, sizeof first) == sizeof first) firsts.push_back(first);
  ::close(out[0]);
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  ASSERT_EQ(static_cast<std::size_t>(kProcesses * kReservations), firsts.size());
  std::sort(firsts.begin(), firsts.end());
  for (std::size_t i = 1; i < firsts.size(); ++i) EXPECT_GE(firsts[i], firsts[i - 1] + kCount) << i;
  EXPECT_EQ(firsts.back() + kCount - 1, *ParseSerialText(ReadHostFile(dir.Path("tally.sid"))));
  EXPECT_FALSE(testing_support::HostFileExists(dir.Path("tally.sid.tmp")));
}
#endif

}  // namespace
}  // namespace msgbase
