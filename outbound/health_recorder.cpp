#include "outbound/health_recorder.h"

#include <algorithm>
#include <utility>

#include "outbound/orphan_bundles.h"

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

void HealthRecorder::NamedFile(std::string_view path, std::string_view found_name, bool counted) {
  NoteNamedFile(health_, path, found_name, counted);
}

void HealthRecorder::MissingOutbound(std::string_view dir) {
  std::vector<std::string>& missing = health_.missing_outbounds;
  if (std::find(missing.begin(), missing.end(), dir) == missing.end()) missing.emplace_back(dir);
}

}  // namespace outbound
