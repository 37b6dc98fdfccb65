#include "msgbase/squish_plan.h"

#include <string>
#include <unordered_set>

#include "msgbase/squish_io.h"

namespace msgbase {

namespace {

platform::Status Damaged(std::string_view check, const std::string& found) {
  return platform::Status::Error(platform::Code::kError, "damaged base [" + std::string(check) + "]: " + found);
}

std::string At(std::uint64_t offset) { return std::to_string(offset); }

class Planner {
 public:
  Planner(const SquishFiles& files, const SquishMessage& message)
      : files_(files), total_len_(static_cast<std::uint32_t>(message.bytes.size())), message_(message) {}

  platform::Status Plan(SquishPlan* plan) {
    if (files_.data_size < kSquishBaseHeaderSize) {
      return Damaged("data-size", "data file of " + At(files_.data_size) + " bytes");
    }
    if (platform::Status s = ReadBaseHeader(files_.data, &base_); !s.ok()) return s;
    if (base_.EndOfData < kSquishBaseHeaderSize || base_.EndOfData > files_.data_size) {
      return Damaged("end-of-data", "EndOfData " + At(base_.EndOfData) + " in a data file of " +
                                        At(files_.data_size) + " bytes");
    }
    if (files_.index_size < std::uint64_t{kSquishIndexRecordSize} * base_.MessageCount) {
      return Damaged("index-size", "index file of " + At(files_.index_size) + " bytes for " +
                                       At(base_.MessageCount) + " messages");
    }
    if (platform::Status s = CheckLastFrame(); !s.ok()) return s;

    SquishPlan& p = *plan;
    p = SquishPlan();
    p.base = base_;
    std::uint32_t at = 0;
    SquishFrameHeader taken;
    if (platform::Status s = FindFreeFrame(&at, &taken); !s.ok()) return s;
    if (at != 0) {
      if (platform::Status s = TakeFreeFrame(at, taken, &p); !s.ok()) return s;
    } else {
      const std::uint64_t end = std::uint64_t{base_.EndOfData} + kSquishFrameHeaderSize + total_len_;
      if (end > 0xFFFFFFFFu) {
        return Damaged("end-past-32-bits", "a frame appended at " + At(base_.EndOfData) + " would end at " + At(end));
      }
      at = base_.EndOfData;
      p.appended = true;
      p.frame = SquishFrameHeader();
      p.frame.FrameLength = total_len_;
      p.base.EndOfData = static_cast<std::uint32_t>(end);
    }
    LinkAsLast(at, &p);
    return platform::Status::Ok();
  }

 private:
  // Reads the frame header at `offset`, which must lie inside the data
  // file after the base header and carry the FrameId; `check` names the
  // refusal when it does not.
  platform::Status FrameAt(std::uint32_t offset, std::string_view check, SquishFrameHeader* frame) {
    if (offset < kSquishBaseHeaderSize || offset + std::uint64_t{kSquishFrameHeaderSize} > files_.data_size) {
      return Damaged(check, "frame at " + At(offset) + " outside a data file of " + At(files_.data_size) + " bytes");
    }
    if (platform::Status s = ReadFrameHeader(files_.data, offset, frame); !s.ok()) return s;
    if (frame->FrameId != kSquishFrameId) return Damaged(check, "frame at " + At(offset) + " without its FrameId");
    return platform::Status::Ok();
  }

  platform::Status CheckLastFrame() {
    if (base_.LastFrame == 0) return platform::Status::Ok();
    if (platform::Status s = FrameAt(base_.LastFrame, "last-frame", &last_); !s.ok()) return s;
    // A frame appended at EndOfData must not land on the last message.
    const std::uint64_t end = std::uint64_t{base_.LastFrame} + kSquishFrameHeaderSize + last_.FrameLength;
    if (base_.EndOfData < end) {
      return Damaged("last-frame-end", "EndOfData " + At(base_.EndOfData) + " inside the last frame, at " +
                                           At(base_.LastFrame) + " to " + At(end));
    }
    return platform::Status::Ok();
  }

  // Walks the free chain for the first free frame with room for the
  // message. Ok with *offset 0 when there is none.
  platform::Status FindFreeFrame(std::uint32_t* offset, SquishFrameHeader* frame) {
    // Frame headers do not overlap, so a chain of more frames than this
    // loops or is bogus.
    const std::uint64_t max_frames = (files_.data_size - kSquishBaseHeaderSize) / kSquishFrameHeaderSize;
    std::uint64_t steps = 0;
    std::uint32_t prev = 0;
    *offset = 0;
    for (std::uint32_t at = base_.FirstFreeFrame; at != 0; at = frame->NextFrame) {
      if (++steps > max_frames) {
        return Damaged("free-chain-length", "free chain of more than " + At(max_frames) + " frames");
      }
      if (!visited_.insert(at).second) return Damaged("free-chain-loop", "free chain comes back to " + At(at));
      if (platform::Status s = FrameAt(at, "free-frame", frame); !s.ok()) return s;
      if (frame->FrameType == kFrameTypeFree && frame->FrameLength >= total_len_) {
        if (frame->PrevFrame != prev) {
          return Damaged("free-prev", "free frame at " + At(at) + " has PrevFrame " + At(frame->PrevFrame) +
                                          ", reached from " + At(prev));
        }
        *offset = at;
        return platform::Status::Ok();
      }
      prev = at;
    }
    return platform::Status::Ok();
  }

  // Takes the free frame `taken` at `at` out of the free chain.
  platform::Status TakeFreeFrame(std::uint32_t at, const SquishFrameHeader& taken, SquishPlan* p) {
    if (at + std::uint64_t{kSquishFrameHeaderSize} + total_len_ > files_.data_size) {
      return Damaged("free-room", "message in the free frame at " + At(at) + " would pass the end of the data file");
    }
    if (at == base_.LastFrame) return Damaged("free-is-last", "free frame at " + At(at) + " is also LastFrame");
    if (taken.NextFrame != 0) {
      SquishFrameHeader next;
      if (visited_.contains(taken.NextFrame)) {
        return Damaged("free-next", "free frame at " + At(at) + " leads back to " + At(taken.NextFrame));
      }
      if (platform::Status s = FrameAt(taken.NextFrame, "free-next", &next); !s.ok()) return s;
    }
    if (taken.NextFrame != 0) {
      p->unlink.push_back({taken.NextFrame + std::uint64_t{kPrevFrameField}, taken.PrevFrame});
      if (taken.PrevFrame == 0) p->base.FirstFreeFrame = taken.NextFrame;
    }
    if (taken.PrevFrame != 0) {
      p->unlink.push_back({taken.PrevFrame + std::uint64_t{kNextFrameField}, taken.NextFrame});
      if (taken.NextFrame == 0) p->base.LastFreeFrame = taken.PrevFrame;
    }
    if (taken.PrevFrame == 0 && taken.NextFrame == 0) {
      p->base.FirstFreeFrame = 0;
      p->base.LastFreeFrame = 0;
    }
    p->frame = taken;  // FrameId, FrameLength and FrameReserved stay
    return platform::Status::Ok();
  }

  // The frame at `at` becomes the last message; the counters grow.
  void LinkAsLast(std::uint32_t at, SquishPlan* p) {
    p->frame_offset = at;
    p->frame.NextFrame = 0;
    p->frame.PrevFrame = base_.LastFrame;
    p->frame.MessageLength = total_len_;
    p->frame.ControlLength = message_.ControlLength;
    p->frame.FrameType = kFrameTypeMessage;
    if (base_.LastFrame != 0) {
      p->link_last = SquishLinkWrite{base_.LastFrame + std::uint64_t{kNextFrameField}, at};
    } else {
      p->base.FirstFrame = at;
    }
    p->base.LastFrame = at;
    p->record = {at, base_.NextUid, message_.NameHash};
    p->index_offset = std::uint64_t{kSquishIndexRecordSize} * base_.MessageCount;
    p->base.NextUid = base_.NextUid + 1;
    p->base.MessageCount = base_.MessageCount + 1;
    p->base.HighestMessage = base_.HighestMessage + 1;
  }

  const SquishFiles& files_;
  const std::uint32_t total_len_;
  const SquishMessage& message_;
  SquishBaseHeader base_;
  SquishFrameHeader last_;
  std::unordered_set<std::uint32_t> visited_;
};

}  // namespace

platform::Status PlanSquishPosting(const SquishFiles& files, const SquishMessage& message, SquishPlan* plan) {
  return Planner(files, message).Plan(plan);
}

SquishPlan PlanNewSquishBase(const SquishMessage& message) {
  const auto total_len = static_cast<std::uint32_t>(message.bytes.size());
  SquishPlan p;
  p.frame_offset = kSquishBaseHeaderSize;
  p.appended = true;
  p.frame.FrameLength = total_len;
  p.frame.MessageLength = total_len;
  p.frame.ControlLength = message.ControlLength;
  p.base.MessageCount = 1;
  p.base.HighestMessage = 1;
  p.base.NextUid = 2;
  p.base.FirstFrame = kSquishBaseHeaderSize;
  p.base.LastFrame = kSquishBaseHeaderSize;
  p.base.EndOfData = kSquishBaseHeaderSize + kSquishFrameHeaderSize + total_len;
  p.record = {kSquishBaseHeaderSize, 1, message.NameHash};
  return p;
}

}  // namespace msgbase
