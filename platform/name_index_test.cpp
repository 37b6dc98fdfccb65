#include "platform/name_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace platform {
namespace {

using testing_support::ScopedTempDir;
using testing_support::WriteHostFile;

TEST(DirNamesTest, FindsNamesAndPatternCandidatesInAnyCase) {
  const DirNames names({"b.MO1", "A.zip", "a.ZIP", "0000FFFE.mo0", "0000fffe.TU1", "readme", "README.TXT"});
  const struct {
    const char* name;
    std::int64_t index;
  } finds[] = {
      {"a.ZIP", 2},  // as written
      {"A.ZIP", 1},  // else the first in the host's order
      {"B.mo1", 0},  {"0000FFFE.MO0", 3}, {"README", 5}, {"readme.txt", 6}, {"c.zip", -1}, {"a.zi", -1},
  };
  for (const auto& c : finds) EXPECT_EQ(c.index, names.Find(c.name)) << c.name;

  const struct {
    const char* pattern;
    std::vector<std::uint32_t> candidates;  // in the host's order
  } patterns[] = {
      {"0000FFFE.*", {3, 4}}, {"0000fffe.T?1", {4}}, {"A.*", {1, 2}}, {"README.*", {5, 6}},
      {"*.ZIP", {0, 1, 2, 3, 4, 5, 6}}, {"X*", {}},
  };
  for (const auto& c : patterns) {
    std::vector<std::uint32_t> out;
    names.Candidates(c.pattern, &out);
    EXPECT_EQ(c.candidates, out) << c.pattern;
  }
}

// Names added after the lookups began are found like the first ones, also
// once the name table has had to grow, and the first in the host's order
// still wins among names equal without regard to case.
TEST(DirNamesTest, NamesAddedLaterAreFound) {
  DirNames names({"b.MO1", "A.zip"});
  EXPECT_EQ(-1, names.Find("c.zip"));
  std::vector<std::uint32_t> out;
  names.Candidates("A*", &out);
  names.Add("a.ZIP", true);
  names.Add("c.zip");
  EXPECT_EQ(1, names.Find("a.zip"));
  EXPECT_EQ(2, names.Find("a.ZIP"));
  EXPECT_EQ(3, names.Find("C.ZIP"));
  EXPECT_TRUE(names.IsRegularFile(2));
  EXPECT_FALSE(names.IsRegularFile(3));
  for (int i = 0; i < 40; ++i) names.Add("f" + std::to_string(i));
  for (int i = 0; i < 40; ++i) EXPECT_EQ(4 + i, names.Find("F" + std::to_string(i)));
  names.Candidates("A*", &out);
  EXPECT_EQ((std::vector<std::uint32_t>{1, 2}), out);
}

// Names that differ from one another only past the first eight bytes,
// only in letter case there, or in bytes next to the letters ('@', '[',
// '`', '{') and above 0x7F, which no case folding may merge.
TEST(DirNamesTest, FoldsOnlyAsciiLetters) {
  const DirNames names({"abcdefgh1.zip", "ABCDEFGH2.ZIP", "abcdefghijklmnopq", "@[", "`{", "\xC1.x", "\xE1.x",
                        "Stra\xC3\x9F" "e", "abcdEFGH", "ABCDefghijklMNOX", "abcdefgh.Zip"});
  const struct {
    const char* name;
    std::int64_t index;
  } finds[] = {
      {"ABCDEFGH1.ZIP", 0},
      {"abcdefgh2.zip", 1},
      {"abcdefgh3.zip", -1},
      {"ABCDEFGHIJKLMNOPQ", 2},
      {"abcdefghijklmnopQ", 2},
      {"abcdefghijklmnop", -1},
      {"abcdefghijklmnopqr", -1},
      {"@[", 3},
      {"`{", 4},  // '@' and '[' fold to no other byte
      {"\xC1.X", 5},
      {"\xE1.x", 6},  // 0xC1 and 0xE1 differ by the bit that folds ASCII letters
      {"STRA\xC3\x9F" "E", 7},
      {"stra\xC3\x9F" "e", 7},
      // Names of 8 and 16 bytes, and ones that differ only where their
      // first and last eight bytes overlap.
      {"ABCDefgh", 8},
      {"abcdefgh", 8},
      {"abcdefgi", -1},
      {"abcdefghijklmnox", 9},
      {"abcdefghijklmnoX", 9},
      {"abcdefghijklmnoy", -1},
      {"ABCDEFGH.ZIP", 10},
      {"ABCDEFGI.ZIP", -1},
      {"ABCDEFGHIZIP", -1},
  };
  for (const auto& c : finds) EXPECT_EQ(c.index, names.Find(c.name)) << c.name;
}

// The host's file system, counting the directories read, except that the
// chosen directories cannot be read.
class CountingFs : public HostFs {
 public:
  Status Stat(const std::string& path, HostKind* kind) override {
    ++stats;
    return HostFileSystem().Stat(path, kind);
  }
  Status ListNames(const std::string& dir, const NameSink& add) override {
    ++lists;
    if (dir == unreadable) return Status::Error(Code::kError, dir + ": Permission denied");
    return HostFileSystem().ListNames(dir, add);
  }

  std::string unreadable;
  int stats = 0, lists = 0;
};

// Each lookup's answer, and what it cost the host: a name there as
// written is one question; the first name that needs the listing reads
// the directory, and no later one reads it again, whether it is there in
// another case or in no case at all.
TEST(NameIndexTest, FindsEntriesReadingEachDirectoryOnce) {
  ScopedTempDir dir;
  for (const char* name : {"mail/1.msg", "mail/Mixed.Case", "mail/f0000001.zip", "other/x"}) {
    WriteHostFile(dir.Path(name), "x");
  }
  const std::string mail = dir.Path("mail");
  CountingFs fs;
  NameIndex index(fs);
  const struct {
    const char* name;
    bool absent_as_written;  // the caller has asked the host already
    Code code;
    const char* found;
    int stats, lists;  // the questions to the host so far
  } cases[] = {
      {"1.msg", false, Code::kOk, "1.msg", 1, 0},
      {"2.msg", false, Code::kFileNotFound, "", 2, 1},
      {"3.MSG", true, Code::kFileNotFound, "", 2, 1},
      {"F0000002.ZIP", false, Code::kFileNotFound, "", 3, 1},
      {"F0000001.ZIP", true, Code::kOk, "f0000001.zip", 3, 1},
      // The listing has matched a name in another case: it answers alone.
      {"mixed.case", false, Code::kOk, "Mixed.Case", 3, 1},
      {"4.msg", false, Code::kFileNotFound, "", 3, 1},
      {"1.msg", false, Code::kOk, "1.msg", 3, 1},
      {".", false, Code::kOk, ".", 3, 1},
      {"", false, Code::kFileNotFound, "", 3, 1},
  };
  for (const auto& c : cases) {
    std::string found;
    const Status s = index.FindEntry(mail, c.name, &found, c.absent_as_written);
    EXPECT_EQ(c.code, s.code) << c.name;
    if (s.ok()) {
      EXPECT_EQ(c.found, found) << c.name;
    } else {
      EXPECT_EQ(mail + "/" + c.name + ": No such file or directory", s.message);
    }
    EXPECT_EQ(c.stats, fs.stats) << c.name;
    EXPECT_EQ(c.lists, fs.lists) << c.name;
  }
  EXPECT_TRUE(index.IsCached(mail));
  EXPECT_TRUE(index.IsTrusted(mail));
  EXPECT_FALSE(index.IsCached(dir.Path("other")));

  // Another directory between lookups changes nothing of the first.
  std::string found;
  EXPECT_EQ(Code::kOk, index.FindEntry(dir.Path("other"), "X", &found).code);
  EXPECT_EQ("x", found);
  EXPECT_EQ(Code::kFileNotFound, index.FindEntry(mail, "5.msg", &found).code);
  EXPECT_EQ(2, fs.lists);

  // A forgotten directory is read again on its next lookup, and starts
  // untrusted.
  index.Forget(mail);
  EXPECT_FALSE(index.IsCached(mail));
  WriteHostFile(dir.Path("mail/6.MSG"), "x");
  EXPECT_EQ(Code::kOk, index.FindEntry(mail, "6.msg", &found).code);
  EXPECT_EQ("6.MSG", found);
  EXPECT_EQ(3, fs.lists);
}

// Lookups that go from one directory to another and back, more of them
// than the index keeps at hand, each answered from its own directory's
// names; a directory forgotten while at hand is read afresh.
TEST(NameIndexTest, DirectoriesInTurnKeepTheirOwnNames) {
  ScopedTempDir dir;
  for (const char* name : {"a/A.TXT", "b/B.TXT", "c/C.TXT"}) WriteHostFile(dir.Path(name), "x");
  CountingFs fs;
  NameIndex index(fs);
  const auto find = [&](const char* sub, const char* name) {
    std::string found;
    const Status s = index.FindEntry(dir.Path(sub), name, &found);
    return s.ok() ? found : s.code == Code::kFileNotFound ? "-" : "error";
  };
  const struct {
    const char* sub;
    const char* name;
    const char* found;  // "-": not there
    int lists;          // directories read so far
  } rounds[] = {
      {"a", "a.txt", "A.TXT", 1}, {"b", "b.txt", "B.TXT", 2}, {"c", "c.txt", "C.TXT", 3},
      {"a", "b.txt", "-", 3},     {"b", "c.txt", "-", 3},     {"c", "a.txt", "-", 3},
      {"b", "B.txt", "B.TXT", 3}, {"a", "A.txt", "A.TXT", 3}, {"c", "c.TXT", "C.TXT", 3},
  };
  for (const auto& r : rounds) {
    EXPECT_EQ(r.found, find(r.sub, r.name)) << r.sub << "/" << r.name;
    EXPECT_EQ(r.lists, fs.lists) << r.sub << "/" << r.name;
    EXPECT_TRUE(index.IsTrusted(dir.Path(r.sub))) << r.sub;
  }
  // "c" was looked up last: forgetting it drops its names, and a file
  // that came since is found once it is read again.
  index.Forget(dir.Path("c"));
  EXPECT_FALSE(index.IsTrusted(dir.Path("c")));
  WriteHostFile(dir.Path("c/NEW.TXT"), "x");
  EXPECT_EQ("NEW.TXT", find("c", "new.txt"));
  EXPECT_EQ(4, fs.lists);
  EXPECT_EQ("A.TXT", find("a", "a.TXT"));
  EXPECT_EQ("-", find("a", "new.txt"));
  EXPECT_EQ(4, fs.lists);
}

TEST(NameIndexTest, UnreadableDirectoryFailsEveryLookupThatNeedsIt) {
  ScopedTempDir dir;
  WriteHostFile(dir.Path("mail/1.msg"), "x");
  CountingFs fs;
  fs.unreadable = dir.Path("mail");
  NameIndex index(fs);
  std::string found;
  EXPECT_EQ(Code::kOk, index.FindEntry(fs.unreadable, "1.msg", &found).code);
  for (const char* name : {"1.MSG", "2.msg"}) {
    const Status s = index.FindEntry(fs.unreadable, name, &found);
    EXPECT_EQ(Code::kError, s.code) << name;
    EXPECT_EQ(fs.unreadable + ": Permission denied", s.message) << name;
  }
  std::shared_ptr<const DirNames> names;
  EXPECT_EQ(Code::kError, index.Names(fs.unreadable, &names).code);
  EXPECT_EQ(1, fs.lists);
  // A name created there by tally leaves the failure to be read again.
  index.NoteCreated(fs.unreadable + "/new");
  EXPECT_FALSE(index.IsCached(fs.unreadable));
}

}  // namespace
}  // namespace platform
