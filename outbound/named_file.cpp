#include "outbound/named_file.h"

#include "common/fatal_error.h"
#include "outbound/out_files.h"

namespace outbound {

namespace {

// The host path at the front of a failed lookup's message ("<host path>:
// <reason>"); empty when the message has none.
std::string LookupHostPath(const std::string& message) {
  const std::size_t colon = message.rfind(": ");
  return colon == std::string::npos ? std::string() : message.substr(0, colon);
}

}  // namespace

bool FindNamedFile(platform::Env& env, std::string_view path, platform::DirEntry* entry, std::string* host_path) {
  const platform::Status s = platform::FindFirstFile(env, path, entry);
  if (s.ok()) return true;
  if (NothingThere(s.code)) {
    *host_path = LookupHostPath(s.message);
    return false;
  }
  common::FatalError("Error checking " + std::string(path) + ".", common::PathDetail(path, s.message));
}

}  // namespace outbound
