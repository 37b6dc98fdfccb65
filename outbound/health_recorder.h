// The health sink of a run that shows what the scans pass over: it keeps
// everything in a results::Health.
#ifndef TALLY_OUTBOUND_HEALTH_RECORDER_H_
#define TALLY_OUTBOUND_HEALTH_RECORDER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fido/address.h"
#include "results/health.h"

namespace outbound {

class HealthRecorder final : public results::HealthSink {
 public:
  explicit HealthRecorder(results::Health& health) : health_(health) {}

  void MissingAttachment(std::string_view word, std::string host_path, std::string_view named_in,
                         const fido::FidoAddress& link) override;
  void UnreadableMessage(std::string_view file, std::string reason) override;
  void PassedOverPoll() override;
  void PassedOverSent() override;
  // Noted for the orphan search in health.named_dirs: the directory of
  // `path` (by DirKey), whether a file counted came from it, and the name
  // when it is a bundle's (only bundles can be orphans).
  void NamedFile(std::string_view path, std::string_view found_name, bool counted) override;
  // The same; a bundle goes with its size into the directory's `sized`
  // instead of `names`.
  void NamedFile(std::string_view path, const platform::DirEntry& found, bool counted) override;
  // Each directory once, in the order first met.
  void MissingOutbound(std::string_view dir) override;

 private:
  // The entry of the directory of `path`, and in *name its last component
  // as written.
  results::NamedDir& DirOfNamed(std::string_view path, std::string_view* name);
  // `stored`: the last component of `found_name`.
  void Note(std::string_view path, std::string_view found_name, std::string_view stored, bool counted,
            const std::uint64_t* size);

  results::Health& health_;
  // The directories of the last named files, as written, with their
  // entries: the lines of one flow file or list mostly name files in one
  // or two directories (bundles beside the flow file, files elsewhere),
  // so that most names find theirs here without a lookup by key.
  struct RecentDir {
    std::string dir;
    results::NamedDir* entry = nullptr;
  };
  static constexpr std::size_t kRecentDirs = 4;
  RecentDir recent_[kRecentDirs];
  std::size_t next_recent_ = 0;  // the slot a directory not among them takes
};

}  // namespace outbound

#endif  // TALLY_OUTBOUND_HEALTH_RECORDER_H_
