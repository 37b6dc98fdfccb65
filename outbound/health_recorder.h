// The health sink of a run that shows what the scans pass over: it keeps
// everything in a results::Health.
#ifndef TALLY_OUTBOUND_HEALTH_RECORDER_H_
#define TALLY_OUTBOUND_HEALTH_RECORDER_H_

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
  // Each directory once, in the order first met.
  void MissingOutbound(std::string_view dir) override;

 private:
  results::Health& health_;
  // The directory of the last named file, as written, and its entry: the
  // files of one flow file or list mostly share one directory.
  std::string last_dir_;
  results::NamedDir* last_ = nullptr;
};

}  // namespace outbound

#endif  // TALLY_OUTBOUND_HEALTH_RECORDER_H_
