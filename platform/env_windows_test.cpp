// The Windows Env on the real file system (under Wine in CI).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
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

TEST(WindowsEnvTest, ListingOutcomesAreKeptApart) {
  ScopedTempDir dir;
  WriteHostFile(dir.Path("net/1.msg"), "abc");
  WriteHostFile(dir.Path("net/2.MSG"), "de");
  WriteHostFile(dir.Path("net/3.msgx"), "f");
  WriteHostFile(dir.Path("net/readme.txt"), "x");
  MakeHostDir(dir.Path("net/dir.msg"));
  MakeHostDir(dir.Path("empty"));
  TestEnv env(dir.path());
  // Drive letters of the pattern are the real drives: the temporary
  // directory's own drive is reached by its absolute path.
  const std::string absolute = dir.Path("net") + "\\*.MSG";

  const struct {
    std::string pattern;
    std::uint8_t mask;
    std::vector<std::string> names;
    Code last;
  } cases[] = {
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
  };
  for (const auto& c : cases) {
    const ListResult r = List(env, c.pattern, c.mask);
    EXPECT_EQ(c.names, r.names) << c.pattern;
    EXPECT_EQ(c.last, r.last) << c.pattern;
    std::unique_ptr<Listing> listing;
    const Status opened = env.OpenListing(c.pattern, c.mask, &listing);
    EXPECT_EQ(c.names.empty() ? c.last : Code::kOk, opened.code) << c.pattern;
    DirEntry first;
    if (opened.ok()) {
      EXPECT_TRUE(listing->Next(&first).ok()) << c.pattern;
    }
  }
}

TEST(WindowsEnvTest, MappedDriveAndTheRealDrive) {
  ScopedTempDir dir;
  WriteHostFile(dir.Path("drive_c/fido/Mixed.Case"), "x");
  TestEnv env(dir.path());
  DirEntry entry;
  // An unmapped drive is the real one, without a notice: the temporary
  // directory's drive as it is, and a drive that is not there.
  const std::string absolute = dir.Path("drive_c") + "\\FIDO\\mixed.case";
  ASSERT_TRUE(FindFirstFile(env, absolute, &entry).ok()) << absolute;
  EXPECT_EQ("Mixed.Case", entry.name);
  EXPECT_EQ(Code::kPathNotFound, FindFirstFile(env, "Q:\\NO\\SUCH\\FILE", &entry).code);
  // A mapped drive leads to its directory.
  env.MapDrive('Q', "drive_c");
  ASSERT_TRUE(FindFirstFile(env, "Q:\\FIDO\\MIXED.CASE", &entry).ok());
  EXPECT_EQ("Mixed.Case", entry.name);
  EXPECT_EQ("", env.console());
}

TEST(WindowsEnvTest, AttributesAsTheSystemGivesThem) {
  ScopedTempDir dir;
  WriteHostFile(dir.Path("ro.txt"), "1");
  std::filesystem::permissions(dir.Path("ro.txt"), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  TestEnv env(dir.path());
  DirEntry entry;
  ASSERT_TRUE(FindFirstFile(env, "RO.TXT", &entry).ok());
  EXPECT_EQ(kAttrReadOnly, entry.attributes & (kAttrReadOnly | kAttrDirectory));
  std::filesystem::permissions(dir.Path("ro.txt"), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);
}

TEST(WindowsEnvTest, CreateExclusiveRefusesAnyLetterCase) {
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
  EXPECT_EQ(std::vector<std::string>({"42.MSG:3", "43.msg:2"}), List(env, "base\\*.msg", 0).names);
  ASSERT_TRUE(env.Remove("BASE\\43.MSG").ok());
  EXPECT_EQ(Code::kFileNotFound, env.Remove("BASE\\43.MSG").code);
}

TEST(WindowsEnvTest, FileCallsAndLastWriteTime) {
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

// A file that another program holds (share mode 0 and the byte-0 lock) is
// waited for, then kLocked; once it is let go, it opens.
TEST(WindowsEnvTest, OpenExclusiveWaitsForAnotherHolder) {
  ScopedTempDir dir;
  WriteHostFile(dir.Path("tally.sqd"), "base");
  TestEnv env(dir.path());
  const std::unique_ptr<Env> other = NewHostEnv(dir.path());
  std::unique_ptr<File> held;
  ASSERT_TRUE(other->OpenExclusive("TALLY.SQD", &held).ok());
  std::unique_ptr<File> f;
  EXPECT_EQ(Code::kLocked, env.OpenExclusive("tally.sqd", &f).code);
  EXPECT_EQ(Code::kExists, env.CreateExclusive("TALLY.sqd", &f).code);
  ASSERT_TRUE(held->Close().ok());
  ASSERT_TRUE(env.OpenExclusive("tally.sqd", &f).ok());
  std::string contents;
  ASSERT_TRUE(ReadAll(*f, &contents).ok());
  EXPECT_EQ("base", contents);
}

// A locked file made under a temporary name is renamed or removed by the
// run that still holds it; renames never replace, in any letter case.
TEST(WindowsEnvTest, LockedCreationRenameAndFreshLookups) {
  ScopedTempDir dir;
  WriteHostFile(dir.Path("1.MSG"), "taken");
  TestEnv env(dir.path());
  const std::unique_ptr<Env> other = NewHostEnv(dir.path());
  std::unique_ptr<File> held;
  ASSERT_TRUE(other->OpenOrCreateLocked("temp.tmp", &held).ok());
  ASSERT_TRUE(held->Write(std::vector<std::uint8_t>{'m', 's', 'g'}).ok());
  std::unique_ptr<File> f;
  EXPECT_EQ(Code::kLocked, env.OpenOrCreateLocked("TEMP.TMP", &f).code);

  EntryInfo info;
  ASSERT_TRUE(env.Stat("temp.tmp", &info).ok());
  EXPECT_EQ(EntryKind::kFile, info.kind);
  EXPECT_EQ(Code::kExists, other->Rename("temp.tmp", "1.msg").code);
  ASSERT_TRUE(other->Rename("temp.tmp", "2.msg").ok());
  EXPECT_EQ(Code::kFileNotFound, env.Stat("temp.tmp", &info).code);
  ASSERT_TRUE(env.Stat("2.MSG", &info).ok());
  EXPECT_EQ(3u, info.size);
  EXPECT_EQ(Code::kFileNotFound, env.Rename("temp.tmp", "3.msg").code);
  EXPECT_EQ(Code::kPathNotFound, env.Stat("nodir\\x", &info).code);
  ASSERT_TRUE(env.Stat(".", &info).ok());
  EXPECT_EQ(EntryKind::kDirectory, info.kind);

  // The name is free again while the renamed file is still held.
  ASSERT_TRUE(env.OpenOrCreateLocked("temp.tmp", &f).ok());
  ASSERT_TRUE(env.Remove("temp.tmp").ok());
  ASSERT_TRUE(held->Close().ok());
  EXPECT_EQ("taken", ReadHostFile(dir.Path("1.MSG")));
  EXPECT_EQ("msg", ReadHostFile(dir.Path("2.msg")));
}

TEST(WindowsEnvTest, SizesBeyondFourGibibytesAreKept) {
  ScopedTempDir dir;
  WriteHostFile(dir.Path("big.mo0"), "");
  constexpr std::uint64_t kSize = (5ULL << 30) + 7;
  std::filesystem::resize_file(dir.Path("big.mo0"), kSize);  // sparse under Wine
  TestEnv env(dir.path());
  DirEntry entry;
  ASSERT_TRUE(FindFirstFile(env, "*.MO?", &entry).ok());
  EXPECT_EQ(kSize, entry.size);
  std::unique_ptr<File> f;
  ASSERT_TRUE(env.OpenRead("big.mo0", &f).ok());
  std::uint64_t size = 0;
  ASSERT_TRUE(f->Size(&size).ok());
  EXPECT_EQ(kSize, size);
  ASSERT_TRUE(f->Seek(kSize - 1).ok());
  std::array<std::uint8_t, 4> buf{};
  std::size_t done = 0;
  ASSERT_TRUE(f->Read(buf, &done).ok());
  EXPECT_EQ(1u, done);
  ASSERT_TRUE(f->ReadAt(kSize - 2, buf, &done).ok());
  EXPECT_EQ(2u, done);
}

TEST(WindowsEnvTest, FailuresSayTheHostPathAndTheReason) {
  ScopedTempDir dir;
  MakeHostDir(dir.Path("out"));
  TestEnv env(dir.path());
  std::unique_ptr<File> f;
  const Status missing = env.OpenRead("OUT\\NONE.MO0", &f);
  EXPECT_EQ(Code::kFileNotFound, missing.code);
  EXPECT_TRUE(missing.message.starts_with(dir.path() + "\\OUT\\NONE.MO0: ")) << missing.message;
  EXPECT_GT(missing.message.size(), dir.path().size() + 15) << missing.message;
}

}  // namespace
}  // namespace platform
