// Where a new message goes in a Squish base and which bytes change: the
// free-chain search, unlinking the frame taken, appending at EndOfData,
// linking the frame in as the last message, the counters and the index
// record. Worked out from the base header and the frame headers before
// anything is written, so that a base that does not fit the format is
// refused with nothing changed.
#ifndef TALLY_MSGBASE_SQUISH_PLAN_H_
#define TALLY_MSGBASE_SQUISH_PLAN_H_

#include <cstdint>
#include <optional>
#include <vector>

#include "msgbase/squish_format.h"
#include "msgbase/squish_message.h"
#include "platform/env.h"

namespace msgbase {

// A 32-bit chain field of another frame that is rewritten.
struct SquishLinkWrite {
  std::uint64_t offset;  // position of the field in the data file
  std::uint32_t value;
};

struct SquishPlan {
  SquishBaseHeader base;           // the header to write at offset 0
  std::uint32_t frame_offset = 0;  // P, where the message's frame starts
  SquishFrameHeader frame;         // the header to write at P; the message follows at P + 28
  bool appended = false;           // a new frame at EndOfData, not a free frame
  // The chain fields that take a free frame out of the free chain, in the
  // order they are written: its successor's PrevFrame, then its
  // predecessor's NextFrame.
  std::vector<SquishLinkWrite> unlink;
  // When taking the free frame moves FirstFreeFrame or LastFreeFrame: the
  // old header with only those two changed.
  std::optional<SquishBaseHeader> free_ends;
  // The old last message frame's NextFrame, which then names P.
  std::optional<SquishLinkWrite> link_last;
  // The NextFrame of the message frame before LastFrame, when it is still 0:
  // a posting that died after its base header and before it linked the
  // chain left the forward chain one short of its message. Set to LastFrame.
  std::optional<SquishLinkWrite> mend_chain;
  std::uint64_t index_offset = 0;  // 12 x the old MessageCount
  SquishIndexRecord record;
};

// The files of an existing base, as the posting opened them.
struct SquishFiles {
  platform::File& data;
  std::uint64_t data_size;
  platform::File& index;
  std::uint64_t index_size;
};

// Plans the posting of `message` into the existing base `files`: reads the
// base header, the frame headers that it needs and, when a free frame is
// to be taken, the index records. A failed read gives its status. A base
// that does not fit the format gives kError with the message "damaged base
// [<check>]: <what was found>", naming the first check that refused it:
//   data-size              the data file is shorter than its 256-byte header
//   header-length          HeaderLength is outside 256..1023
//   frame-header-size      FrameHeaderSize is not 28
//   end-of-data            EndOfData lies outside 256..the data file's size,
//                          or (for a frame to be appended, when the file
//                          holds bytes past EndOfData) before the end of the
//                          highest frame that the index or the free chain
//                          names
//   message-count          MessageCount differs from HighestMessage or
//                          would pass a million
//   index-size             the index file is shorter than 12 x MessageCount
//   next-uid               NextUid + 1 would reach FFFFFFFF hex, or
//                          MessageCount passes NextUid + 1
//   first-frame            FirstFrame is 0 and LastFrame not, or the other
//                          way round, or its frame header is not inside
//                          256..EndOfData
//   last-frame             LastFrame is not a frame header inside the data
//                          file (after the base header, with the FrameId)
//   last-frame-chain       LastFrame is not a message frame, or its
//                          NextFrame is neither 0 nor an uncounted message
//                          frame whose PrevFrame is LastFrame
//   last-frame-end         EndOfData lies before the end of the last frame
//   index-last             the last index record (12 x (MessageCount - 1))
//                          does not name LastFrame, or MessageCount is 0
//                          and LastFrame is not, or the other way round
//   index-first            the first index record does not name FirstFrame
//   last-frame-prev        LastFrame's PrevFrame is not the frame that the
//                          record before the last names (0 for the only
//                          message), or that is no message frame, overlaps
//                          LastFrame or has a NextFrame other than LastFrame
//                          or 0
//   free-frame             FirstFreeFrame or LastFreeFrame lies past
//                          EndOfData, or a frame of the free chain is not a
//                          frame header inside the data file
//   free-chain-loop        the free chain comes back to a frame it passed
//   free-chain-length      the free chain has more frames than the file holds
//   free-extent            the free frame to be taken (its header and
//                          FrameLength) passes EndOfData
//   free-overlaps-last     ... meets the last message frame
//   free-next              ... has a NextFrame that is a frame already
//                          passed, not a frame header or not a free frame
//   free-overlaps-free     ... meets the header of a free frame met on the
//                          way or of its successor
//   free-overlaps-message  ... holds the start of a message frame that the
//                          index lists, or lies inside the one that starts
//                          closest below it
//   end-past-32-bits       an appended frame would end past 32-bit offsets
platform::Status PlanSquishPosting(const SquishFiles& files, const SquishMessage& message, SquishPlan* plan);

// The plan of a new base that holds `message` alone.
SquishPlan PlanNewSquishBase(const SquishMessage& message);

}  // namespace msgbase

#endif  // TALLY_MSGBASE_SQUISH_PLAN_H_
