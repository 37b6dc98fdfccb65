// The Windows Env's own traits on the real file system (under Wine in
// CI): drive letters, attributes, sharing modes and locks, sizes past
// 32 bits.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/env.h"
#include "platform/test_env.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

using testing_support::ReadHostFile;
using testing_support::ScopedTempDir;
using testing_support::WriteHostFile;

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
  EXPECT_TRUE(env.DriveReachable('Q'));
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

}  // namespace
}  // namespace platform
