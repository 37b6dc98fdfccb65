#include "platform/read_ahead_listing.h"

#include <utility>

#include "platform/wildcard.h"

namespace platform {

ReadAheadListing::ReadAheadListing(std::string pattern)
    : pattern_(std::move(pattern)), wildcards_(HasWildcards(pattern_)) {}

bool ReadAheadListing::Lists(std::string_view name) const {
  if (name == "." || name == "..") return false;
  return !wildcards_ || MatchesWildcard(pattern_, name);
}

Status ReadAheadListing::Start() {
  Status s = Read(&first_);
  if (s.code == Code::kEnd) return NoMatchStatus();
  have_first_ = s.ok();
  return s;
}

Status ReadAheadListing::Next(DirEntry* entry) {
  if (!have_first_) return Read(entry);
  have_first_ = false;
  *entry = std::move(first_);
  return Status::Ok();
}

}  // namespace platform
