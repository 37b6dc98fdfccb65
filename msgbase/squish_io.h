// Positioned reads and writes of Squish headers on an open file. Each
// reports false when the move, the read or the write fails or falls short.
#ifndef TALLY_MSGBASE_SQUISH_IO_H_
#define TALLY_MSGBASE_SQUISH_IO_H_

#include <cstdint>
#include <span>

#include "msgbase/squish_format.h"
#include "platform/env.h"

namespace msgbase {

// Fills all of `out` from `offset` on; false at a failed call or when the
// file ends first.
bool ReadAt(platform::File& f, std::uint64_t offset, std::span<std::uint8_t> out);

// Moves to `offset` and writes all of `data`.
bool WriteAt(platform::File& f, std::uint64_t offset, std::span<const std::uint8_t> data);

// The base header from the first 256 bytes of the data file; false when
// 256 bytes cannot be read.
bool ReadBaseHeader(platform::File& f, SquishBaseHeader* base);

// Writes the 256 bytes of `base` at offset 0.
bool WriteBaseHeader(platform::File& f, const SquishBaseHeader& base);

// The 28-byte frame header at `offset`; false when it cannot be read whole.
bool ReadFrameHeader(platform::File& f, std::uint64_t offset, SquishFrameHeader* frame);

}  // namespace msgbase

#endif  // TALLY_MSGBASE_SQUISH_IO_H_
