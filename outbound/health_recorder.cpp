#include "outbound/health_recorder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <utility>

#include "common/dos_path.h"
#include "common/endian.h"
#include "common/text.h"
#include "outbound/bso_scan.h"
#include "outbound/names.h"

namespace outbound {

void HealthRecorder::MissingAttachment(std::string_view word, std::string host_path, std::string_view named_in,
                                       const fido::FidoAddress& link) {
  health_.missing_attachments.push_back({std::string(word), std::move(host_path), std::string(named_in), link});
}

void HealthRecorder::UnreadableMessage(std::string_view file, std::string reason) {
  health_.unreadable_messages.push_back({std::string(file), std::move(reason)});
}

void HealthRecorder::PassedOverPoll() { ++health_.passed_over_poll; }

void HealthRecorder::PassedOverSent() { ++health_.passed_over_sent; }

namespace {

// The length of the directory of `path` (with its separator): up to the
// last "\\", "/" or ":".
// (Eight bytes at a time, the last separator among them found by bit
// arithmetic: this runs for every file that a flow file names, and a
// file's name is mostly longer than eight bytes.)
constexpr std::array<bool, 256> kSeparator = [] {
  std::array<bool, 256> table{};
  table['\\'] = table['/'] = table[':'] = true;
  return table;
}();

// The high bit of each byte of `word` that is a separator, and no other.
std::uint64_t SeparatorBytes(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
  // Exact per byte: no sum carries into the next byte.
  const auto zero_bytes = [](std::uint64_t x) { return ~(((x & kLow7) + kLow7) | x | kLow7); };
  return zero_bytes(word ^ (kOnes * '\\')) | zero_bytes(word ^ (kOnes * '/')) | zero_bytes(word ^ (kOnes * ':'));
}

std::size_t DirLength(std::string_view path) {
  std::size_t i = path.size();
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(path.data());
  while (i >= 8) {
    const std::uint8_t* at = bytes + i - 8;
    const std::uint64_t found =
        SeparatorBytes(common::DecodeFixed32(at) | std::uint64_t{common::DecodeFixed32(at + 4)} << 32);
    // The first byte of the word is its lowest: the last separator is the
    // highest bit found.
    if (found != 0) return i - 8 + static_cast<std::size_t>(63 - std::countl_zero(found)) / 8 + 1;
    i -= 8;
  }
  while (i > 0 && !kSeparator[bytes[i - 1]]) --i;
  return i;
}

// The last component of `path`.
std::string_view LastComponent(std::string_view path) {
  const std::size_t length = DirLength(path);
  return {path.data() + length, path.size() - length};
}

}  // namespace

results::NamedDir& HealthRecorder::DirOfNamed(std::string_view path, std::string_view* name) {
  const std::size_t length = DirLength(path);
  const std::string_view dir(path.data(), length);
  *name = std::string_view(path.data() + length, path.size() - length);
  for (const RecentDir& recent : recent_) {
    if (recent.entry != nullptr && recent.dir == dir) return *recent.entry;
  }
  results::NamedDir& entry = health_.named_dirs[DirKey(dir)];  // map entries stay where they are
  if (entry.dir.empty()) entry.dir = dir;
  RecentDir& slot = recent_[next_recent_];
  next_recent_ = (next_recent_ + 1) % kRecentDirs;
  slot.dir.assign(dir);
  slot.entry = &entry;
  return entry;
}

void HealthRecorder::Note(std::string_view path, std::string_view found_name, std::string_view stored, bool counted,
                          const std::uint64_t* size) {
  std::string_view written;
  results::NamedDir& dir = DirOfNamed(path, &written);
  dir.counted = dir.counted || counted;
  if (IsArcMailName(found_name)) {
    if (size != nullptr) {
      dir.sized.emplace_back(found_name, *size);
    } else {
      common::UpStr(dir.names.emplace_back(found_name));
    }
  }
  // Only a mailer that ignores letter case finds a file named in another
  // case; one that reads drive letters does so anyway.
  if (written != stored && common::EqualsIgnoreCase(written, stored) && !(path.size() >= 2 && path[1] == ':')) {
    health_.case_only_names.emplace_back(path);
  }
}

void HealthRecorder::NamedFile(std::string_view path, std::string_view found_name, bool counted) {
  Note(path, found_name, LastComponent(found_name), counted, nullptr);
}

void HealthRecorder::NamedFile(std::string_view path, const platform::DirEntry& found, bool counted) {
  // A listed name has no directory.
  Note(path, found.name, found.name, counted, &found.size);
}

void HealthRecorder::MissingOutbound(std::string_view dir) {
  std::vector<std::string>& missing = health_.missing_outbounds;
  if (std::find(missing.begin(), missing.end(), dir) == missing.end()) missing.emplace_back(dir);
}

}  // namespace outbound
