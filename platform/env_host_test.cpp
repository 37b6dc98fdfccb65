// The host's Env (NewHostEnv, alone and wrapped in TestEnv) on the real
// file system: what every host must answer alike. Each host's own traits
// (links, FIFOs and hidden dot files on POSIX; sharing modes, drive letters
// and attributes on Windows) are tested in its own file.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/env.h"
#include "platform/test_env.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

using testing_support::MakeHostDir;
using testing_support::ReadHostFile;
using testing_support::ScopedTempDir;
using testing_support::WriteHostFile;

// Where the hosts differ in what they may answer.
#ifdef _WIN32
// The host path of DOS path `dos` (relative to `dir`) in a message: as
// written, after the base directory.
std::string HostPathInMessage(const ScopedTempDir& dir, std::string_view dos, std::string_view) {
  return dir.path() + "\\" + std::string(dos);
}
// The system's reason for a missing file; empty: any text.
constexpr const char* kMissingFileReason = "";
// A names-only listing: the system gives sizes with the names.
constexpr bool kNamesOnlyKeepsSizes = true;
#else
// The host path of DOS path `dos` (relative to `dir`) in a message: the
// host path it maps to, `host` when the name is missing.
std::string HostPathInMessage(const ScopedTempDir& dir, std::string_view, std::string_view host) {
  return dir.Path(host);
}
constexpr const char* kMissingFileReason = "No such file or directory";
// A names-only listing spares the lookup of each entry.
constexpr bool kNamesOnlyKeepsSizes = false;
#endif

struct ListResult {
  std::vector<std::string> names;
  Code last = Code::kOk;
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

// A pattern and mask to list, and the entries and outcome expected.
struct ListCase {
  std::string pattern;
  std::uint8_t mask;
  std::vector<std::string> names;
  Code last;
};

TEST(HostEnvTest, ListingOutcomesAreKeptApart) {
  ScopedTempDir dir;
  WriteHostFile(dir.Path("net/1.msg"), "abc");
  WriteHostFile(dir.Path("net/2.MSG"), "de");
  WriteHostFile(dir.Path("net/3.msgx"), "f");
  WriteHostFile(dir.Path("net/readme.txt"), "x");
  MakeHostDir(dir.Path("net/dir.msg"));
  MakeHostDir(dir.Path("empty"));
  const std::unique_ptr<Env> host = NewHostEnv(dir.path());
  TestEnv test_env(dir.path());
  // The temporary directory reached by its absolute host path.
  const std::string absolute = dir.Path("net") + "\\*.MSG";

  const ListCase cases[] = {
      {"NET\\*.msg", 0, {"1.msg:3", "2.MSG:2"}, Code::kOk},
      {"net/*.MSG", kAttrDirectory, {"1.msg:3", "2.MSG:2", "dir.msg:0"}, Code::kOk},
      {absolute, 0, {"1.msg:3", "2.MSG:2"}, Code::kOk},
      {"net\\?.msg", 0, {"1.msg:3", "2.MSG:2"}, Code::kOk},
      {"net\\*.zip", 0, {}, Code::kNoMatch},
      {"empty\\*.*", 0, {}, Code::kNoMatch},
      {"missing\\*.*", 0, {}, Code::kPathNotFound},
      {"net\\README.TXT", 0, {"readme.txt:1"}, Code::kOk},
      {"net\\nothing.txt", 0, {}, Code::kFileNotFound},
      {"missing\\nothing.txt", 0, {}, Code::kPathNotFound},
      {"net\\dir.msg", 0, {}, Code::kFileNotFound},
      {"net\\dir.msg", kAttrDirectory, {"dir.msg:0"}, Code::kOk},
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

// FindFirstFile of one name: the host may answer without a listing, and
// its answer is the listing's (TestEnv lists), directories left out.
TEST(HostEnvTest, OneNameLookedUpAsAListingFindsIt) {
  ScopedTempDir dir;
  WriteHostFile(dir.Path("net/1.msg"), "abc");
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
      {"net/README.txt", "readme.txt:1", Code::kOk},
      {"net\\*.TXT", "readme.txt:1", Code::kOk},
      {"net\\?.MSG", "1.msg:3", Code::kOk},
      {"net\\*.ZZZ", "", Code::kNoMatch},
      {"NET\\DIR.*", "", Code::kNoMatch},  // a directory is no file
      {"net\\dir.msg", "", Code::kFileNotFound},
      {"net\\nothing.txt", "", Code::kFileNotFound},
      {"net\\", "", Code::kFileNotFound},
      {"missing\\1.msg", "", Code::kPathNotFound},
      {"net\\readme.txt\\1.msg", "", Code::kPathNotFound},
      {"X:\\1.msg", "", Code::kPathNotFound},
  };
  for (Env* env : {host.get(), static_cast<Env*>(&listing_env)}) {
    for (int round = 0; round < 2; ++round) {  // the second time, a host may answer from cached names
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

TEST(HostEnvTest, CreateExclusiveRefusesAnyLetterCase) {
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

// The host path handed to a library that opens the file itself: the
// existing file in any letter case, or a new name in the existing directory.
// A replacing rename puts the new file under the name in one step and
// never writes into the file it replaces: the old file's other links keep
// their content. A directory is not replaced.
TEST(HostEnvTest, RenameReplacingSwapsTheNameOver) {
  const struct {
    const char* name;
    const char* to;
    Code code;
    const char* after;  // the directory afterwards, names in lower case
  } cases[] = {
      {"to a free name", "c.msg", Code::kOk, "b.msg=b\nc.msg=a\nlink.msg=b\n"},
      {"onto a file", "b.msg", Code::kOk, "b.msg=a\nlink.msg=b\n"},
      {"onto a file of another letter case", "B.Msg", Code::kOk, "b.msg=a\nlink.msg=b\n"},
      {"onto a directory", "d", Code::kError, "a.tmp=a\nb.msg=b\nd/\nlink.msg=b\n"},
      {"from a missing name", nullptr, Code::kFileNotFound, "a.tmp=a\nb.msg=b\nlink.msg=b\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    WriteHostFile(dir.Path("x/a.tmp"), "a");
    WriteHostFile(dir.Path("x/b.msg"), "b");
    std::filesystem::create_hard_link(dir.Path("x/b.msg"), dir.Path("x/link.msg"));
    if (std::string_view(c.name) == "onto a directory") MakeHostDir(dir.Path("x/d"));
    TestEnv env(dir.path());
    // A lookup in another letter case reads the directory into a cache,
    // which must not hide what the rename did.
    std::unique_ptr<File> file;
    ASSERT_TRUE(env.OpenRead("x\\A.TMP", &file).ok());
    file.reset();
    const std::string from = c.to == nullptr ? "x\\gone.tmp" : "x\\a.tmp";
    const std::string to = std::string("x\\") + (c.to == nullptr ? "b.msg" : c.to);
    EXPECT_EQ(c.code, env.RenameReplacing(from, to).code);
    std::string after = testing_support::DescribeHostDir(dir.Path("x"));
    std::transform(after.begin(), after.end(), after.begin(), [](unsigned char ch) { return std::tolower(ch); });
    EXPECT_EQ(c.after, after);
    if (c.code == Code::kOk) {
      std::string contents;
      ASSERT_TRUE(ReadWholeFile(env, to, &contents).ok());
      EXPECT_EQ("a", contents);
      EXPECT_EQ(Code::kFileNotFound, env.OpenRead("x\\A.TMP", &file).code);
    }
  }
}

TEST(HostEnvTest, HostPathOfAnExistingAndANewFile) {
  ScopedTempDir dir;
  WriteHostFile(dir.Path("base/42.MSG"), "old");
  TestEnv env(dir.path());
  std::string host;
  ASSERT_TRUE(env.HostPath("BASE\\42.msg", &host).ok());
  EXPECT_EQ("old", ReadHostFile(host));
  ASSERT_TRUE(env.HostPath("BASE\\new.db", &host).ok());
  EXPECT_EQ("new.db", std::filesystem::path(host).filename().string());
  EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::path(host).parent_path(), dir.Path("base")));
}

TEST(HostEnvTest, FileCallsAndLastWriteTime) {
  ScopedTempDir dir;
  WriteHostFile(dir.Path("f.bin"), "0123456789");
  testing_support::SetHostMtime(dir.Path("f.bin"), 1997, 10, 2, 13, 30, 0);
  TestEnv env(dir.path());
  DirEntry entry;
  ASSERT_TRUE(FindFirstFile(env, "f.bin", &entry).ok());
  EXPECT_EQ(1997, entry.written.year);
  EXPECT_EQ(13, entry.written.hour);
  EXPECT_EQ(30, entry.written.minute);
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
  EXPECT_EQ(13, t.hour);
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
  // Truncating leaves the position: the next write lands after a gap.
  ASSERT_TRUE(f->Truncate(4).ok());
  const std::array<std::uint8_t, 1> z = {'z'};
  ASSERT_TRUE(f->Write(z).ok());
  ASSERT_TRUE(f->Close().ok());
  EXPECT_EQ(std::string("0123") + std::string(6, '\0') + "z", ReadHostFile(dir.Path("f.bin")));
  EXPECT_EQ(Code::kFileNotFound, env.OpenExclusive("nothing", &f).code);
  EXPECT_EQ(Code::kFileNotFound, env.OpenRead("nothing", &f).code);
  EXPECT_EQ(Code::kPathNotFound, env.OpenRead("no\\nothing", &f).code);
}

TEST(HostEnvTest, FailuresSayTheHostPathAndTheReason) {
  ScopedTempDir dir;
  MakeHostDir(dir.Path("out"));
  TestEnv env(dir.path());
  std::unique_ptr<File> f;
  const Status missing = env.OpenRead("OUT\\NONE.MO0", &f);
  EXPECT_EQ(Code::kFileNotFound, missing.code);
  const std::string prefix = HostPathInMessage(dir, "OUT\\NONE.MO0", "out/NONE.MO0") + ": ";
  ASSERT_TRUE(missing.message.starts_with(prefix)) << missing.message;
  const std::string reason = missing.message.substr(prefix.size());
  if (*kMissingFileReason != '\0') {
    EXPECT_EQ(kMissingFileReason, reason);
  } else {
    EXPECT_FALSE(reason.empty()) << missing.message;
  }
}

// A directory's id is the same however a path spells it, and differs from
// another directory's; nothing there, or a file, gives no id.
TEST(HostEnvTest, DirectoryIdNamesTheDirectoryItself) {
  ScopedTempDir dir;
  MakeHostDir(dir.Path("out"));
  MakeHostDir(dir.Path("out/sub"));
  MakeHostDir(dir.Path("other"));
  WriteHostFile(dir.Path("out/file"), "x");
  TestEnv env(dir.path());
  std::string out;
  ASSERT_TRUE(env.DirectoryId("out", &out).ok());
  for (const char* same : {"OUT", "out\\", "out/", "out\\sub\\..", "other\\..\\out"}) {
    std::string id;
    ASSERT_TRUE(env.DirectoryId(same, &id).ok()) << same;
    EXPECT_EQ(out, id) << same;
  }
  std::string other;
  ASSERT_TRUE(env.DirectoryId("other", &other).ok());
  EXPECT_NE(out, other);
  std::string id;
  EXPECT_EQ(Code::kFileNotFound, env.DirectoryId("none", &id).code);
  EXPECT_EQ(Code::kPathNotFound, env.DirectoryId("none\\deeper", &id).code);
  EXPECT_EQ(Code::kError, env.DirectoryId("out\\file", &id).code);
}

// A listing for a caller that opens each file itself may leave sizes and
// times unknown, and says so; directories stay out.
TEST(HostEnvTest, ListingOfNamesOnly) {
  ScopedTempDir dir;
  WriteHostFile(dir.Path("net/1.msg"), "abc");
  MakeHostDir(dir.Path("net/dir.msg"));
  TestEnv env(dir.path());
  std::vector<std::string> names;
  ASSERT_TRUE(ForEachEntry(env, "NET\\*.MSG", kListNamesOnly, [&names](const DirEntry& e) {
                names.push_back(e.name + (e.described ? ":" + std::to_string(e.size) : ""));
                return true;
              }).ok());
  EXPECT_EQ(std::vector<std::string>{kNamesOnlyKeepsSizes ? "1.msg:3" : "1.msg"}, names);
}

// A directory listed by patterns again and again (the wildcard words of
// many subjects) gives the same entries in the same order each time (a
// host may answer from cached names), and what tally itself creates or
// removes there shows at once.
TEST(HostEnvTest, PatternsListedAgainGiveTheSameEntries) {
  ScopedTempDir dir;
  WriteHostFile(dir.Path("out/0000fffe.mo1"), "abc");
  WriteHostFile(dir.Path("out/0000FFFE.TU0"), "de");
  WriteHostFile(dir.Path("out/news"), "f");
  MakeHostDir(dir.Path("out/sub.mo3"));
  TestEnv env(dir.path());
  const ListCase cases[] = {
      {"OUT\\0000FFFE.*", 0, {"0000FFFE.TU0:2", "0000fffe.mo1:3"}, Code::kOk},
      {"OUT\\*.MO?", 0, {"0000fffe.mo1:3"}, Code::kOk},
      {"OUT\\*.MO?", kAttrDirectory, {"0000fffe.mo1:3", "sub.mo3:0"}, Code::kOk},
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

}  // namespace
}  // namespace platform
