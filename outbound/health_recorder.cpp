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

// True when `path` is a file directly in directory `dir` (as written, with
// its separator).
bool DirectlyIn(std::string_view path, std::string_view dir) {
  if (!path.starts_with(dir)) return false;
  for (const char c : path.substr(dir.size())) {
    if (c == '\\' || c == '/' || c == ':') return false;
  }
  return true;
}

}  // namespace

void HealthRecorder::NamedFile(std::string_view path, std::string_view found_name, bool counted) {
  if (last_ == nullptr || !DirectlyIn(path, last_dir_)) {
    const std::string_view dir = common::DirOf(path);
    last_ = &health_.named_dirs[DirKey(dir)];  // map entries stay where they are
    last_dir_.assign(dir);
    if (last_->dir.empty()) last_->dir = dir;
  }
  last_->counted = last_->counted || counted;
  if (IsArcMailName(found_name)) common::UpStr(last_->names.emplace_back(found_name));
  // Only a mailer that ignores letter case finds a file named in another
  // case; one that reads drive letters does so anyway.
  const auto last = [](std::string_view p) { return p.substr(p.find_last_of("\\/:") + 1); };
  const std::string_view written = last(path);
  const std::string_view stored = last(found_name);
  if (written != stored && common::EqualsIgnoreCase(written, stored) && !(path.size() >= 2 && path[1] == ':')) {
    health_.case_only_names.emplace_back(path);
  }
}

void HealthRecorder::MissingOutbound(std::string_view dir) {
  std::vector<std::string>& missing = health_.missing_outbounds;
  if (std::find(missing.begin(), missing.end(), dir) == missing.end()) missing.emplace_back(dir);
}

}  // namespace outbound
