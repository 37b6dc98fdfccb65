#include "msgbase/squish_plan.h"

#include <unordered_set>

#include "msgbase/squish_io.h"

namespace msgbase {

namespace {

class Planner {
 public:
  Planner(platform::File& data, std::uint64_t data_size) : data_(data), data_size_(data_size) {}

  // Reads the frame header at `offset`, which must lie inside the file
  // after the base header and carry the FrameId.
  bool FrameAt(std::uint32_t offset, SquishFrameHeader* frame) {
    return offset >= kSquishBaseHeaderSize && offset + std::uint64_t{kSquishFrameHeaderSize} <= data_size_ &&
           ReadFrameHeader(data_, offset, frame) && frame->FrameId == kSquishFrameId;
  }

  // Walks the free chain for the first free frame with room for
  // `total_len`. True with *offset 0 when there is none.
  bool FindFreeFrame(std::uint32_t first, std::uint16_t total_len, std::uint32_t* offset,
                     SquishFrameHeader* frame) {
    // Frames do not overlap, so a chain longer than this loops or is bogus.
    const std::uint64_t max_frames = (data_size_ - kSquishBaseHeaderSize) / kSquishFrameHeaderSize;
    std::uint64_t steps = 0;
    std::uint32_t prev = 0;
    for (std::uint32_t at = first; at != 0; at = frame->NextFrame) {
      if (++steps > max_frames || !visited_.insert(at).second || !FrameAt(at, frame)) return false;
      if (frame->FrameType == kFrameTypeFree && frame->FrameLength >= total_len) {
        *offset = at;
        return frame->PrevFrame == prev;
      }
      prev = at;
    }
    *offset = 0;
    return true;
  }

  // The successor of a frame being unlinked: a frame not yet met.
  bool NextFrameFits(std::uint32_t next) {
    SquishFrameHeader frame;
    return next == 0 || (!visited_.contains(next) && FrameAt(next, &frame));
  }

 private:
  platform::File& data_;
  std::uint64_t data_size_;
  std::unordered_set<std::uint32_t> visited_;
};

}  // namespace

bool PlanSquishPosting(platform::File& data, std::uint64_t data_size, std::uint64_t index_size,
                       const SquishBaseHeader& base, std::uint16_t total_len, std::uint32_t control_length,
                       std::uint32_t name_hash, SquishPlan* plan) {
  if (data_size < kSquishBaseHeaderSize) return false;
  if (base.EndOfData < kSquishBaseHeaderSize || base.EndOfData > data_size) return false;
  if (index_size < std::uint64_t{kSquishIndexRecordSize} * base.MessageCount) return false;

  Planner planner(data, data_size);
  SquishFrameHeader last;
  if (base.LastFrame != 0 && !planner.FrameAt(base.LastFrame, &last)) return false;
  // A frame appended at EndOfData must not land on the last message.
  if (base.LastFrame != 0 &&
      base.EndOfData < std::uint64_t{base.LastFrame} + kSquishFrameHeaderSize + last.FrameLength) {
    return false;
  }

  SquishPlan& p = *plan;
  p = SquishPlan();
  p.base = base;
  SquishFrameHeader taken;
  std::uint32_t at = 0;
  if (base.FirstFreeFrame != 0 && !planner.FindFreeFrame(base.FirstFreeFrame, total_len, &at, &taken)) {
    return false;
  }

  if (at != 0) {
    // Take the free frame: it must hold the whole message inside the file
    // and may not also be the last message frame.
    if (at + std::uint64_t{kSquishFrameHeaderSize} + total_len > data_size || at == base.LastFrame) return false;
    if (!planner.NextFrameFits(taken.NextFrame)) return false;
    if (taken.PrevFrame != 0) {
      p.links.push_back({taken.PrevFrame + std::uint64_t{kNextFrameField}, taken.NextFrame});
      if (taken.NextFrame == 0) p.base.LastFreeFrame = taken.PrevFrame;
    }
    if (taken.NextFrame != 0) {
      p.links.push_back({taken.NextFrame + std::uint64_t{kPrevFrameField}, taken.PrevFrame});
      if (taken.PrevFrame == 0) p.base.FirstFreeFrame = taken.NextFrame;
    }
    if (taken.PrevFrame == 0 && taken.NextFrame == 0) {
      p.base.FirstFreeFrame = 0;
      p.base.LastFreeFrame = 0;
    }
    p.frame = taken;  // FrameId, FrameLength and FrameReserved stay
  } else {
    const std::uint64_t end = std::uint64_t{base.EndOfData} + kSquishFrameHeaderSize + total_len;
    if (end > 0xFFFFFFFFu) return false;
    at = base.EndOfData;
    p.appended = true;
    p.frame = SquishFrameHeader();
    p.frame.FrameLength = total_len;
    p.base.EndOfData = static_cast<std::uint32_t>(end);
  }
  p.frame_offset = at;
  p.frame.NextFrame = 0;
  p.frame.PrevFrame = base.LastFrame;
  p.frame.MessageLength = total_len;
  p.frame.ControlLength = control_length;
  p.frame.FrameType = kFrameTypeMessage;

  if (base.LastFrame != 0) {
    p.links.push_back({base.LastFrame + std::uint64_t{kNextFrameField}, at});
  } else {
    p.base.FirstFrame = at;
  }
  p.base.LastFrame = at;

  p.record = {at, base.NextUid, name_hash};
  p.index_offset = std::uint64_t{kSquishIndexRecordSize} * base.MessageCount;
  p.base.NextUid = base.NextUid + 1;
  p.base.MessageCount = base.MessageCount + 1;
  p.base.HighestMessage = base.HighestMessage + 1;
  return true;
}

}  // namespace msgbase
