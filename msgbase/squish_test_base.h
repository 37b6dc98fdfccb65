// Test side: Squish bases made from a description of their frames and
// chains. The bytes are put at the format's offsets directly, apart from
// the codecs under test, so that tests can compare whole files.
#ifndef TALLY_MSGBASE_SQUISH_TEST_BASE_H_
#define TALLY_MSGBASE_SQUISH_TEST_BASE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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

}  // namespace msgbase::squish_test

#endif  // TALLY_MSGBASE_SQUISH_TEST_BASE_H_
