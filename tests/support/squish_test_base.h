// Test side: Squish bases made from a description of their frames and
// chains, and a fixture that posts into them. The bytes are put at the
// format's offsets directly, apart from the codecs under test, so that
// tests can compare whole files.
#ifndef TALLY_TESTS_SUPPORT_SQUISH_TEST_BASE_H_
#define TALLY_TESTS_SUPPORT_SQUISH_TEST_BASE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fido/stored_msg.h"
#include "msgbase/posting_header.h"
#include "msgbase/squish_message.h"
#include "platform/test_env.h"
#include "msgbase/message_body.h"
#include "tests/support/temp_dir.h"

namespace msgbase::squish_test {

struct TestFrame {
  std::uint16_t type;  // 0 message, 1 free
  std::uint32_t room;  // FrameLength
};

struct TestBase {
  std::vector<TestFrame> frames;  // laid out one after another from offset 256
  std::vector<int> messages;      // the message chain, by frame number
  std::vector<int> free;          // the free chain, by frame number
  std::uint32_t next_uid = 0;     // 0: one more than the messages
  std::uint32_t highest = 0;      // HighestMessage; 0: the number of messages
  int blank_index_records = 0;    // (0, FFFFFFFF, FFFFFFFF) records after the real ones
};

// Frame fields as the builder writes them.
inline constexpr std::uint16_t kFreeFrameReserved = 7;
inline constexpr std::uint32_t kTestSkipCount = 3, kTestHighWater = 2, kTestMaxMessages = 500;
inline constexpr std::uint16_t kTestKeepDays = 30;

struct BuiltBase {
  std::string data;
  std::string index;
  std::vector<std::uint32_t> offsets;  // of each frame, in layout order
};

// The files of `base`. A frame's room is filled with one letter per frame
// ('a' for frame 0, ...); a message frame has MessageLength = its room and
// ControlLength 20; index record k holds message k's frame, uid k + 1 and
// the hash of "All".
BuiltBase BuildTestBase(const TestBase& base);

// Little-endian fields in a byte string; Put* grows it when needed.
void Put16(std::string& bytes, std::size_t at, std::uint16_t v);
void Put32(std::string& bytes, std::size_t at, std::uint32_t v);
std::uint32_t Get32(const std::string& bytes, std::size_t at);

// "" when equal, else the sizes and where two files first differ.
std::string Difference(const std::string& expected, const std::string& actual);

// The index of a new base: frame 256, uid 1, the hash of "All" (682C hex).
extern const std::string kNewIndex;

// What a reader that goes through the index finds: the bytes of messages
// 1 to MessageCount, or why one cannot be read (also a data file shorter
// than its header).
struct Readable {
  std::vector<std::string> messages;
  std::string error;
};
Readable ReadThroughIndex(const std::string& data, const std::string& index);

// Frames met following NextFrame from the header field at `first` (104:
// the messages, 112: the free frames), up to a bound.
int ChainLength(const std::string& data, std::size_t first);

// A frame of a case: its type and its room relative to TotalLen.
struct CaseFrame {
  bool free;
  int room_over_total;
};
constexpr CaseFrame M(int d = 0) { return {false, d}; }
constexpr CaseFrame F(int d) { return {true, d}; }

// A rewritten chain field; frames by number, -1 stands for offset 0.
struct Link {
  int frame;
  std::uint32_t field;  // 4 NextFrame, 8 PrevFrame
  int value;
};

// Posts a small summary report into the base "REPORTS" of a temporary
// directory (host files reports.sqd and reports.sqi).
class SquishPostingTest : public ::testing::Test {
 protected:
  SquishPostingTest();

  // The message that the next posting writes: same clock, same serial.
  SquishMessage NextMessage();
  // Success, or failure with the posting's status message.
  testing::AssertionResult Post();

  // A base of `frames` whose rooms are relative to this report's TotalLen.
  BuiltBase Build(const std::vector<CaseFrame>& frames, std::vector<int> messages, std::vector<int> free,
                  std::uint32_t next_uid = 0, std::uint32_t highest = 0, int blank_records = 0) const;

  void WriteBase(const std::string& data, const std::string& index) const;
  std::string Data() const;
  std::string Index() const;

  // The files of `b` after posting `m` as the format says: into frame
  // `taken` or, when -1, at EndOfData; the free chain then runs from
  // `first_free` to `last_free`, and `links` are the rewritten chain
  // fields of the free frames around the one taken.
  static BuiltBase Apply(const BuiltBase& b, const SquishMessage& m, int taken, int first_free, int last_free,
                         const std::vector<Link>& links);

  testing_support::ScopedTempDir dir_;
  platform::TestEnv env_;
  fido::MsgHeader header_;
  MessageBody lines_;
  MsgId msg_id_;
  int total_ = 0;
};

}  // namespace msgbase::squish_test

#endif  // TALLY_TESTS_SUPPORT_SQUISH_TEST_BASE_H_
