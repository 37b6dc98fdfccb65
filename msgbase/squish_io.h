// Positioned reads and writes of Squish headers on an open file. Each
// gives the failed call's status, or kError when a read finds the file
// ending first.
#ifndef TALLY_MSGBASE_SQUISH_IO_H_
#define TALLY_MSGBASE_SQUISH_IO_H_

#include <cstdint>
#include <span>

#include "msgbase/squish_format.h"
#include "platform/env.h"

namespace msgbase {

// Fills all of `out` from `offset` on, by positioned reads (one, unless
// the host hands out fewer bytes than asked). The file's position is
// unspecified afterwards.
platform::Status ReadAt(platform::File& f, std::uint64_t offset, std::span<std::uint8_t> out);

// Moves to `offset` and writes all of `data`.
platform::Status WriteAt(platform::File& f, std::uint64_t offset, std::span<const std::uint8_t> data);

// The base header from the first 256 bytes of the data file.
platform::Status ReadBaseHeader(platform::File& f, SquishBaseHeader* base);

// Writes the 256 bytes of `base` at offset 0.
platform::Status WriteBaseHeader(platform::File& f, const SquishBaseHeader& base);

// The 28-byte frame header at `offset`.
platform::Status ReadFrameHeader(platform::File& f, std::uint64_t offset, SquishFrameHeader* frame);

}  // namespace msgbase

#endif  // TALLY_MSGBASE_SQUISH_IO_H_
