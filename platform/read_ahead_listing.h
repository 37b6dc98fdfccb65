// The part of a listing by a DOS pattern that every host shares: which
// names the pattern takes up, and the read-ahead to the first listed
// entry that lets the opening of a listing tell "nothing matches" from
// "something does". A host supplies the entries and describes them its
// own way (the attribute mask is its part).
#ifndef TALLY_PLATFORM_READ_AHEAD_LISTING_H_
#define TALLY_PLATFORM_READ_AHEAD_LISTING_H_

#include <string>
#include <string_view>

#include "platform/env.h"

namespace platform {

class ReadAheadListing : public Listing {
 public:
  // Reads ahead to the first entry: kOk, NoMatchStatus() when there is
  // none, or the failure to read.
  Status Start();
  Status Next(DirEntry* entry) override;

 protected:
  // `pattern` is the last component of what is listed: a DOS pattern, or
  // a name that the host matches itself.
  explicit ReadAheadListing(std::string pattern);

  // True when the listing takes up a directory entry called `name`: never
  // "." or "..", else one that the pattern matches (any name, when the
  // pattern has no wildcards and the host has matched it).
  bool Lists(std::string_view name) const;

  // The next listed entry, kEnd after the last one, or the failure.
  virtual Status Read(DirEntry* entry) = 0;
  // The status of a listing that lists nothing: kNoMatch, naming what was
  // listed.
  virtual Status NoMatchStatus() const = 0;

  const std::string pattern_;

 private:
  const bool wildcards_;
  DirEntry first_;
  bool have_first_ = false;
};

}  // namespace platform

#endif  // TALLY_PLATFORM_READ_AHEAD_LISTING_H_
