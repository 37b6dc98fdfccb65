#include "outbound/named_file.h"

#include "common/fatal_error.h"
#include "outbound/out_files.h"

namespace outbound {

bool FindNamedFile(platform::Env& env, std::string_view path, platform::DirEntry* entry, std::string* host_path) {
  const platform::Status s = platform::FindFirstFile(env, path, entry);
  if (s.ok()) return true;
  if (NothingThere(s.code)) {
    *host_path = s.host_path;
    return false;
  }
  common::FatalError("Error checking " + std::string(path) + ".", common::PathDetail(path, s.message));
}

}  // namespace outbound
