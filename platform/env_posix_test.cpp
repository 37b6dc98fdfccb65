#include "platform/env.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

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
using testing_support::ReadHostFile;
using testing_support::ScopedTempDir;
using testing_support::WriteHostFile;

struct ListResult {
  std::vector<std::string> names;
  Code last = Code::kOk;
};

// A pattern and mask to list, and the entries and outcome expected.
struct ListCase {
  const char* pattern;
  std::uint8_t mask;
  std::vector<std::string> names;
  Code last;
};

// The entries of `pattern` as "name:size", sorted, and the listing's outcome.
ListResult List(Env& env, std::string_view pattern, std::uint8_t mask) {
  ListResult r;
  r.last = ForEachEntry(env, pattern, mask, [&r](const DirEntry& e) {
             r.names.push_back(e.name + ":" + std::to_string(e.size));
             return true;
           }).code;
  std::sort(r.names.begin(), r.names.end());
  return r;
}

TEST(PosixEnvTest, ListingOutcomesAreKeptApart) {
  ScopedTempDir dir;
  WriteHostFile(dir.Path("net/1.msg"), "abc");
  WriteHostFile(dir.Path("net/2.MSG"), "de");
  WriteHostFile(dir.Path("net/.3.msg"), "f");
  WriteHostFile(dir.Path("net/readme.txt"), "x");
  MakeHostDir(dir.Path("net/dir.msg"));
  MakeHostDir(dir.Path("empty"));
  const std::unique_ptr<Env> host = NewHostEnv(dir.path());
  TestEnv test_env(dir.path());

  const ListCase cases[] = {
      {"NET\\*.msg", 0, {"1.msg:3", "2.MSG:2"}, Code::kOk},
      {"net\\*.msg", kAttrHidden, {".3.msg:1", "1.msg:3", "2.MSG:2"}, Code::kOk},
      {"net\\*.msg", kAttrDirectory, {"1.msg:3", "2.MSG:2", "dir.msg:0"}, Code::kOk},
      {"net\\*.zip", 0, {}, Code::kNoMatch},
      {"empty\\*.*", 0, {}, Code::kNoMatch},
      {"missing\\*.*", 0, {}, Code::kPathNotFound},
      {"net\\README.TXT", 0, {"readme.txt:1"}, Code::kOk},
      {"net\\nothing.txt", 0, {}, Code::kFileNotFound},
      {"net\\dir.msg", 0, {}, Code::kFileNotFound},
      {"net\\readme.txt\\*.*", 0, {}, Code::kPathNotFound},  // a file on the way
      {"", 0, {}, Code::kFileNotFound},
      {"X:\\*.*", 0, {}, Code::kPathNotFound},
  };
  for (Env* env : {host.get(), static_cast<Env*>(&test_env)}) {
    for (const auto& c : cases) {
      const ListResult r = List(*env, c.pattern, c.mask);
      EXPECT_EQ(c.names, r.names) << c.pattern;
      EXPECT_EQ(c.last, r.last) << c.pattern;
      // The one channel: the opening tells whether there is anything, and
      // a listing handed out starts with an entry.
      std::unique_ptr<Listing> listing;
      const Status opened = env->OpenListing(c.pattern, c.mask, &listing);
      EXPECT_EQ(c.names.empty() ? c.last : Code::kOk, opened.code) << c.pattern;
      DirEntry first;
      if (opened.ok()) {
        EXPECT_TRUE(listing->Next(&first).ok()) << c.pattern;
      }
    }
  }
}

// FindFirstFile of one name: the host answers without a listing, and its
// answer is the listing's (TestEnv lists), hidden files included and
// directories not.
TEST(PosixEnvTest, OneNameLookedUpAsAListingFindsIt) {
  ScopedTempDir dir;
  WriteHostFile(dir.Path("net/1.msg"), "abc");
  WriteHostFile(dir.Path("net/.3.msg"), "f");
  WriteHostFile(dir.Path("net/readme.txt"), "x");
  MakeHostDir(dir.Path("net/dir.msg"));
  const std::unique_ptr<Env> host = NewHostEnv(dir.path());
  TestEnv listing_env(dir.path());
  const struct {
    const char* path;
    const char* found;  // "name:size", or "" when not found
    Code code;
  } cases[] = {
      {"NET\\1.MSG", "1.msg:3", Code::kOk},
      {"net\\.3.MSG", ".3.msg:1", Code::kOk},
      {"net/README.txt", "readme.txt:1", Code::kOk},
      {"net\\*.TXT", "readme.txt:1", Code::kOk},
      {"net\\dir.msg", "", Code::kFileNotFound},
      {"net\\nothing.txt", "", Code::kFileNotFound},
      {"net\\", "", Code::kFileNotFound},
      {"missing\\1.msg", "", Code::kPathNotFound},
      {"net\\readme.txt\\1.msg", "", Code::kPathNotFound},
      {"X:\\1.msg", "", Code::kPathNotFound},
  };
  for (Env* env : {host.get(), static_cast<Env*>(&listing_env)}) {
    for (int round = 0; round < 2; ++round) {  // the second time, the names are cached
      for (const auto& c : cases) {
        DirEntry entry;
        const Status s = FindFirstFile(*env, c.path, &entry);
        EXPECT_EQ(c.code, s.code) << c.path;
        EXPECT_EQ(c.found, s.ok() ? entry.name + ":" + std::to_string(entry.size) : "") << c.path;
        if (s.ok()) {
          EXPECT_TRUE(entry.described) << c.path;
        }
      }
    }
  }
  EXPECT_EQ(0, listing_env.Calls(kOpAll & ~kOpList));
}

TEST(PosixEnvTest, CreateExclusiveRefusesAnyLetterCase) {
  ScopedTempDir dir;
  WriteHostFile(dir.Path("base/42.MSG"), "old");
  TestEnv env(dir.path());
  std::unique_ptr<File> f;
  EXPECT_EQ(Code::kExists, env.CreateExclusive("BASE\\42.msg", &f).code);
  ASSERT_TRUE(env.CreateExclusive("BASE\\43.msg", &f).ok());
  const std::array<std::uint8_t, 2> data = {'h', 'i'};
  ASSERT_TRUE(f->Write(data).ok());
  ASSERT_TRUE(f->Close().ok());
  EXPECT_EQ("hi", ReadHostFile(dir.Path("base/43.msg")));
  EXPECT_EQ("old", ReadHostFile(dir.Path("base/42.MSG")));
  // The new file is seen by the next listing and lookups.
  EXPECT_EQ(std::vector<std::string>({"42.MSG:3", "43.msg:2"}), List(env, "base\\*.msg", 0).names);
  ASSERT_TRUE(env.Remove("BASE\\43.MSG").ok());
  EXPECT_EQ(Code::kFileNotFound, env.Remove("BASE\\43.MSG").code);
}

TEST(PosixEnvTest, FileCallsAndLastWriteTime) {
  ScopedTempDir dir;
  WriteHostFile(dir.Path("f.bin"), "0123456789");
  testing_support::SetHostMtime(dir.Path("f.bin"), 1997, 10, 2, 13, 30, 0);
  TestEnv env(dir.path());
  std::unique_ptr<File> f;
  ASSERT_TRUE(env.OpenExclusive("F.BIN", &f).ok());
  std::uint64_t size = 0;
  ASSERT_TRUE(f->Size(&size).ok());
  EXPECT_EQ(10u, size);
  LocalTime t;
  ASSERT_TRUE(f->LastWriteTime(&t).ok());
  EXPECT_EQ(1997, t.year);
  EXPECT_EQ(10, t.month);
  EXPECT_EQ(2, t.day);
  std::array<std::uint8_t, 4> buf{};
  std::size_t done = 0;
  // Positioned reads: within the file, across its end, at and past it.
  for (const auto& [offset, text] : std::vector<std::pair<std::uint64_t, std::string>>{
           {3, "3456"}, {8, "89"}, {10, ""}, {40, ""}}) {
    ASSERT_TRUE(f->ReadAt(offset, buf, &done).ok()) << offset;
    EXPECT_EQ(text, std::string(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(done))) << offset;
  }
  ASSERT_TRUE(f->Seek(8).ok());
  ASSERT_TRUE(f->Read(buf, &done).ok());
  EXPECT_EQ(2u, done);
  ASSERT_TRUE(f->Truncate(4).ok());
  ASSERT_TRUE(f->Close().ok());
  EXPECT_EQ("0123", ReadHostFile(dir.Path("f.bin")));
  EXPECT_EQ(Code::kFileNotFound, env.OpenExclusive("nothing", &f).code);
  EXPECT_EQ(Code::kFileNotFound, env.OpenRead("nothing", &f).code);
}

TEST(TestEnvTest, FailsTheNthCallOfTheChosenKinds) {
  ScopedTempDir dir;
  WriteHostFile(dir.Path("a"), "x");
  TestEnv env(dir.path());
  std::string contents;
  env.FailAt(kOpRead, 2);
  EXPECT_EQ(Code::kError, ReadWholeFile(env, "a", &contents).code);  // the second read is the end test
  EXPECT_TRUE(env.injected());
  EXPECT_TRUE(ReadWholeFile(env, "a", &contents).ok());
  EXPECT_EQ("x", contents);
  env.FailAt(kOpOpen | kOpList, 1);
  DirEntry e;
  EXPECT_EQ(Code::kError, FindFirstFile(env, "a", &e).code);
  EXPECT_TRUE(FindFirstFile(env, "a", &e).ok());
}

TEST(TestEnvTest, ReadWholeFileKeepsWhatCameBeforeAFailedRead) {
  ScopedTempDir dir;
  const std::string big(40000, 'b');
  WriteHostFile(dir.Path("big"), big);
  TestEnv env(dir.path());
  std::string contents = "old";
  env.FailAt(kOpRead, 2);
  EXPECT_EQ(Code::kError, ReadWholeFile(env, "big", &contents).code);
  EXPECT_TRUE(env.injected());
  EXPECT_EQ(big.substr(0, 16384), contents);  // the first read's bytes
  env.FailAt(kOpOpen, 1);
  EXPECT_EQ(Code::kError, ReadWholeFile(env, "big", &contents).code);
  EXPECT_EQ("", contents);
}

TEST(TestEnvTest, WrapsAnyEnv) {
  ScopedTempDir dir;
  WriteHostFile(dir.Path("a"), "x");
  TestEnv inner(dir.path());
  TestEnv outer(static_cast<Env&>(inner));  // wrap it, not copy it
  outer.FailAt(kOpOpen, 1);
  std::string contents;
  EXPECT_EQ(Code::kError, ReadWholeFile(outer, "a", &contents).code);
  EXPECT_EQ(0, inner.Calls(kOpOpen));  // the failure never reached it
  ASSERT_TRUE(ReadWholeFile(outer, "A", &contents).ok());
  EXPECT_EQ("x", contents);
  EXPECT_EQ(1, inner.Calls(kOpOpen));
  EXPECT_EQ(2, inner.Calls(kOpRead));  // the data, then the end
  outer.WriteLine("to the outer console");
  EXPECT_EQ("to the outer console\n", outer.console());
  EXPECT_EQ("", inner.console());
}

TEST(PosixEnvTest, FailuresSayTheHostPathAndTheReason) {
  ScopedTempDir dir;
  MakeHostDir(dir.Path("out"));
  std::filesystem::create_symlink("loop", dir.Path("out/loop"));
  TestEnv env(dir.path());
  std::unique_ptr<File> f;
  const Status missing = env.OpenRead("OUT\\NONE.MO0", &f);
  EXPECT_EQ(Code::kFileNotFound, missing.code);
  EXPECT_EQ(dir.Path("out/NONE.MO0") + ": No such file or directory", missing.message);
  // A link that leads nowhere but round is no missing file.
  DirEntry entry;
  for (const char* path : {"out\\loop", "OUT\\LOOP", "out\\loop\\x"}) {
    const Status s = FindFirstFile(env, path, &entry);
    EXPECT_EQ(Code::kError, s.code) << path;
    EXPECT_EQ(dir.Path("out/loop") + ": Too many levels of symbolic links", s.message) << path;
  }
}

// A listing for a caller that opens each file itself may leave sizes and
// times unknown, and says so; directories stay out.
TEST(PosixEnvTest, ListingOfNamesOnly) {
  ScopedTempDir dir;
  WriteHostFile(dir.Path("net/1.msg"), "abc");
  WriteHostFile(dir.Path("net/.2.msg"), "de");
  MakeHostDir(dir.Path("net/dir.msg"));
  TestEnv env(dir.path());
  std::vector<std::string> names;
  ASSERT_TRUE(ForEachEntry(env, "NET\\*.MSG", kListNamesOnly, [&names](const DirEntry& e) {
                names.push_back(e.name + (e.described ? ":" + std::to_string(e.size) : ""));
                return true;
              }).ok());
  EXPECT_EQ(std::vector<std::string>{"1.msg"}, names);
}

// A directory listed by patterns again and again (the wildcard words of
// many subjects) answers from its cached names: the same entries in the
// same order, and what tally itself creates there shows at once.
TEST(PosixEnvTest, PatternsListedAgainGiveTheSameEntries) {
  ScopedTempDir dir;
  WriteHostFile(dir.Path("out/0000fffe.mo1"), "abc");
  WriteHostFile(dir.Path("out/0000FFFE.TU0"), "de");
  WriteHostFile(dir.Path("out/news"), "f");
  WriteHostFile(dir.Path("out/.hidden.mo2"), "gh");
  MakeHostDir(dir.Path("out/sub.mo3"));
  TestEnv env(dir.path());
  const ListCase cases[] = {
      {"OUT\\0000FFFE.*", 0, {"0000FFFE.TU0:2", "0000fffe.mo1:3"}, Code::kOk},
      {"OUT\\*.MO?", 0, {"0000fffe.mo1:3"}, Code::kOk},
      {"OUT\\*.MO?", kAttrHidden | kAttrDirectory, {".hidden.mo2:2", "0000fffe.mo1:3", "sub.mo3:0"}, Code::kOk},
      {"OUT\\NEWS.*", 0, {"news:1"}, Code::kOk},
      {"OUT\\X*", 0, {}, Code::kNoMatch},
  };
  for (int round = 0; round < 3; ++round) {
    for (const auto& c : cases) {
      const ListResult r = List(env, c.pattern, c.mask);
      EXPECT_EQ(c.names, r.names) << c.pattern << " round " << round;
      EXPECT_EQ(c.last, r.last) << c.pattern << " round " << round;
    }
  }
  std::unique_ptr<File> f;
  ASSERT_TRUE(env.CreateExclusive("OUT\\0000FFFE.MO9", &f).ok());
  ASSERT_TRUE(f->Close().ok());
  EXPECT_EQ((std::vector<std::string>{"0000FFFE.MO9:0", "0000fffe.mo1:3"}), List(env, "OUT\\*.MO?", 0).names);
  ASSERT_TRUE(env.Remove("out\\0000fffe.mo1").ok());
  EXPECT_EQ((std::vector<std::string>{"0000FFFE.MO9:0"}), List(env, "OUT\\*.MO?", 0).names);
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
