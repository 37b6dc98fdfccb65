#include "msgbase/squish_plan.h"

#include <algorithm>
#include <string>
#include <vector>

#include "common/endian.h"
#include "msgbase/squish_io.h"

namespace msgbase {

namespace {

platform::Status Damaged(std::string_view check, const std::string& found) {
  return platform::Status::Error(platform::Code::kError, "damaged base [" + std::string(check) + "]: " + found);
}

std::string At(std::uint64_t offset) { return std::to_string(offset); }

// The end of the bytes that a message frame at `at` claims: its header and
// its room, or its message when that says more.
std::uint64_t ClaimedEnd(std::uint32_t at, const SquishFrameHeader& frame) {
  return std::uint64_t{at} + kSquishFrameHeaderSize + std::max(frame.FrameLength, frame.MessageLength);
}

// The message base library refuses a base header of 1024 bytes or more
// and a base of more than a million messages.
constexpr std::uint32_t kMaxHeaderLength = 1024;
constexpr std::uint32_t kMaxMessages = 1000000;

// Index records read per call when the whole index is checked.
constexpr std::uint64_t kIndexChunk = 4096;

// The offsets of the frames a walk has met, in the order met, with a
// lookup by offset. One flat table (open addressing, 0 for an empty slot:
// no frame lies at offset 0) keeps a walk of many thousand free frames
// free of an allocation per frame.
class OffsetSet {
 public:
  // False when `offset` was met before.
  bool Insert(std::uint32_t offset) {
    if (2 * (order_.size() + 1) > table_.size()) Grow();
    std::size_t slot = Slot(offset);
    if (table_[slot] == offset) return false;
    table_[slot] = offset;
    order_.push_back(offset);
    return true;
  }
  bool Contains(std::uint32_t offset) const { return !table_.empty() && table_[Slot(offset)] == offset; }
  const std::vector<std::uint32_t>& InOrder() const { return order_; }

 private:
  // The slot that holds `offset`, or the empty one where it would go.
  std::size_t Slot(std::uint32_t offset) const {
    const std::size_t mask = table_.size() - 1;
    std::uint32_t h = offset;  // mixed so that offsets alike in their low bits spread
    h = ((h >> 16) ^ h) * 0x45D9F3Bu;
    h = (h >> 16) ^ h;
    std::size_t slot = h & mask;
    while (table_[slot] != 0 && table_[slot] != offset) slot = (slot + 1) & mask;
    return slot;
  }
  void Grow() {
    table_.assign(table_.empty() ? 64 : table_.size() * 2, 0);
    for (const std::uint32_t o : order_) table_[Slot(o)] = o;
  }

  std::vector<std::uint32_t> table_;  // size a power of two
  std::vector<std::uint32_t> order_;
};

struct FreeFrame {
  std::uint32_t at = 0;    // 0: no free frame has room
  std::uint32_t prev = 0;  // the frame the walk came from, 0 for FirstFreeFrame
  SquishFrameHeader header;
};

class Planner {
 public:
  Planner(const SquishFiles& files, const SquishMessage& message)
      : files_(files), total_len_(static_cast<std::uint32_t>(message.bytes.size())), message_(message) {}

  platform::Status Plan(SquishPlan* plan) {
    if (platform::Status s = CheckBaseHeader(); !s.ok()) return s;
    if (platform::Status s = CheckLastFrame(); !s.ok()) return s;
    if (platform::Status s = CheckChainEnds(); !s.ok()) return s;

    SquishPlan& p = *plan;
    p = SquishPlan();
    p.base = base_;
    MendChain(&p);
    FreeFrame free;
    if (platform::Status s = FindFreeFrame(&free); !s.ok()) return s;
    std::uint32_t at = free.at;
    if (at != 0) {
      if (platform::Status s = CheckFreeFrame(free); !s.ok()) return s;
      Unlink(free, &p);
      p.frame = free.header;  // FrameId, FrameLength and FrameReserved stay
    } else {
      const std::uint64_t end = std::uint64_t{base_.EndOfData} + kSquishFrameHeaderSize + total_len_;
      if (end > 0xFFFFFFFFu) {
        return Damaged("end-past-32-bits", "a frame appended at " + At(base_.EndOfData) + " would end at " + At(end));
      }
      if (platform::Status s = CheckNothingPastEnd(); !s.ok()) return s;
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
  platform::Status CheckBaseHeader() {
    if (files_.data_size < kSquishBaseHeaderSize) {
      return Damaged("data-size", "data file of " + At(files_.data_size) + " bytes");
    }
    if (platform::Status s = ReadBaseHeader(files_.data, &base_); !s.ok()) return s;
    // The message base library opens a base only when its header passes
    // these, before and after the posting alike.
    if (base_.HeaderLength < kSquishBaseHeaderSize || base_.HeaderLength >= kMaxHeaderLength) {
      return Damaged("header-length", "HeaderLength " + At(base_.HeaderLength));
    }
    if (base_.FrameHeaderSize != kSquishFrameHeaderSize) {
      return Damaged("frame-header-size", "FrameHeaderSize " + At(base_.FrameHeaderSize));
    }
    if (base_.EndOfData < kSquishBaseHeaderSize || base_.EndOfData > files_.data_size) {
      return Damaged("end-of-data", "EndOfData " + At(base_.EndOfData) + " in a data file of " +
                                        At(files_.data_size) + " bytes");
    }
    if (base_.MessageCount != base_.HighestMessage || base_.MessageCount >= kMaxMessages) {
      return Damaged("message-count", "MessageCount " + At(base_.MessageCount) + " with HighestMessage " +
                                          At(base_.HighestMessage));
    }
    if (files_.index_size < std::uint64_t{kSquishIndexRecordSize} * base_.MessageCount) {
      return Damaged("index-size", "index file of " + At(files_.index_size) + " bytes for " +
                                       At(base_.MessageCount) + " messages");
    }
    // The new message takes NextUid and leaves NextUid + 1 behind, which
    // must stay below FFFFFFFF hex (the library adds one to it, and a sum
    // of 0 holds no message), with no more messages than uids.
    if (base_.NextUid >= 0xFFFFFFFEu || base_.MessageCount > std::uint64_t{base_.NextUid} + 1) {
      return Damaged("next-uid", "NextUid " + At(base_.NextUid) + " with MessageCount " + At(base_.MessageCount));
    }
    // Both ends of the message chain are set, or neither is.
    if ((base_.FirstFrame == 0) != (base_.LastFrame == 0) ||
        (base_.FirstFrame != 0 && (base_.FirstFrame < kSquishBaseHeaderSize ||
                                   base_.FirstFrame + std::uint64_t{kSquishFrameHeaderSize} > base_.EndOfData))) {
      return Damaged("first-frame", "FirstFrame " + At(base_.FirstFrame) + " with LastFrame " +
                                        At(base_.LastFrame) + " and EndOfData " + At(base_.EndOfData));
    }
    return platform::Status::Ok();
  }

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

  // The new message is linked in after LastFrame, which must therefore be
  // the message frame that ends the chain, with EndOfData past all of it.
  // Its NextFrame is 0, or names the frame of a posting that died before
  // its base header counted it (a message frame whose PrevFrame is
  // LastFrame): this posting links its own frame there instead.
  platform::Status CheckLastFrame() {
    if (base_.LastFrame == 0) return platform::Status::Ok();
    if (platform::Status s = FrameAt(base_.LastFrame, "last-frame", &last_); !s.ok()) return s;
    if (last_.FrameType != kFrameTypeMessage || (last_.NextFrame != 0 && !UncountedNext())) {
      return Damaged("last-frame-chain", "LastFrame at " + At(base_.LastFrame) + " has FrameType " +
                                             At(last_.FrameType) + " and NextFrame " + At(last_.NextFrame));
    }
    const std::uint64_t end = ClaimedEnd(base_.LastFrame, last_);
    if (base_.EndOfData < end) {
      return Damaged("last-frame-end", "EndOfData " + At(base_.EndOfData) + " inside the last frame, at " +
                                           At(base_.LastFrame) + " to " + At(end));
    }
    return platform::Status::Ok();
  }

  // Whether LastFrame's NextFrame names a message frame, not LastFrame
  // itself, that names LastFrame as its PrevFrame.
  bool UncountedNext() {
    const std::uint32_t at = last_.NextFrame;
    if (at == base_.LastFrame || at < kSquishBaseHeaderSize ||
        at + std::uint64_t{kSquishFrameHeaderSize} > files_.data_size) {
      return false;
    }
    SquishFrameHeader next;
    return ReadFrameHeader(files_.data, at, &next).ok() && next.FrameId == kSquishFrameId &&
           next.FrameType == kFrameTypeMessage && next.PrevFrame == base_.LastFrame;
  }

  // The frame offset of index record `k`.
  platform::Status IndexFrame(std::uint64_t k, std::uint32_t* offset) {
    std::uint8_t field[4];
    if (platform::Status s = ReadAt(files_.index, k * kSquishIndexRecordSize, field); !s.ok()) return s;
    *offset = common::DecodeFixed32(field);
    return platform::Status::Ok();
  }

  // The index, the counts and the two ends of the message chain agree: the
  // last index record names LastFrame, the first FirstFrame, and the frame
  // before LastFrame is the message that the record before the last names,
  // a message frame that ends before LastFrame begins or begins after it
  // ends, and whose NextFrame is LastFrame (or 0, see MendChain).
  platform::Status CheckChainEnds() {
    const std::uint32_t n = base_.MessageCount;
    if (n == 0 || base_.LastFrame == 0) {
      if (n == 0 && base_.LastFrame == 0) return platform::Status::Ok();
      return Damaged("index-last", "MessageCount " + At(n) + " with LastFrame " + At(base_.LastFrame));
    }
    std::uint32_t named = 0;
    if (platform::Status s = IndexFrame(n - 1, &named); !s.ok()) return s;
    if (named != base_.LastFrame) {
      return Damaged("index-last", "index record " + At(n) + " names the frame at " + At(named) +
                                       ", LastFrame is " + At(base_.LastFrame));
    }
    std::uint32_t first = base_.LastFrame, prev = 0;
    if (n > 1) {
      if (platform::Status s = IndexFrame(0, &first); !s.ok()) return s;
      if (platform::Status s = IndexFrame(n - 2, &prev); !s.ok()) return s;
    }
    if (first != base_.FirstFrame) {
      return Damaged("index-first", "index record 1 names the frame at " + At(first) + ", FirstFrame is " +
                                        At(base_.FirstFrame));
    }
    const std::string found = "LastFrame at " + At(base_.LastFrame) + " has PrevFrame " + At(last_.PrevFrame);
    if (last_.PrevFrame != prev) return Damaged("last-frame-prev", found + ", the index " + At(prev));
    if (prev == 0) return platform::Status::Ok();
    if (platform::Status s = FrameAt(prev, "last-frame-prev", &prev_); !s.ok()) return s;
    const std::uint64_t prev_end = ClaimedEnd(prev, prev_);
    if (prev_.FrameType != kFrameTypeMessage || (prev_.NextFrame != 0 && prev_.NextFrame != base_.LastFrame) ||
        (prev < ClaimedEnd(base_.LastFrame, last_) && base_.LastFrame < prev_end)) {
      return Damaged("last-frame-prev", found + ", a frame of FrameType " + At(prev_.FrameType) +
                                            " with NextFrame " + At(prev_.NextFrame) + " ending at " + At(prev_end));
    }
    prev_at_ = prev;
    return platform::Status::Ok();
  }

  // A posting that an earlier version of this writer, or another writer,
  // left between its base header and its link of the chain leaves the
  // message before LastFrame with NextFrame 0: readers that walk the chain
  // stop one short of the last message. This posting links it again.
  void MendChain(SquishPlan* p) {
    if (prev_at_ != 0 && prev_.NextFrame == 0) {
      p->mend_chain = SquishLinkWrite{prev_at_ + std::uint64_t{kNextFrameField}, base_.LastFrame};
    }
  }

  // A frame appended at EndOfData must overwrite nothing: when the data
  // file holds bytes past EndOfData, neither the frame of highest offset
  // that the index names nor any free frame may reach past it. (A posting
  // that died leaves its frame there, which neither names.)
  platform::Status CheckNothingPastEnd() {
    if (files_.data_size <= base_.EndOfData) return platform::Status::Ok();
    std::uint32_t highest = 0;
    std::vector<std::uint8_t> records;
    for (std::uint64_t k = 0; k < base_.MessageCount; k += kIndexChunk) {
      const std::uint64_t n = std::min<std::uint64_t>(kIndexChunk, base_.MessageCount - k);
      records.resize(static_cast<std::size_t>(n * kSquishIndexRecordSize));
      if (platform::Status s = ReadAt(files_.index, k * kSquishIndexRecordSize, records); !s.ok()) return s;
      for (std::size_t i = 0; i < records.size(); i += kSquishIndexRecordSize) {
        highest = std::max(highest, common::DecodeFixed32(records.data() + i));
      }
    }
    std::uint64_t end = free_end_;
    std::uint32_t at = free_end_at_;
    if (highest != 0) {
      SquishFrameHeader frame;
      if (platform::Status s = FrameAt(highest, "end-of-data", &frame); !s.ok()) return s;
      if (ClaimedEnd(highest, frame) > end) {
        end = ClaimedEnd(highest, frame);
        at = highest;
      }
    }
    if (end > base_.EndOfData) {
      return Damaged("end-of-data", "EndOfData " + At(base_.EndOfData) + " inside the frame at " + At(at) +
                                        " to " + At(end));
    }
    return platform::Status::Ok();
  }

  // Walks the free chain for the first free frame with room for the
  // message; free->at stays 0 when there is none.
  platform::Status FindFreeFrame(FreeFrame* free) {
    if (base_.FirstFreeFrame > base_.EndOfData || base_.LastFreeFrame > base_.EndOfData) {
      return Damaged("free-frame", "FirstFreeFrame " + At(base_.FirstFreeFrame) + " and LastFreeFrame " +
                                       At(base_.LastFreeFrame) + " with EndOfData " + At(base_.EndOfData));
    }
    // Frame headers do not overlap, so a chain of more frames than this
    // loops or is bogus.
    const std::uint64_t max_frames = (files_.data_size - kSquishBaseHeaderSize) / kSquishFrameHeaderSize;
    std::uint64_t steps = 0;
    SquishFrameHeader& frame = free->header;
    for (std::uint32_t at = base_.FirstFreeFrame; at != 0; at = frame.NextFrame) {
      if (++steps > max_frames) {
        return Damaged("free-chain-length", "free chain of more than " + At(max_frames) + " frames");
      }
      if (!visited_.Insert(at)) return Damaged("free-chain-loop", "free chain comes back to " + At(at));
      if (platform::Status s = FrameAt(at, "free-frame", &frame); !s.ok()) return s;
      if (frame.FrameType == kFrameTypeFree && frame.FrameLength >= total_len_) {
        free->at = at;
        return platform::Status::Ok();
      }
      const std::uint64_t end = std::uint64_t{at} + kSquishFrameHeaderSize + frame.FrameLength;
      if (end > free_end_) {
        free_end_ = end;
        free_end_at_ = at;
      }
      free->prev = at;
    }
    return platform::Status::Ok();
  }

  // The free frame to be taken must be room that nothing else uses: its
  // whole extent, header and FrameLength, lies inside EndOfData and holds
  // no part of the last message, of a free frame met on the way, or of any
  // message the index lists.
  platform::Status CheckFreeFrame(const FreeFrame& free) {
    const std::uint32_t f = free.at;
    const std::uint64_t end = std::uint64_t{f} + kSquishFrameHeaderSize + free.header.FrameLength;
    const std::string extent = "free frame at " + At(f) + " to " + At(end);
    if (end > base_.EndOfData) return Damaged("free-extent", extent + " passes EndOfData " + At(base_.EndOfData));
    if (base_.LastFrame != 0 && base_.LastFrame < end && ClaimedEnd(base_.LastFrame, last_) > f) {
      return Damaged("free-overlaps-last", extent + " meets the last message frame at " + At(base_.LastFrame));
    }
    const std::uint32_t next = free.header.NextFrame;
    if (next != 0) {
      if (visited_.Contains(next)) return Damaged("free-next", extent + " leads back to " + At(next));
      SquishFrameHeader frame;
      if (platform::Status s = FrameAt(next, "free-next", &frame); !s.ok()) return s;
      // Its PrevFrame is rewritten: a message frame there would lose its
      // link to the message before it.
      if (frame.FrameType != kFrameTypeFree) {
        return Damaged("free-next", extent + " leads to the frame at " + At(next) + " of FrameType " +
                                        At(frame.FrameType));
      }
    }
    // The headers of the free frames around it stay where they are: two of
    // them get new links, and the others keep the chain together.
    std::vector<std::uint32_t> neighbours = visited_.InOrder();
    if (next != 0) neighbours.push_back(next);
    for (const std::uint32_t o : neighbours) {
      if (o != f && o < end && o + std::uint64_t{kSquishFrameHeaderSize} > f) {
        return Damaged("free-overlaps-free", extent + " meets the free frame header at " + At(o));
      }
    }
    return CheckNoMessageIn(f, end, extent);
  }

  // One pass over the index: no message frame may start inside [f, end),
  // and the message frame that starts closest below f must end by f. As
  // message frames do not overlap each other, no message then reaches into
  // the free frame.
  platform::Status CheckNoMessageIn(std::uint32_t f, std::uint64_t end, const std::string& extent) {
    std::uint32_t below = 0;
    std::vector<std::uint8_t> records;
    for (std::uint64_t k = 0; k < base_.MessageCount; k += kIndexChunk) {
      const std::uint64_t n = std::min<std::uint64_t>(kIndexChunk, base_.MessageCount - k);
      records.resize(static_cast<std::size_t>(n * kSquishIndexRecordSize));
      if (platform::Status s = ReadAt(files_.index, k * kSquishIndexRecordSize, records); !s.ok()) return s;
      for (std::size_t i = 0; i < records.size(); i += kSquishIndexRecordSize) {
        const std::uint32_t o = common::DecodeFixed32(records.data() + i);
        if (o >= f && o < end) {
          return Damaged("free-overlaps-message", extent + " holds the message frame at " + At(o));
        }
        if (o < f && o > below) below = o;
      }
    }
    if (below < kSquishBaseHeaderSize) return platform::Status::Ok();
    SquishFrameHeader frame;
    if (platform::Status s = FrameAt(below, "free-overlaps-message", &frame); !s.ok()) return s;
    if (ClaimedEnd(below, frame) > f) {
      return Damaged("free-overlaps-message",
                     extent + " lies inside the message frame at " + At(below) + " to " + At(ClaimedEnd(below, frame)));
    }
    return platform::Status::Ok();
  }

  // Takes the free frame out of the free chain along the way the walk
  // came, so that a PrevFrame field that says otherwise is mended rather
  // than followed. The successor's back link goes first: should the
  // process die between the two writes, a forward walk still meets a
  // chain that it can take any frame from.
  void Unlink(const FreeFrame& free, SquishPlan* p) {
    const std::uint32_t prev = free.prev;
    const std::uint32_t next = free.header.NextFrame;
    if (next != 0) p->unlink.push_back({next + std::uint64_t{kPrevFrameField}, prev});
    if (prev != 0) p->unlink.push_back({prev + std::uint64_t{kNextFrameField}, next});
    if (prev == 0) p->base.FirstFreeFrame = next;
    if (next == 0) p->base.LastFreeFrame = prev;
    if (p->base.FirstFreeFrame != base_.FirstFreeFrame || p->base.LastFreeFrame != base_.LastFreeFrame) {
      p->free_ends = base_;
      p->free_ends->FirstFreeFrame = p->base.FirstFreeFrame;
      p->free_ends->LastFreeFrame = p->base.LastFreeFrame;
    }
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
  std::uint32_t prev_at_ = 0;  // the message frame before LastFrame, 0 when none
  SquishFrameHeader prev_;
  // The end of the free frame, passed on the walk, that reaches furthest.
  std::uint64_t free_end_ = 0;
  std::uint32_t free_end_at_ = 0;
  OffsetSet visited_;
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
