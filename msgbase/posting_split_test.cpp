#include "msgbase/posting_split.h"

#include <gtest/gtest.h>

namespace msgbase {
namespace {

MessageBody Lines(std::initializer_list<const char*> lines) {
  MessageBody body;
  for (const char* l : lines) body.lines.emplace_back(l);
  return body;
}

TEST(PostingSplitTest, SplitsAtLineBoundariesRepeatingHeadAndTail) {
  fido::MsgHeader header;
  header.Subject = "OutBound tally #1";
  const MessageBody body = Lines({"Head", "----", "aaaa", "bbbb", "cccc", "dddd", "eeee", "--- end"});
  const struct {
    const char* name;
    std::size_t head, tail, limit;
    std::vector<std::vector<std::string>> parts;
  } cases[] = {
      {"within the limit: unchanged", 2, 1, 43, {body.lines}},
      {"two lines a part", 2, 1, 28,
       {{"Head", "----", "aaaa", "bbbb", "--- end"},
        {"Head", "----", "cccc", "dddd", "--- end"},
        {"Head", "----", "eeee", "--- end"}}},
      {"no tail", 2, 0, 23,
       {{"Head", "----", "aaaa", "bbbb"}, {"Head", "----", "cccc", "dddd"}, {"Head", "----", "eeee", "--- end"}}},
      {"a line too long for any part still goes, one a part", 2, 1, 5,
       {{"Head", "----", "aaaa", "--- end"},
        {"Head", "----", "bbbb", "--- end"},
        {"Head", "----", "cccc", "--- end"},
        {"Head", "----", "dddd", "--- end"},
        {"Head", "----", "eeee", "--- end"}}},
      {"nothing between head and tail: unchanged", 5, 3, 10, {body.lines}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<PostingPart> parts = SplitPosting(header, body, c.head, c.tail, c.limit);
    ASSERT_EQ(c.parts.size(), parts.size());
    for (std::size_t k = 0; k < parts.size(); ++k) {
      EXPECT_EQ(c.parts[k], parts[k].body.lines);
      const std::string subject = parts.size() == 1 ? "OutBound tally #1"
                                                    : "OutBound tally #1 (" + std::to_string(k + 1) + "/" +
                                                          std::to_string(parts.size()) + ")";
      EXPECT_EQ(subject, parts[k].header.Subject);
    }
  }
}

TEST(PostingSplitTest, ALongSubjectIsCutToKeepItsNumber) {
  fido::MsgHeader header;
  header.Subject = std::string(72, 's');
  const std::vector<PostingPart> parts = SplitPosting(header, Lines({"h", "1", "2"}), 1, 0, 3);
  ASSERT_EQ(2u, parts.size());
  EXPECT_EQ(std::string(66, 's') + " (2/2)", parts[1].header.Subject);
}

TEST(PostingSplitTest, AThousandLinkSummaryBecomesPartsWithinTheLimit) {
  MessageBody body;
  body.lines = {"Summary", "Link            Size", "-----------------"};
  for (int i = 0; i < 1000; ++i) {
    body.lines.push_back("2:5020/" + std::to_string(i) + std::string(60, ' ') + "123456K  12 files");
  }
  body.lines.push_back("--- tally");
  ASSERT_GT(BodyTextSize(body), kPartTextLimit);
  const std::vector<PostingPart> parts = SplitPosting({}, body, 3, 1);
  ASSERT_GT(parts.size(), 1u);
  std::vector<std::string> middle;
  for (const PostingPart& p : parts) {
    EXPECT_LE(BodyTextSize(p.body), kPartTextLimit);
    EXPECT_EQ("Summary", p.body.lines.front());
    EXPECT_EQ("--- tally", p.body.lines.back());
    middle.insert(middle.end(), p.body.lines.begin() + 3, p.body.lines.end() - 1);
  }
  EXPECT_EQ(std::vector<std::string>(body.lines.begin() + 3, body.lines.end() - 1), middle);
}

}  // namespace
}  // namespace msgbase
