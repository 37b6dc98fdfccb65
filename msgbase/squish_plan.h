// Where a new message goes in a Squish base and which bytes change: the
// free-chain search, unlinking the frame taken, appending at EndOfData,
// linking the frame in as the last message, the counters and the index
// record. Worked out from the base header and the frame headers before
// anything is written, so that a base that does not fit the format is
// refused with nothing changed.
#ifndef TALLY_MSGBASE_SQUISH_PLAN_H_
#define TALLY_MSGBASE_SQUISH_PLAN_H_

#include <cstdint>
#include <vector>

#include "msgbase/squish_format.h"
#include "platform/env.h"

namespace msgbase {

// A 32-bit chain field of another frame that is rewritten.
struct SquishLinkWrite {
  std::uint64_t offset;  // position of the field in the data file
  std::uint32_t value;
};

struct SquishPlan {
  SquishBaseHeader base;    // the header to write at offset 0
  std::uint32_t frame_offset = 0;  // P, where the message's frame starts
  SquishFrameHeader frame;  // the header to write at P; the message follows at P + 28
  bool appended = false;    // a new frame at EndOfData, not a free frame
  std::vector<SquishLinkWrite> links;  // in the order they are written
  std::uint64_t index_offset = 0;      // 12 x the old MessageCount
  SquishIndexRecord record;
};

// Plans the posting of a message of `total_len` bytes with `control_length`
// bytes of control information and index hash `name_hash` into the base
// whose header is `base`, reading frame headers from `data` (its size is
// `data_size`, the index file's `index_size`). False when a read fails or
// the base does not fit: a frame to read or write that does not lie wholly
// inside the data file at offset 256 or later or lacks the FrameId, a free
// chain that loops or has more frames than the file can hold, a free frame
// taken whose PrevFrame is not the frame the walk came from, a LastFrame
// that is that same frame, an EndOfData outside 256..data_size or before
// the end of the last message frame, or a new
// frame end past 32 bits, an index file shorter than 12 x MessageCount.
bool PlanSquishPosting(platform::File& data, std::uint64_t data_size, std::uint64_t index_size,
                       const SquishBaseHeader& base, std::uint16_t total_len, std::uint32_t control_length,
                       std::uint32_t name_hash, SquishPlan* plan);

}  // namespace msgbase

#endif  // TALLY_MSGBASE_SQUISH_PLAN_H_
