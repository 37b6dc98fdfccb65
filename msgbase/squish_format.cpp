#include "msgbase/squish_format.h"

#include "common/endian.h"
#include "common/text.h"

namespace msgbase {

std::vector<std::uint8_t> EncodeBaseHeader(const SquishBaseHeader& base) {
  std::vector<std::uint8_t> out;
  out.reserve(kSquishBaseHeaderSize);
  common::ByteWriter w(&out);
  w.U16(base.HeaderLength);
  w.Zeros(2);
  w.U32(base.MessageCount);
  w.U32(base.HighestMessage);
  w.U32(base.SkipCount);
  w.U32(base.HighWater);
  w.U32(base.NextUid);
  w.FixedString(base.BaseName, kBaseNameWidth);
  w.U32(base.FirstFrame);
  w.U32(base.LastFrame);
  w.U32(base.FirstFreeFrame);
  w.U32(base.LastFreeFrame);
  w.U32(base.EndOfData);
  w.U32(base.MaxMessages);
  w.U16(base.KeepDays);
  w.U16(base.FrameHeaderSize);
  w.Zeros(kSquishBaseHeaderSize - out.size());
  return out;
}

bool DecodeBaseHeader(std::span<const std::uint8_t> bytes, SquishBaseHeader* base) {
  if (bytes.size() < kSquishBaseHeaderSize) return false;
  common::ByteReader r(bytes);
  base->HeaderLength = r.U16();
  r.Skip(2);
  base->MessageCount = r.U32();
  base->HighestMessage = r.U32();
  base->SkipCount = r.U32();
  base->HighWater = r.U32();
  base->NextUid = r.U32();
  base->BaseName = r.FixedString(kBaseNameWidth);
  base->FirstFrame = r.U32();
  base->LastFrame = r.U32();
  base->FirstFreeFrame = r.U32();
  base->LastFreeFrame = r.U32();
  base->EndOfData = r.U32();
  base->MaxMessages = r.U32();
  base->KeepDays = r.U16();
  base->FrameHeaderSize = r.U16();
  return r.ok();
}

std::vector<std::uint8_t> EncodeFrameHeader(const SquishFrameHeader& frame) {
  std::vector<std::uint8_t> out;
  out.reserve(kSquishFrameHeaderSize);
  common::ByteWriter w(&out);
  w.U32(frame.FrameId);
  w.U32(frame.NextFrame);
  w.U32(frame.PrevFrame);
  w.U32(frame.FrameLength);
  w.U32(frame.MessageLength);
  w.U32(frame.ControlLength);
  w.U16(frame.FrameType);
  w.U16(frame.FrameReserved);
  return out;
}

bool DecodeFrameHeader(std::span<const std::uint8_t> bytes, SquishFrameHeader* frame) {
  if (bytes.size() < kSquishFrameHeaderSize) return false;
  common::ByteReader r(bytes);
  frame->FrameId = r.U32();
  frame->NextFrame = r.U32();
  frame->PrevFrame = r.U32();
  frame->FrameLength = r.U32();
  frame->MessageLength = r.U32();
  frame->ControlLength = r.U32();
  frame->FrameType = r.U16();
  frame->FrameReserved = r.U16();
  return r.ok();
}

std::vector<std::uint8_t> EncodeIndexRecord(const SquishIndexRecord& record) {
  std::vector<std::uint8_t> out;
  out.reserve(kSquishIndexRecordSize);
  common::ByteWriter w(&out);
  w.U32(record.FrameOffset);
  w.U32(record.IndexUid);
  w.U32(record.NameHash);
  return out;
}

std::uint32_t IndexHash(std::string_view name) {
  std::uint32_t h = 0;
  for (const char c : name) {
    if (c == '\0') break;
    h = (h << 4) + static_cast<std::uint8_t>(common::LowerAsciiChar(c));
    const std::uint32_t g = h & 0xF0000000u;
    if (g != 0) h |= g >> 24;
  }
  return h & 0x7FFFFFFFu;
}

}  // namespace msgbase
