#include "tests/support/squish_chain_model.h"

#include <algorithm>
#include <cstdint>
#include <set>

namespace testing_support {

namespace {

constexpr std::uint32_t kFrameId = 0xAFAE4453;
constexpr std::size_t kHeader = 256, kFrameHeader = 28, kRecord = 12;
constexpr std::size_t kMessageCount = 4, kHighest = 8, kNextUid = 20, kFirstFrame = 104, kLastFrame = 108,
                      kEndOfData = 120;

std::uint32_t Get(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return v;
}

void Put(std::string& bytes, std::size_t at, std::uint32_t v) {
  if (bytes.size() < at + 4) bytes.resize(at + 4);
  for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i) & 0xFF);
}

bool IsMessageFrame(const std::string& data, std::uint32_t at) {
  return at >= kHeader && at + kFrameHeader <= data.size() && Get(data, at) == kFrameId &&
         (Get(data, at + 24) & 0xFFFF) == 0;
}

std::uint64_t ClaimedEnd(const std::string& data, std::uint32_t at) {
  return std::uint64_t{at} + kFrameHeader + std::max(Get(data, at + 12), Get(data, at + 16));
}

}  // namespace

std::vector<std::string> WalkMessageChain(const std::string& data) {
  std::vector<std::string> messages;
  if (data.size() < kHeader) return messages;
  std::set<std::uint32_t> met;
  for (std::uint32_t at = Get(data, kFirstFrame); at != 0 && IsMessageFrame(data, at) && met.insert(at).second;
       at = Get(data, at + 4)) {
    const std::uint32_t length = Get(data, at + 16);
    if (at + std::uint64_t{kFrameHeader} + length > data.size()) break;
    messages.push_back(data.substr(at + kFrameHeader, length));
  }
  return messages;
}

void AppendAsChainWriter(std::string& data, std::string& index, const std::string& message) {
  const std::uint32_t count = Get(data, kMessageCount), uid = Get(data, kNextUid);
  const std::uint32_t last = Get(data, kLastFrame), at = Get(data, kEndOfData);
  const auto length = static_cast<std::uint32_t>(message.size());
  std::string frame(kFrameHeader, '\0');
  Put(frame, 0, kFrameId);
  Put(frame, 8, last);
  Put(frame, 12, length);
  Put(frame, 16, length);
  frame += message;
  if (data.size() < at + frame.size()) data.resize(at + frame.size());
  data.replace(at, frame.size(), frame);
  Put(data, last == 0 ? kFirstFrame : last + 4, at);
  Put(data, kLastFrame, at);
  Put(data, kEndOfData, at + static_cast<std::uint32_t>(frame.size()));
  Put(data, kMessageCount, count + 1);
  Put(data, kHighest, Get(data, kHighest) + 1);
  Put(data, kNextUid, uid + 1);
  if (index.size() < kRecord * (count + 1)) index.resize(kRecord * (count + 1));
  Put(index, kRecord * count, at);
  Put(index, kRecord * count + 4, uid);
  Put(index, kRecord * count + 8, 0);
}

std::string ChainDisagreement(const std::string& data, const std::string& index) {
  if (data.size() < kHeader) return "data file shorter than its header";
  const std::uint32_t count = Get(data, kMessageCount), end = Get(data, kEndOfData);
  if (end > data.size()) return "EndOfData past the end of the file";
  if (index.size() < kRecord * count) return "index shorter than MessageCount";
  std::uint32_t prev = 0, k = 0;
  for (std::uint32_t at = Get(data, kFirstFrame); at != 0; prev = at, at = Get(data, at + 4), ++k) {
    const std::string frame = "chain frame " + std::to_string(k + 1) + " at " + std::to_string(at);
    if (k >= count) return frame + " past MessageCount " + std::to_string(count);
    if (Get(index, kRecord * k) != at) return frame + ": the index names " + std::to_string(Get(index, kRecord * k));
    if (!IsMessageFrame(data, at)) return frame + " is no message frame";
    if (Get(data, at + 8) != prev) return frame + " has PrevFrame " + std::to_string(Get(data, at + 8));
    if (ClaimedEnd(data, at) > end) return frame + " ends past EndOfData";
  }
  if (k != count) return "chain of " + std::to_string(k) + " frames, MessageCount " + std::to_string(count);
  if (Get(data, kLastFrame) != prev) return "LastFrame is not the chain's last frame";
  return "";
}

bool LibraryOpens(const std::string& data) {
  if (data.size() < kHeader) return false;
  const std::uint32_t length = Get(data, 0) & 0xFFFF, count = Get(data, kMessageCount), high = Get(data, kHighest);
  const std::uint32_t uid_after = Get(data, kNextUid) + 1;  // wraps as the library's does
  const std::uint32_t end = Get(data, kEndOfData);
  return count <= high && count <= uid_after && high <= uid_after && count <= 1000000 && count == high &&
         length >= kHeader && length < 1024 && Get(data, kFirstFrame) <= end && Get(data, kLastFrame) <= end &&
         Get(data, 112) <= end && Get(data, 116) <= end && end != 0;
}

}  // namespace testing_support
