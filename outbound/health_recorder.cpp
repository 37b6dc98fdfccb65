#include "outbound/health_recorder.h"

#include <algorithm>
#include <utility>

#include "common/dos_path.h"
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

// The last component of `path`.
std::string_view LastComponent(std::string_view path) { return path.substr(common::DirOf(path).size()); }

}  // namespace

results::NamedDir& HealthRecorder::DirOfNamed(std::string_view path, std::string_view* name) {
  const std::string_view dir = common::DirOf(path);
  *name = path.substr(dir.size());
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
