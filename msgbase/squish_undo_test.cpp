#include "msgbase/squish_undo.h"

#include <functional>

#include <gtest/gtest.h>

#include "msgbase/squish_io.h"
#include "platform/test_env.h"
#include "tests/support/temp_dir.h"

namespace msgbase {
namespace {

std::span<const std::uint8_t> Bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(UndoFileTest, RestoresContentsAndSizeAfterEveryKindOfChange) {
#ifdef _WIN32
  GTEST_SKIP() << "on Windows the file held for the update cannot be read beside it";
#endif
  const std::string original = "0123456789";
  const struct {
    const char* name;
    std::function<bool(UndoFile&)> change;
    std::string changed;
  } cases[] = {
      {"overwrite inside", [](UndoFile& f) { return WriteAt(f, 2, Bytes("ab")).ok(); }, "01ab456789"},
      {"overwrite across the end", [](UndoFile& f) { return WriteAt(f, 8, Bytes("abcd")).ok(); }, "01234567abcd"},
      {"append after a gap", [](UndoFile& f) { return WriteAt(f, 12, Bytes("z")).ok(); },
       std::string("0123456789\0\0z", 13)},
      {"shorten, then write",
       [](UndoFile& f) { return f.Truncate(3).ok() && WriteAt(f, 1, Bytes("xy")).ok(); }, "0xy"},
      {"write twice over one place",
       [](UndoFile& f) { return WriteAt(f, 4, Bytes("ab")).ok() && WriteAt(f, 3, Bytes("cde")).ok(); }, "012cde6789"},
      {"empty the file, write past the old end",
       [](UndoFile& f) { return f.Truncate(0).ok() && WriteAt(f, 0, Bytes("0123456789ABC")).ok(); },
       "0123456789ABC"},
  };
  for (const auto& c : cases) {
    testing_support::ScopedTempDir dir;
    testing_support::WriteHostFile(dir.Path("f.bin"), original);
    platform::TestEnv env(dir.path());
    std::unique_ptr<platform::File> file;
    ASSERT_TRUE(env.OpenExclusive("F.BIN", &file).ok());
    UndoFile f(std::move(file));
    ASSERT_TRUE(f.Start().ok());
    EXPECT_EQ(original.size(), f.old_size());
    ASSERT_TRUE(c.change(f)) << c.name;
    EXPECT_EQ(c.changed, testing_support::ReadHostFile(dir.Path("f.bin"))) << c.name;
    EXPECT_TRUE(f.Restore().ok()) << c.name;
    EXPECT_EQ(original, testing_support::ReadHostFile(dir.Path("f.bin"))) << c.name;
  }
}

TEST(UndoFileTest, FailedReadOfOldBytesFailsTheWriteUnchanged) {
#ifdef _WIN32
  GTEST_SKIP() << "on Windows the file held for the update cannot be read beside it";
#endif
  testing_support::ScopedTempDir dir;
  testing_support::WriteHostFile(dir.Path("f.bin"), "0123456789");
  platform::TestEnv env(dir.path());
  std::unique_ptr<platform::File> file;
  ASSERT_TRUE(env.OpenExclusive("F.BIN", &file).ok());
  UndoFile f(std::move(file));
  ASSERT_TRUE(f.Start().ok());
  env.FailAt(platform::kOpRead, 1);
  EXPECT_FALSE(WriteAt(f, 2, Bytes("ab")).ok());
  EXPECT_EQ("0123456789", testing_support::ReadHostFile(dir.Path("f.bin")));
  EXPECT_TRUE(f.Restore().ok());
  EXPECT_EQ("0123456789", testing_support::ReadHostFile(dir.Path("f.bin")));
}

}  // namespace
}  // namespace msgbase
