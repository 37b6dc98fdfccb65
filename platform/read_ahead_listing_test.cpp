#include "platform/read_ahead_listing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

// A listing of given directory entries, as a host's would list them: the
// names the pattern takes up, in order, then kEnd; or a failure after the
// first `fail_after` names read.
class FakeListing : public ReadAheadListing {
 public:
  FakeListing(std::string pattern, std::vector<std::string> names, int fail_after = -1)
      : ReadAheadListing(std::move(pattern)), names_(std::move(names)), fail_after_(fail_after) {}

 private:
  Status Read(DirEntry* entry) override {
    for (;;) {
      if (read_ == fail_after_) return Status::Error(Code::kError, "dir: Input/output error");
      if (read_ == static_cast<int>(names_.size())) return Status::Error(Code::kEnd, "");
      const std::string& name = names_[read_++];
      if (!Lists(name)) continue;
      entry->name = name;
      return Status::Ok();
    }
  }
  Status NoMatchStatus() const override { return Status::Error(Code::kNoMatch, "dir/" + pattern_); }

  std::vector<std::string> names_;
  int fail_after_;
  int read_ = 0;
};

// Start's answer, then every entry Next gives, and the status that ends
// them.
struct Outcome {
  Code start;
  std::vector<std::string> listed;
  Code end;
};

Outcome ListAll(FakeListing& listing) {
  Outcome out{listing.Start().code, {}, Code::kOk};
  if (out.start != Code::kOk) return out;
  DirEntry entry;
  Status s;
  while ((s = listing.Next(&entry)).ok()) out.listed.push_back(entry.name);
  out.end = s.code;
  return out;
}

TEST(ReadAheadListingTest, ListsWhatThePatternTakesUpAfterReadingAhead) {
  const std::vector<std::string> dir = {".", "..", "0000FFFE.MO0", "readme", "0000fffe.tu1", "A.ZIP"};
  const struct {
    const char* pattern;
    int fail_after;
    Code start;
    std::vector<std::string> listed;
    Code end;
  } cases[] = {
      {"*.*", -1, Code::kOk, {"0000FFFE.MO0", "readme", "0000fffe.tu1", "A.ZIP"}, Code::kEnd},
      {"0000FFFE.*", -1, Code::kOk, {"0000FFFE.MO0", "0000fffe.tu1"}, Code::kEnd},
      {"*.ZIP", -1, Code::kOk, {"A.ZIP"}, Code::kEnd},
      {"*.PKT", -1, Code::kNoMatch, {}, Code::kOk},
      // A name without wildcards is the host's own match: what it gives is
      // taken as it is, never "." or "..".
      {"README", -1, Code::kOk, {"0000FFFE.MO0", "readme", "0000fffe.tu1", "A.ZIP"}, Code::kEnd},
      // A failure to read is the answer, before the first entry or later.
      {"*.*", 0, Code::kError, {}, Code::kOk},
      {"*.*", 3, Code::kOk, {"0000FFFE.MO0"}, Code::kError},
      {"*.ZIP", 4, Code::kError, {}, Code::kOk},
  };
  for (const auto& c : cases) {
    FakeListing listing(c.pattern, dir, c.fail_after);
    const Outcome out = ListAll(listing);
    EXPECT_EQ(c.start, out.start) << c.pattern << " " << c.fail_after;
    EXPECT_EQ(c.listed, out.listed) << c.pattern << " " << c.fail_after;
    EXPECT_EQ(c.end, out.end) << c.pattern << " " << c.fail_after;
  }
}

TEST(ReadAheadListingTest, NothingListedNamesWhatWasListed) {
  FakeListing listing("*.PKT", {".", ".."});
  const Status s = listing.Start();
  EXPECT_EQ(Code::kNoMatch, s.code);
  EXPECT_EQ("dir/*.PKT", s.message);
}

}  // namespace
}  // namespace platform
