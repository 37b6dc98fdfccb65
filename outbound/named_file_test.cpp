#include "outbound/named_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "outbound/box_contents.h"
#include "outbound/netmail_scan.h"
#include "outbound/out_files.h"
#include "tests/support/style_fixture.h"
#include "tests/support/no_health.h"

namespace outbound {
namespace {

using testing_support::no_health;

using NamedFileTest = StyleFixture;

TEST_F(NamedFileTest, FoundMissingOrFailed) {
  File("files/a.txt", 7);
  platform::DirEntry entry;
  std::string host_path;
  EXPECT_TRUE(FindNamedFile(env_, "files/a.txt", &entry, &host_path));
  EXPECT_EQ(7u, entry.size);
  for (const char* gone : {"files/b.txt", "nodir/b.txt"}) {
    host_path.clear();
    EXPECT_FALSE(FindNamedFile(env_, gone, &entry, &host_path)) << gone;
    EXPECT_FALSE(host_path.empty()) << gone;
  }
#ifndef _WIN32  // no ": " in a Windows name, and there an unmapped drive is the real drive
  // Where a missing file was looked for is the host path as it stands,
  // whatever its name holds; a drive that leads nowhere has no host place.
  Dir("files/x: y");
  const struct {
    const char* path;
    std::string host_path;
  } missing[] = {
      {"files/b.txt", Host("files/b.txt")},
      {"files/x: y/c.txt", Host("files/x: y/c.txt")},
      {"Q:\\OUT\\X.ZIP", ""},
  };
  for (const auto& m : missing) {
    host_path = "stale";
    EXPECT_FALSE(FindNamedFile(env_, m.path, &entry, &host_path)) << m.path;
    EXPECT_EQ(m.host_path, host_path) << m.path;
  }
#endif
  env_.FailAt(platform::kOpList, 1);
  try {
    FindNamedFile(env_, "files/a.txt", &entry, &host_path);
    ADD_FAILURE() << "no error";
  } catch (const common::Fatal& fatal) {
    EXPECT_EQ("Error checking files/a.txt.", fatal.message);
    EXPECT_TRUE(fatal.detail.starts_with("files/a.txt -> ")) << fatal.detail;
  }
}

// Every item that names a file holds to the same rule: a lookup that fails
// for a reason other than absence ends the run, whether the file is named
// in an attach subject, a flow file or a "TOBESENT.$$$" list.
TEST_F(NamedFileTest, EveryNamingItemEndsTheRunOnAFailedLookup) {
  File("files/a.txt", 7);
  Text("out/00010001.flo", "files/a.txt\n");
  Text("box/TOBESENT.$$$", "files/a.txt\r\n");
  const struct {
    const char* name;
    unsigned failing_list_op;  // which listing operation is the named file's lookup
    std::function<void(platform::Env&, results::LinkTable&)> scan;
  } cases[] = {
      {"attach subject", 1,
       [](platform::Env& env, results::LinkTable& table) {
         fido::MsgHeader header;
         header.DestAddr = {2, 5020, 1, 0};
         header.Attribute = fido::kAttrFileAttached;
         header.Subject = "files/a.txt";
         AccountMessage(env, header, table, no_health);
       }},
      {"flow file", 1,
       [](platform::Env& env, results::LinkTable& table) {
         platform::DirEntry entry;
         entry.described = true;
         AccountOutFile(env, "out/00010001.flo", entry, OutFileKind::kFlow, {2, 5020, 1, 0}, table, no_health);
       }},
      // The box's listing opens and reads its first entry before the lookup.
      {"TOBESENT.$$$ list", 3, [](platform::Env& env, results::LinkTable&) { SumBoxContents(env, "box\\", no_health); }},
  };
  for (const auto& c : cases) {
    env_.FailAt(0, 0);
    EXPECT_EQ("", FatalOf([&] { c.scan(env_, table_); })) << c.name;
    env_.FailAt(platform::kOpList, c.failing_list_op);
    EXPECT_EQ("Error checking files/a.txt.", FatalOf([&] { c.scan(env_, table_); })) << c.name;
  }
}

}  // namespace
}  // namespace outbound
