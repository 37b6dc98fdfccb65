// Posting into a Squish base, with the properties a posting promises:
//  - a failed posting (a damaged base, or any call failing at the Nth
//    call) leaves both files, and whether they exist, byte for byte as
//    they were, and never leaves a temporary file behind;
//  - a successful posting changes only the base header, the new frame,
//    the chain fields next to it and one index record; the frame holds
//    exactly the message; the frame taken is the first free frame with
//    room, or the space at EndOfData; it overlaps nothing that is still in
//    use, and the free chain loses that frame and nothing else;
//  - a base that fits the format still fits it afterwards.
//
// The input starts with a few option bytes (what kind of base, which calls
// fail, the size of the message); the rest either is the base as raw bytes
// (data file, then "SQISPLIT", then index file) or describes a base that
// fits the format, built here, and then up to a few fields damaged.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/endian.h"
#include "fuzz/check.h"
#include "fuzz/fuzz_dir.h"
#include "msgbase/posting_header.h"
#include "msgbase/squish_message.h"
#include "msgbase/squish_writer.h"
#include "platform/test_env.h"
#include "msgbase/message_body.h"

namespace {

using fuzz::Check;
using fuzz::Fail;

constexpr std::uint32_t kFrameId = 0xAFAE4453u;
constexpr std::uint32_t kHdr = 256, kFrameHdr = 28;

// Reads option bytes off the front of the input; 0 once it is used up.
class Input {
 public:
  explicit Input(std::string_view bytes) : rest_(bytes) {}
  std::uint8_t Byte() {
    if (rest_.empty()) return 0;
    const auto b = static_cast<std::uint8_t>(rest_.front());
    rest_.remove_prefix(1);
    return b;
  }
  std::uint32_t Word() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t{Byte()} << (8 * i);
    return v;
  }
  std::string_view rest() const { return rest_; }

 private:
  std::string_view rest_;
};

std::uint32_t Get32(const std::string& b, std::uint64_t at) {
  if (at + 4 > b.size()) return 0;
  return common::DecodeFixed32(reinterpret_cast<const std::uint8_t*>(b.data()) + at);
}
std::uint16_t Get16(const std::string& b, std::uint64_t at) {
  if (at + 2 > b.size()) return 0;
  return common::DecodeFixed16(reinterpret_cast<const std::uint8_t*>(b.data()) + at);
}
void Put32(std::string& b, std::uint64_t at, std::uint32_t v) {
  if (at + 4 > b.size()) return;
  common::EncodeFixed32(reinterpret_cast<std::uint8_t*>(b.data()) + at, v);
}
void Put16(std::string& b, std::uint64_t at, std::uint16_t v) {
  if (at + 2 > b.size()) return;
  common::EncodeFixed16(reinterpret_cast<std::uint8_t*>(b.data()) + at, v);
}

// Header field positions.
constexpr std::uint32_t kCount = 4, kHighest = 8, kNextUid = 20, kFirst = 104, kLast = 108, kFirstFree = 112,
                        kLastFree = 116, kEnd = 120;
// Frame header field positions (64-bit, so that offset + field never wraps).
constexpr std::uint64_t kNext = 4, kPrev = 8, kRoom = 12, kMsgLen = 16, kCtlLen = 20, kType = 24;

// The frame header at `at` lies inside the file after the base header and
// carries the FrameId.
bool IsFrame(const std::string& d, std::uint64_t at) {
  return at >= kHdr && at + kFrameHdr <= d.size() && Get32(d, at) == kFrameId;
}
std::uint64_t ClaimedEnd(const std::string& d, std::uint32_t at) {
  return std::uint64_t{at} + kFrameHdr + std::max(Get32(d, at + kRoom), Get32(d, at + kMsgLen));
}

// "" when the base fits the format: sane header, both chains doubly linked
// through frames of their type from their first to their last frame, the
// message chain as long as MessageCount and in the order of the index,
// and no two frames (header and room) overlapping or passing EndOfData.
std::string Invalid(const std::string& d, const std::string& idx) {
  if (d.size() < kHdr) return "size";
  const std::uint32_t end = Get32(d, kEnd), count = Get32(d, kCount);
  if (Get16(d, 0) != kHdr || Get16(d, 130) != kFrameHdr) return "header sizes";
  if (end < kHdr || end > d.size()) return "EndOfData";
  if (Get32(d, kNextUid) >= 0xFFFFFFFEu || Get32(d, kNextUid) == 0) return "NextUid";
  // The message base library opens a base only with HighestMessage equal
  // to MessageCount, below a million, and no more messages than uids.
  if (Get32(d, kHighest) != count || count >= 1000000u) return "HighestMessage";
  if (count > std::uint64_t{Get32(d, kNextUid)} + 1) return "NextUid";
  if (idx.size() < 12ull * count) return "index size";
  std::vector<std::pair<std::uint64_t, std::uint64_t>> extents;
  const std::uint64_t bound = d.size() / kFrameHdr + 1;
  for (const bool free : {false, true}) {
    const std::uint32_t first = Get32(d, free ? kFirstFree : kFirst), last = Get32(d, free ? kLastFree : kLast);
    if ((first == 0) != (last == 0)) return "chain ends";
    std::uint32_t prev = 0;
    std::uint64_t n = 0;
    for (std::uint32_t at = first; at != 0; at = Get32(d, at + kNext)) {
      if (++n > bound || !IsFrame(d, at)) return "chain frame";
      if (Get16(d, at + kType) != (free ? 1 : 0) || Get32(d, at + kPrev) != prev) return "chain link";
      const std::uint64_t room_end = std::uint64_t{at} + kFrameHdr + Get32(d, at + kRoom);
      if (room_end > end || (!free && Get32(d, at + kMsgLen) > Get32(d, at + kRoom))) return "frame extent";
      extents.emplace_back(at, room_end);
      if (!free) {
        if (n > count || Get32(idx, 12 * (n - 1)) != at) return "index order";
        if (Get32(idx, 12 * (n - 1) + 4) >= Get32(d, kNextUid)) return "index uid";
      }
      prev = at;
    }
    if (prev != last) return "chain last";
    if (!free && n != count) return "message count";
  }
  std::sort(extents.begin(), extents.end());
  for (std::size_t i = 1; i < extents.size(); ++i) {
    if (extents[i].first < extents[i - 1].second) return "overlap";
  }
  return "";
}

// A base that fits the format, described by the input: frames laid out
// one after another (with gaps), message frames of any size, free frames
// around the message's size, both chains in any order.
void BuildBase(Input& in, std::uint32_t total, std::string* data, std::string* index) {
  std::string& d = *data;
  d.assign(kHdr, '\0');
  const int frames = in.Byte() % 9;
  std::vector<std::uint32_t> messages, free;
  for (int i = 0; i < frames; ++i) {
    const std::uint8_t t = in.Byte(), r = in.Byte();
    const bool is_free = (t & 1) != 0;
    std::uint32_t room;
    if (is_free) {
      room = static_cast<std::uint32_t>(std::max<int>(0, static_cast<int>(total) + static_cast<std::int8_t>(r)));
    } else {
      room = 238u + r * 3u;
    }
    const auto at = static_cast<std::uint32_t>(d.size());
    d.append(kFrameHdr + room, static_cast<char>('a' + i));
    Put32(d, at, kFrameId);
    Put32(d, at + kRoom, room);
    Put32(d, at + kMsgLen, is_free ? 0 : room - ((t >> 1) & 7));
    Put32(d, at + kCtlLen, is_free ? 0 : 20);
    Put16(d, at + kType, is_free ? 1 : 0);
    Put16(d, at + 26, is_free ? 7 : 0);
    (is_free ? free : messages).push_back(at);
    d.append(std::size_t{(t >> 4) & 3u} * 13u, 'g');
  }
  // Each chain in an order of its own: rotated, and reversed or not.
  const auto order = [&](std::vector<std::uint32_t>& chain) {
    const std::uint8_t o = in.Byte();
    if (chain.empty()) return;
    std::rotate(chain.begin(), chain.begin() + (o >> 1) % chain.size(), chain.end());
    if (o & 1) std::reverse(chain.begin(), chain.end());
  };
  order(messages);
  order(free);
  const auto link = [&](const std::vector<std::uint32_t>& chain, std::uint32_t first_field) {
    for (std::size_t k = 0; k < chain.size(); ++k) {
      Put32(d, chain[k] + kNext, k + 1 < chain.size() ? chain[k + 1] : 0);
      Put32(d, chain[k] + kPrev, k > 0 ? chain[k - 1] : 0);
    }
    Put32(d, first_field, chain.empty() ? 0 : chain.front());
    Put32(d, first_field + 4, chain.empty() ? 0 : chain.back());
  };
  link(messages, kFirst);
  link(free, kFirstFree);
  const auto count = static_cast<std::uint32_t>(messages.size());
  const std::uint8_t h = in.Byte();
  Put16(d, 0, kHdr);
  Put32(d, kCount, count);
  Put32(d, kHighest, count);
  Put32(d, 12, 3);
  Put32(d, 16, 2);
  Put32(d, kNextUid, count + 1 + (h & 0x0F) * (h & 0x10 ? 0x1000000u : 1u));
  Put32(d, kEnd, static_cast<std::uint32_t>(d.size()));
  Put32(d, 124, 500);
  Put16(d, 128, 30);
  Put16(d, 130, kFrameHdr);
  // Bytes past EndOfData and blank index records belong to no message.
  d.append(std::size_t{(h >> 5) & 3u} * 7u, 't');
  index->clear();
  for (std::uint32_t k = 0; k < count; ++k) {
    index->append(12, '\0');
    Put32(*index, 12 * k, messages[k]);
    Put32(*index, 12 * k + 4, k + 1);
    Put32(*index, 12 * k + 8, 0x682C);
  }
  for (int k = 0; k < (h >> 7); ++k) index->append("\0\0\0\0\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 12);
  if (!Invalid(d, *index).empty()) Fail();  // the builder must make bases that fit
}

// Overwrites a few fields of the base: of the header, of a frame or of an
// index record, with values that damage it in the ways that matter (0,
// FFFFFFFF hex, another frame's offset, EndOfData, near misses of them).
void Damage(Input& in, std::string* data, std::string* index) {
  std::string& d = *data;
  std::vector<std::uint32_t> frames;
  for (std::uint64_t at = kHdr; at + kFrameHdr <= d.size(); ++at) {
    if (Get32(d, at) == kFrameId) frames.push_back(static_cast<std::uint32_t>(at));
  }
  static constexpr std::uint32_t kHeaderFields[] = {0, kCount, kNextUid, kFirst, kLast,
                                                    kFirstFree, kLastFree, kEnd, 130};
  static constexpr std::uint64_t kFrameFields[] = {0, kNext, kPrev, kRoom, kMsgLen, kCtlLen, kType};
  const int pokes = in.Byte() % 4;
  for (int i = 0; i < pokes; ++i) {
    const std::uint8_t where = in.Byte(), field = in.Byte(), how = in.Byte();
    std::string* file = &d;
    std::uint64_t at;
    bool narrow = false;
    if (where % 3 == 0 || frames.empty()) {
      at = kHeaderFields[field % 9];
      narrow = at == 0 || at == 130;
    } else if (where % 3 == 1) {
      at = frames[(where / 3) % frames.size()] + kFrameFields[field % 7];
      narrow = field % 7 == 6;
    } else {
      file = index;
      at = 12ull * ((where / 3) % 8) + 4 * (field % 3);
    }
    const std::uint32_t old = narrow ? Get16(*file, at) : Get32(*file, at);
    const auto delta = static_cast<std::int8_t>(in.Byte());
    const std::uint32_t other = frames.empty() ? kHdr : frames[(how >> 3) % frames.size()];
    std::uint32_t value = 0;
    switch (how % 8) {
      case 0: value = 0; break;
      case 1: value = 0xFFFFFFFFu; break;
      case 2: value = other; break;
      case 3: value = other + static_cast<std::uint32_t>(delta); break;
      case 4: value = Get32(d, kEnd); break;
      case 5: value = Get32(d, kEnd) + static_cast<std::uint32_t>(delta); break;
      case 6: value = old + static_cast<std::uint32_t>(delta); break;
      default: value = in.Word(); break;
    }
    if (narrow) {
      Put16(*file, at, static_cast<std::uint16_t>(value));
    } else {
      Put32(*file, at, value);
    }
  }
}

// The names in `dir`.
std::set<std::string> Names(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// The frame header and message that the posting must write at `at`, with
// the FrameLength `room` and PrevFrame `prev`; `reserved` is the frame's
// old FrameReserved.
void CheckFrame(const std::string& d, std::uint32_t at, std::uint32_t room, std::uint32_t prev,
                std::uint16_t reserved, const msgbase::SquishMessage& m) {
  const auto len = static_cast<std::uint32_t>(m.bytes.size());
  Check(Get32(d, at) == kFrameId && Get32(d, at + kNext) == 0 && Get32(d, at + kPrev) == prev);
  Check(Get32(d, at + kRoom) == room && Get32(d, at + kMsgLen) == len && Get32(d, at + kCtlLen) == m.ControlLength);
  Check(Get16(d, at + kType) == 0 && Get16(d, at + 26) == reserved);
  Check(std::uint64_t{at} + kFrameHdr + len <= d.size());
  Check(d.compare(at + kFrameHdr, len, reinterpret_cast<const char*>(m.bytes.data()), len) == 0);
}

void CheckNewBase(const std::string& d, const std::string& idx, const msgbase::SquishMessage& m) {
  const auto len = static_cast<std::uint32_t>(m.bytes.size());
  Check(d.size() == kHdr + kFrameHdr + len && Invalid(d, idx).empty());
  Check(Get32(d, kCount) == 1 && Get32(d, kHighest) == 1 && Get32(d, kNextUid) == 2);
  Check(Get32(d, kFirst) == kHdr && Get32(d, kFirstFree) == 0);
  CheckFrame(d, kHdr, len, 0, 0, m);
  Check(idx.size() == 12 && Get32(idx, 0) == kHdr && Get32(idx, 4) == 1 && Get32(idx, 8) == m.NameHash);
}

// The checks on an existing base `od`/`oi` after a successful posting.
void CheckPosted(const std::string& od, const std::string& oi, const std::string& d, const std::string& idx,
                 const msgbase::SquishMessage& m) {
  const auto len = static_cast<std::uint32_t>(m.bytes.size());
  // Where the message must go: the first free frame with room, walking
  // the old free chain, or else EndOfData.
  std::vector<std::uint32_t> walked;
  std::uint32_t taken = 0, next_free = 0;
  for (std::uint32_t at = Get32(od, kFirstFree); at != 0; at = Get32(od, at + kNext)) {
    Check(IsFrame(od, at) && std::find(walked.begin(), walked.end(), at) == walked.end());
    if (Get16(od, at + kType) == 1 && Get32(od, at + kRoom) >= len) {
      taken = at;
      next_free = Get32(od, at + kNext);
      break;
    }
    walked.push_back(at);
  }
  const std::uint32_t prev_free = walked.empty() || taken == 0 ? 0 : walked.back();
  const std::uint32_t old_end = Get32(od, kEnd), old_last = Get32(od, kLast), old_count = Get32(od, kCount);
  const std::uint32_t at = taken != 0 ? taken : old_end;
  const std::uint32_t room = taken != 0 ? Get32(od, taken + kRoom) : len;
  const std::uint64_t frame_end = std::uint64_t{at} + kFrameHdr + room;

  // The base header.
  Check(Get32(d, kCount) == old_count + 1 && Get32(d, kHighest) == Get32(od, kHighest) + 1);
  Check(Get32(od, kNextUid) != 0xFFFFFFFFu && Get32(d, kNextUid) == Get32(od, kNextUid) + 1);
  Check(Get32(d, kLast) == at && Get32(d, kFirst) == (old_last == 0 ? at : Get32(od, kFirst)));
  Check(Get32(d, kEnd) == (taken != 0 ? old_end : frame_end));
  Check(Get32(d, kFirstFree) == (taken != 0 && prev_free == 0 ? next_free : Get32(od, kFirstFree)));
  Check(Get32(d, kLastFree) == (taken != 0 && next_free == 0 ? prev_free : Get32(od, kLastFree)));
  for (const std::uint32_t f : {12u, 16u, 124u}) Check(Get32(d, f) == Get32(od, f));
  for (const std::uint32_t f : {0u, 128u, 130u}) Check(Get16(d, f) == Get16(od, f));

  // The new frame: inside EndOfData when it was free room; clear of the
  // old last message, of the free frame headers it passed and of every
  // message frame that the index lists.
  CheckFrame(d, at, room, old_last, taken != 0 ? Get16(od, taken + 26) : 0, m);
  if (taken != 0) {
    Check(frame_end <= old_end);
    if (old_last != 0) Check(ClaimedEnd(od, old_last) <= at || old_last >= frame_end);
    for (const std::uint32_t f : walked) Check(f + kFrameHdr <= at || f >= frame_end);
    if (next_free != 0) Check(next_free + kFrameHdr <= at || next_free >= frame_end);
    for (std::uint32_t k = 0; k < old_count; ++k) {
      const std::uint32_t o = Get32(oi, 12ull * k);
      Check(o < at || o >= frame_end);
    }
  }

  // Nothing else changed but these fields, each to its value.
  std::vector<std::pair<std::uint64_t, std::uint32_t>> links;
  if (old_last != 0) links.emplace_back(old_last + kNext, at);
  if (taken != 0 && prev_free != 0) links.emplace_back(prev_free + kNext, next_free);
  if (taken != 0 && next_free != 0) links.emplace_back(next_free + kPrev, prev_free);
  // A chain that a killed posting left one short (the message before the
  // last one has NextFrame 0) is linked again, wherever in the file that
  // message lies (a reused free frame may lie before or after the last).
  const std::uint64_t before_last = old_last != 0 ? Get32(od, old_last + kPrev) : 0;
  const bool mend = before_last != 0 && before_last != old_last && IsFrame(od, before_last) &&
                    before_last + kFrameHdr <= old_end && Get16(od, before_last + kType) == 0 &&
                    Get32(od, before_last + kNext) == 0;
  if (mend) links.emplace_back(before_last + kNext, old_last);
  // (A field inside the new frame is the frame's, written last.)
  for (const auto& [field, value] : links) {
    if (field + 4 <= at || field >= at + std::uint64_t{kFrameHdr} + len) Check(Get32(d, field) == value);
  }
  Check(d.size() == std::max<std::uint64_t>(od.size(), taken != 0 ? 0 : frame_end));
  for (std::size_t i = kHdr; i < od.size(); ++i) {
    if (d[i] == od[i] || (i >= at && i < at + std::uint64_t{kFrameHdr} + len)) continue;
    Check(std::any_of(links.begin(), links.end(), [&](const auto& l) { return i >= l.first && i < l.first + 4; }));
  }

  // The damage stays where it was: every message frame that the index
  // lists keeps its chain fields, but for the old last message's NextFrame
  // and a forward chain mended up to it.
  for (std::uint32_t k = 0; k < old_count; ++k) {
    const std::uint32_t o = Get32(oi, 12ull * k);
    const bool appended_over = taken == 0 && o + std::uint64_t{kFrameHdr} > at && o < frame_end;
    if (!IsFrame(od, o) || Get16(od, o + kType) != 0 || appended_over) continue;
    Check(Get32(d, o + kPrev) == Get32(od, o + kPrev));
    if (o != old_last && (o != before_last || !mend)) Check(Get32(d, o + kNext) == Get32(od, o + kNext));
  }

  // The index: one record more, nothing else changed.
  const std::uint64_t record = 12ull * old_count;
  Check(idx.size() == std::max<std::uint64_t>(oi.size(), record + 12));
  Check(Get32(idx, record) == at && Get32(idx, record + 4) == Get32(od, kNextUid) &&
        Get32(idx, record + 8) == m.NameHash);
  for (std::size_t i = 0; i < oi.size(); ++i) Check(idx[i] == oi[i] || (i >= record && i < record + 12));

  // A base that fitted the format still does.
  if (Invalid(od, oi).empty()) Check(Invalid(d, idx).empty());
}

// The kinds of calls made to fail: every kind but Close (a failed close of
// the data file leaves the message posted, and is tried on its own), each
// kind alone, and the changes.
constexpr unsigned kFailOps[] = {
    platform::kOpAll & ~platform::kOpClose, platform::kOpOpen,  platform::kOpRead,   platform::kOpWrite,
    platform::kOpSeek,                      platform::kOpTruncate, platform::kOpRemove, platform::kOpClose,
    platform::kOpSize,                      platform::kOpRename, platform::kOpStat,
    platform::kOpWrite | platform::kOpTruncate | platform::kOpRename | platform::kOpRemove,
};

}  // namespace

// Option bytes: the kind of base; the kind of failing calls and which one
// (0: none); the number of report lines and their width.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string& dir = fuzz::ScratchDir();
  for (const auto& e : std::filesystem::directory_iterator(dir)) std::filesystem::remove_all(e.path());
  Input in(std::string_view(reinterpret_cast<const char*>(bytes), size));
  const std::uint8_t kind = in.Byte();
  const unsigned fail_ops = kFailOps[in.Byte() % std::size(kFailOps)];
  const int fail_at = in.Byte() % 64;
  const int line_count = in.Byte() % 24;
  const std::uint8_t width = in.Byte();

  platform::TestEnv env(dir);
  msgbase::MessageBody lines;
  for (int k = 1; k <= line_count + 3; ++k) {
    lines.lines.emplace_back((width + 7u * k) % 81, static_cast<char>('A' + k % 26));
  }
  fido::MsgHeader header;
  msgbase::PreparePostingHeader(1, msgbase::BaseKind::kSquish, {2, 5020, 1, 0}, &header);
  msgbase::MsgId msg_id;
  msg_id.InitMsgId("2:5020/1.0", env.Now());
  // The message the posting must write: built from a copy of the MSGID.
  msgbase::MsgId copy = msg_id;
  msgbase::SquishMessage message;
  msgbase::BuildSquishMessage(env, header, lines, copy, &message);

  // Kinds: 0-3 a base that fits, damaged or not; 4 the same without its
  // index; 5 raw bytes; 6 no base; 7 no base, an index and the temporary
  // files of a dead run.
  std::string data, index;
  bool has_data = true, has_index = true;
  switch (kind % 8) {
    case 5: {
      const std::string_view rest = in.rest();
      const std::size_t split = rest.find("SQISPLIT");
      data = rest.substr(0, split);
      if (split != std::string_view::npos) index = rest.substr(split + 8);
      break;
    }
    case 6:
    case 7:
      has_data = false;
      has_index = kind % 8 == 7;
      index = std::string(in.rest());
      if (has_index) {
        fuzz::WriteFile(dir + "/BASE.sqd.tmp", "left by a dead run");
        fuzz::WriteFile(dir + "/BASE.sqi.tmp", index);
      }
      break;
    default:
      BuildBase(in, static_cast<std::uint32_t>(message.bytes.size()), &data, &index);
      Damage(in, &data, &index);
      has_index = kind % 8 != 4;
      if (!has_index) index.clear();
      break;
  }
  if (has_data) fuzz::WriteFile(dir + "/base.sqd", data);
  if (has_index) fuzz::WriteFile(dir + "/base.sqi", index);
  const std::set<std::string> names_before = Names(dir);

  env.FailAt(fail_ops, fail_at);
  const bool ok = msgbase::PostToSquishBase(env, "BASE", header, lines, msg_id).ok();
  // Without a failed call, a base that fits the format, and a missing one,
  // take the message.
  if (!env.injected() && (!has_data || (has_index && Invalid(data, index).empty()))) Check(ok);
  // A new base gets the names as the posting spells them.
  const std::string name = has_data ? "/base" : "/BASE";
  const std::string new_data = fuzz::ReadFile(dir + name + ".sqd");
  const std::string new_index = fuzz::ReadFile(dir + name + ".sqi");
  const std::set<std::string> names_after = Names(dir);
  // A failed close of the data file comes last: after a posting that
  // stood, it leaves the message in the base.
  const bool posted_then_failed = !ok && env.injected() && fail_ops == platform::kOpClose &&
                                  env.Calls(platform::kOpClose) == fail_at &&
                                  (new_data != data || new_index != index || !has_data);
  if (ok || posted_then_failed) {
    if (has_data && data.empty()) {
      // A 0-byte data file holds no message: it becomes a new base under
      // the names it has.
      CheckNewBase(new_data, new_index, message);
      Check(names_after == names_before);
    } else if (has_data) {
      CheckPosted(data, index, new_data, new_index, message);
      Check(names_after == names_before);
    } else {
      CheckNewBase(new_data, new_index, message);
      Check(names_after == std::set<std::string>{"BASE.sqd", "BASE.sqi"});
    }
  } else if (!has_data) {
    // Nothing was made; an index without its data file, and the temporary
    // files of a dead run, may have gone.
    Check(std::includes(names_before.begin(), names_before.end(), names_after.begin(), names_after.end()));
  } else {
    Check(new_data == data && new_index == index && names_after == names_before);
  }
  return 0;
}
