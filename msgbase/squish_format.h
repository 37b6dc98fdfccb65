// The Squish message base format: a data file (".sqd") that starts with a
// 256-byte base header and holds frames, each a 28-byte frame header and
// room for one message, and an index file (".sqi") of 12-byte records, one
// per message. Every number is little-endian; a frame offset is a byte
// position in the data file and 0 means "none". Message frames form one
// doubly linked chain, free frames a second one through the same fields.
#ifndef TALLY_MSGBASE_SQUISH_FORMAT_H_
#define TALLY_MSGBASE_SQUISH_FORMAT_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace msgbase {

inline constexpr std::size_t kSquishBaseHeaderSize = 256;
inline constexpr std::size_t kSquishFrameHeaderSize = 28;
inline constexpr std::size_t kSquishMessageHeaderSize = 238;
inline constexpr std::size_t kSquishIndexRecordSize = 12;

inline constexpr std::uint32_t kSquishFrameId = 0xAFAE4453;
inline constexpr std::uint16_t kFrameTypeMessage = 0;
inline constexpr std::uint16_t kFrameTypeFree = 1;

// Positions of the chain fields within a frame header.
inline constexpr std::uint32_t kNextFrameField = 4;
inline constexpr std::uint32_t kPrevFrameField = 8;

inline constexpr std::size_t kBaseNameWidth = 80;

// The named fields of the base header. The reserved bytes 2-3 and 132-255
// are not held: they are written as zeros.
struct SquishBaseHeader {
  std::uint16_t HeaderLength = kSquishBaseHeaderSize;
  std::uint32_t MessageCount = 0;
  std::uint32_t HighestMessage = 0;
  std::uint32_t SkipCount = 0;
  std::uint32_t HighWater = 0;
  std::uint32_t NextUid = 1;
  std::string BaseName;  // the field's bytes up to its first NUL
  std::uint32_t FirstFrame = 0;
  std::uint32_t LastFrame = 0;
  std::uint32_t FirstFreeFrame = 0;
  std::uint32_t LastFreeFrame = 0;
  std::uint32_t EndOfData = kSquishBaseHeaderSize;
  std::uint32_t MaxMessages = 0;
  std::uint16_t KeepDays = 0;
  std::uint16_t FrameHeaderSize = kSquishFrameHeaderSize;
};

struct SquishFrameHeader {
  std::uint32_t FrameId = kSquishFrameId;
  std::uint32_t NextFrame = 0;
  std::uint32_t PrevFrame = 0;
  std::uint32_t FrameLength = 0;    // room after the frame header
  std::uint32_t MessageLength = 0;  // message header + control info + text
  std::uint32_t ControlLength = 0;  // control info with its closing NUL
  std::uint16_t FrameType = kFrameTypeMessage;
  std::uint16_t FrameReserved = 0;
};

struct SquishIndexRecord {
  std::uint32_t FrameOffset = 0;
  std::uint32_t IndexUid = 0;
  std::uint32_t NameHash = 0;
};

// The 256 bytes of `base`.
std::vector<std::uint8_t> EncodeBaseHeader(const SquishBaseHeader& base);
// Reads a base header from the first 256 bytes; false when fewer are given.
bool DecodeBaseHeader(std::span<const std::uint8_t> bytes, SquishBaseHeader* base);

// The 28 bytes of `frame`.
std::vector<std::uint8_t> EncodeFrameHeader(const SquishFrameHeader& frame);
// False when fewer than 28 bytes are given.
bool DecodeFrameHeader(std::span<const std::uint8_t> bytes, SquishFrameHeader* frame);

// The 12 bytes of `record`.
std::vector<std::uint8_t> EncodeIndexRecord(const SquishIndexRecord& record);

// The Squish index hash of a name, over its bytes up to the first NUL (or
// all of them): 32-bit, top bit clear, letter case of A-Z ignored.
std::uint32_t IndexHash(std::string_view name);

}  // namespace msgbase

#endif  // TALLY_MSGBASE_SQUISH_FORMAT_H_
