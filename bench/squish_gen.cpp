/*
 * Generates a Squish message base for benchmarks: a data file holding a base header, message
 * frames and optional free frames, plus an index file with one 12-byte entry per message.
 * WriteSquishBase first writes a placeholder header. For each message it encodes the text with
 * EncodeMessage, writes the frame and its index entry, and may append a free frame behind it.
 * Message frames form one chain whose NextFrame skips over free frames. Free frames are
 * back-linked as they are written and forward-linked at the end by LinkForward, which seeks inside
 * the file and so runs only after every frame is written. The real header then overwrites the
 * placeholder.
 */
#include "bench/squish_gen.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "common/endian.h"

namespace bench {

namespace {

constexpr std::uint32_t kBaseHeaderSize = 256;
constexpr std::uint32_t kFrameHeaderSize = 28;
constexpr std::uint32_t kMessageHeaderSize = 238;
constexpr std::uint32_t kFrameId = 0xAFAE4453;
constexpr const char* kReceivers[4] = {"All", "All", "Sysop", "Bench Reader"};

constexpr std::uint16_t kFrameTypeFree = 1;
constexpr std::uint32_t kNextFrameField = 4;  // offset of NextFrame in a frame header

// Collects the values the final header needs; end_of_data starts at 256 because the first frame
// follows the header directly.
struct BaseHeader {
  std::uint32_t messages = 0, first_frame = 0, last_frame = 0, end_of_data = kBaseHeaderSize;
  std::uint32_t first_free = 0, last_free = 0;
};

void EncodeBaseHeader(const BaseHeader& h, std::vector<std::uint8_t>* out) {
  common::ByteWriter w(out);
  w.U16(kBaseHeaderSize);
  w.U16(0);
  w.U32(h.messages);       // MessageCount
  w.U32(h.messages);       // HighestMessage
  w.U32(0);                // SkipCount
  w.U32(0);                // HighWater
  // Uids run 1..messages, so the next free uid is one past the count.
  w.U32(h.messages + 1);   // NextUid
  w.FixedString("", 80);   // BaseName
  w.U32(h.first_frame);
  w.U32(h.last_frame);
  w.U32(h.first_free);     // FirstFreeFrame
  w.U32(h.last_free);      // LastFreeFrame
  w.U32(h.end_of_data);
  w.U32(0);                // MaxMessages
  w.U16(0);                // KeepDays
  w.U16(kFrameHeaderSize);
  // The fields above total 132 bytes, so 124 zero bytes bring the header to exactly
  // kBaseHeaderSize (256).
  w.Zeros(124);
}

// Message header, control information and text of message `uid`.
void EncodeMessage(std::uint32_t uid, std::mt19937& rng, const std::string& to, std::vector<std::uint8_t>* out,
                   std::uint32_t* control_length) {
  common::ByteWriter w(out);
  w.U32(0x0100);  // Local
  w.FixedString("Bench Author " + std::to_string(uid % 97), 36);
  w.FixedString(to, 36);
  w.FixedString("Benchmark message " + std::to_string(uid), 72);
  for (std::uint16_t v : {2, 5020, 1, 0, 2, 5020, 1, 0}) w.U16(v);  // MsgOrig, MsgDest
  w.U16(0x5821);  // DateWritten: 1 Jan 2024
  w.U16(0x6000);
  w.U16(0x5821);  // DateArrived
  w.U16(0x6000);
  w.U16(0);       // UtcOffset
  w.U32(0);       // MsgReplyTo
  w.Zeros(36);    // MsgReplies
  w.U32(uid);     // MsgUid
  // The header fields up to and including this 20-byte string total 238 bytes; control information
  // and text follow with no gap.
  w.FixedString("01 Jan 24  12:00:00", 20);
  char msgid[64];
  std::snprintf(msgid, sizeof msgid, "\x01MSGID: 2:5020/1 %08x", 0x5b000000u + uid);
  w.Bytes(msgid);
  w.Zeros(1);
  *control_length = static_cast<std::uint32_t>(std::strlen(msgid) + 1);
  // Each message gets 3 to 27 lines, every one 20 to 78 characters long, with every seventh
  // character a space and a CR at the end.
  const unsigned lines = 3 + static_cast<unsigned>(rng() % 25);
  for (unsigned i = 0; i < lines; ++i) {
    std::string line(20 + rng() % 59, 'x');
    for (std::size_t j = 0; j < line.size(); ++j) line[j] = j % 7 == 6 ? ' ' : static_cast<char>('a' + rng() % 26);
    w.Bytes(line);
    w.Bytes("\r");
  }
}

bool WriteAll(std::FILE* f, const std::vector<std::uint8_t>& bytes) {
  // Succeeds only if every byte was written.
  return std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
}

// Appends a free frame of `room` zero bytes at `*end`, linked back to
// `prev`; its NextFrame is set later, by LinkForward.
bool WriteFreeFrame(std::FILE* f, std::uint32_t prev, std::uint32_t room, std::uint32_t* end) {
  std::vector<std::uint8_t> bytes;
  common::ByteWriter w(&bytes);
  w.U32(kFrameId);
  w.U32(0);     // NextFrame
  w.U32(prev);  // PrevFrame
  w.U32(room);  // FrameLength
  w.U32(0);     // MessageLength
  w.U32(0);     // ControlLength
  w.U16(kFrameTypeFree);
  w.U16(0);
  w.Zeros(room);
  *end += kFrameHeaderSize + room;
  return WriteAll(f, bytes);
}

// Sets the NextFrame field of each frame in `chain` to the frame after it.
bool LinkForward(std::FILE* f, const std::vector<std::uint32_t>& chain) {
  // The last frame keeps the NextFrame of 0 it was written with; a chain of zero or one frame
  // writes nothing.
  for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
    std::uint8_t next[4];
    common::EncodeFixed32(next, chain[i + 1]);
    // Offsets are absolute, and the file position ends up mid-file, so nothing may be appended
    // after this call.
    if (std::fseek(f, static_cast<long>(chain[i] + kNextFrameField), SEEK_SET) != 0 ||
        std::fwrite(next, 1, 4, f) != 4) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::uint32_t SquishHash(std::string_view name) {
  std::uint32_t h = 0;
  for (char ch : name) {
    if (ch == '\0') break;
    std::uint8_t c = static_cast<std::uint8_t>(ch);
    if (c >= 'A' && c <= 'Z') c = static_cast<std::uint8_t>(c - 'A' + 'a');
    // Lowercases ASCII letters, then shifts by a nibble and adds; for "All" h goes 97, 1660,
    // 26668.
    h = (h << 4) + c;
    const std::uint32_t g = h & 0xF0000000u;
    // The top nibble is ORed down into bits 24–27 without being cleared; the final mask then drops
    // bit 31.
    if (g != 0) h |= g >> 24;
  }
  return h & 0x7FFFFFFFu;
}

bool WriteSquishBase(const std::string& base_path, int messages, unsigned seed, std::string* error,
                     int free_frames) {
  const std::string data_path = base_path + ".sqd", index_path = base_path + ".sqi";
  std::FILE* data = std::fopen(data_path.c_str(), "wb");
  std::FILE* index = std::fopen(index_path.c_str(), "wb");
  // If one open fails, all writing is skipped, but whichever file did open is still closed below.
  bool ok = data != nullptr && index != nullptr;
  std::mt19937 rng(seed);
  BaseHeader base;
  std::vector<std::uint8_t> bytes;
  if (ok) {
    EncodeBaseHeader(base, &bytes);  // rewritten at the end
    ok = WriteAll(data, bytes);
  }
  std::uint32_t prev = 0;
  std::vector<std::uint32_t> frees;  // offsets of the free frames, in chain order
  // Free frame rooms range from 64 to 575 bytes.
  const auto free_room = [&rng] { return 64 + static_cast<std::uint32_t>(rng() % 512); };
  const auto add_free = [&](std::uint32_t room) {
    frees.push_back(base.end_of_data);
    // Each free frame links back to the free frame written before it, or to 0 if it is the first.
    return WriteFreeFrame(data, frees.size() > 1 ? frees[frees.size() - 2] : 0, room, &base.end_of_data);
  };
  for (int k = 1; ok && k <= messages; ++k) {
    const std::uint32_t uid = static_cast<std::uint32_t>(k);
    const std::string to = kReceivers[rng() % 4];
    std::vector<std::uint8_t> message;
    std::uint32_t control_length = 0;
    EncodeMessage(uid, rng, to, &message, &control_length);
    const std::uint32_t total = static_cast<std::uint32_t>(message.size());
    const std::uint32_t at = base.end_of_data;
    // A free frame after this message lies between it and the next one.
    const std::uint32_t room = static_cast<int>(frees.size()) < free_frames ? free_room() : 0;
    // The next message starts past any free frame: at 256, total 400 and room 100 give
    // 256+28+400+28+100 = 812.
    const std::uint32_t next = at + kFrameHeaderSize + total + (room > 0 ? kFrameHeaderSize + room : 0);
    bytes.clear();
    common::ByteWriter w(&bytes);
    w.U32(kFrameId);
    w.U32(k == messages ? 0 : next);  // NextFrame
    w.U32(prev);                      // PrevFrame
    w.U32(total);                     // FrameLength
    w.U32(total);                     // MessageLength
    w.U32(control_length);
    w.U16(0);  // FrameType: message
    w.U16(0);
    ok = WriteAll(data, bytes) && WriteAll(data, message);
    bytes.clear();
    // Reuses the cleared buffer and writer for the 12-byte index entry: frame offset, uid, and the
    // hash of the receiver.
    w.U32(at);
    w.U32(uid);
    w.U32(SquishHash(to));
    ok = ok && WriteAll(index, bytes);
    if (base.first_frame == 0) base.first_frame = at;
    base.last_frame = at;
    // add_free then moves end_of_data past the free frame, matching `next` above.
    base.end_of_data = at + kFrameHeaderSize + total;
    base.messages = uid;
    prev = at;
    if (ok && room > 0) ok = add_free(room);
  }
  while (ok && static_cast<int>(frees.size()) < free_frames) ok = add_free(free_room());
  if (ok && !frees.empty()) {
    base.first_free = frees.front();
    base.last_free = frees.back();
    ok = LinkForward(data, frees);
  }
  if (ok) {
    bytes.clear();
    EncodeBaseHeader(base, &bytes);
    ok = std::fseek(data, 0, SEEK_SET) == 0 && WriteAll(data, bytes);
  }
  if (!ok) *error = "cannot write " + base_path + ".sqd/.sqi: " + std::strerror(errno);
  // Both files are closed even after a failure, and a failed close also counts as a failure.
  if (data != nullptr && std::fclose(data) != 0) ok = false;
  if (index != nullptr && std::fclose(index) != 0) ok = false;
  if (!ok && error->empty()) *error = "cannot close " + base_path + ".sqd/.sqi";
  return ok;
}

}  // namespace bench
